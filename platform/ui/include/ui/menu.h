// A popup menu. While it runs, its owner receives WM_ENTERMENULOOP and,
// when it closes by any means, WM_EXITMENULOOP; a chosen item then reaches
// the owner as WM_COMMAND (id, 0). GUI thread only.
#pragma once

#include <string_view>
#include <vector>

#include "ui/wnd.h"

typedef struct _GtkWidget GtkWidget;

namespace kelva::ui {

class CMenu {
  public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    void AppendMenu(UINT id, std::string_view textCp932);
    void AppendSeparator();
    // Shows the menu at the owner's top-left corner and runs until it
    // closes; returns the chosen id, or 0.
    UINT TrackPopupMenu(CWnd* owner) { return TrackPopupMenu(owner, POINT{0, 0}); }
    // The same with the menu's corner at a point of the owner's top-level
    // window (pixels from its top-left corner).
    UINT TrackPopupMenu(CWnd* owner, POINT at);
    // True while TrackPopupMenu runs; the menu's widget.
    bool IsOpen() const { return m_open; }
    GtkWidget* GetWidget() const { return m_menu; }
    // Closes a running menu as Esc would.
    void Cancel();

  private:
    GtkWidget* m_menu = nullptr;
    bool m_open = false;
    UINT m_chosen = 0;
};

}  // namespace kelva::ui
