// CListCtrl: a list of rows in columns with headings (a report view),
// whole rows selected one at a time. A change of the selection reaches the
// parent as WM_COMMAND (id, LVN_SELECTIONCHANGED). Arrow keys move the
// selection when the list has the focus. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "ui/wnd.h"

typedef struct _GtkListStore GtkListStore;
typedef struct _GtkTreeSelection GtkTreeSelection;

namespace kelva::ui {

// WM_COMMAND notification of a list: its selected row changed.
inline constexpr UINT LVN_SELECTIONCHANGED = 0x0100;

class CListCtrl : public CWnd {
  public:
    ~CListCtrl() override;
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Columns are added before the first row; width in pixels.
    int InsertColumn(int column, std::string_view heading, int width);
    int GetColumnCount() const { return m_columns; }

    // Rows: texts CP932. InsertItem puts the row's first cell at index (at
    // the end when out of range) and returns the row's index.
    int InsertItem(int index, std::string_view text);
    bool SetItemText(int row, int column, std::string_view text);
    std::string GetItemText(int row, int column) const;
    int GetItemCount() const;
    void DeleteAllItems();

    // The selected row, or -1.
    int GetSelectedRow() const;
    void SetSelectedRow(int row);

  private:
    bool Store();
    static void SelectionChanged(GtkTreeSelection* selection, CListCtrl* self);
    GtkWidget* m_view = nullptr;
    GtkListStore* m_store = nullptr;
    int m_columns = 0;
    bool m_filling = false;
};

}  // namespace kelva::ui
