// CTreeCtrl: a tree of captioned items, the top level and children under
// them, one item selected at a time, with buttons and lines. Its changes
// reach the parent as WM_COMMAND (id, code): TVN_SELCHANGED when the
// selection changed, NM_RCLICK after a right click (the item under the
// pointer selected first), TVN_ENDLABELEDIT when the label editing that
// EditLabel started ended (GetEditedText: the text, empty when
// cancelled). Arrow keys move the selection when the tree has the focus.
// The tree never keeps an edited text by itself. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

typedef struct _GtkTreeStore GtkTreeStore;
typedef struct _GtkTreeRowReference GtkTreeRowReference;
typedef struct _GtkCellRenderer GtkCellRenderer;
typedef struct _GtkTreeViewColumn GtkTreeViewColumn;
typedef struct _GtkTreeIter GtkTreeIter;
typedef struct _GtkTreeSelection GtkTreeSelection;
typedef struct _GdkEventButton GdkEventButton;

namespace kelva::ui {

// An item of a tree; 0 is none (and, to InsertItem, the top level).
using HTREEITEM = intptr_t;

inline constexpr UINT TVN_SELCHANGED = 0x0110;
inline constexpr UINT TVN_ENDLABELEDIT = 0x0111;
inline constexpr UINT NM_RCLICK = 0x0112;
// Create style: labels may be edited.
inline constexpr DWORD TVS_EDITLABELS = 0x0008;

class CTreeCtrl : public CWnd {
  public:
    ~CTreeCtrl() override;
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Appends an item (text CP932) under parent (0: at the top level).
    HTREEITEM InsertItem(std::string_view text, HTREEITEM parent = 0);
    void DeleteAllItems();
    std::string GetItemText(HTREEITEM item) const;

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    // Selects the item (0: none) and shows it; tells the parent.
    bool SelectItem(HTREEITEM item);

    // Unfolds the item, or folds it when toggle is set and it is unfolded.
    void Expand(HTREEITEM item, bool toggle = false);
    bool IsExpanded(HTREEITEM item) const;

    // Starts editing the item's label in place.
    bool EditLabel(HTREEITEM item);
    bool IsEditing() const { return m_editing; }
    // Ends the editing: with the text typed (Enter), or cancelled (Esc).
    void EndEditLabelNow(bool cancel);
    const std::string& GetEditedText() const { return m_edited; }

    // The rectangle of the item's text in the tree's client pixels.
    RECT GetItemRect(HTREEITEM item) const;

  private:
    bool IterOf(HTREEITEM item, GtkTreeIter* it) const;
    HTREEITEM ItemOfIter(GtkTreeIter* it) const;
    void Notify(UINT code);
    static void SelectionChanged(GtkTreeSelection*, CTreeCtrl* self);
    static void EditingStarted(GtkCellRenderer*, GtkWidget* editable, const char*, CTreeCtrl* self);
    static void Edited(GtkCellRenderer*, const char* path, const char* text, CTreeCtrl* self);
    static void EditingCanceled(GtkCellRenderer*, CTreeCtrl* self);
    static int RightClick(GtkWidget*, GdkEventButton* e, CTreeCtrl* self);

    GtkWidget* m_view = nullptr;
    GtkTreeStore* m_store = nullptr;
    GtkCellRenderer* m_cell = nullptr;
    GtkTreeViewColumn* m_column = nullptr;
    GtkWidget* m_editor = nullptr;
    std::vector<GtkTreeRowReference*> m_items;  // item h at h - 1
    std::string m_edited;
    bool m_editing = false;
    bool m_filling = false;
};

}  // namespace kelva::ui
