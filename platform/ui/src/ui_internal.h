// What the layer's files share among themselves.
#pragma once

#include <string>
#include <string_view>

typedef union _GdkEvent GdkEvent;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkWindow GdkWindow;
typedef struct _GtkWidget GtkWidget;

namespace kelva::ui {
class CWnd;
}

namespace kelva::ui::detail {

// A key event for window as the keyboard would give it (keyval 0: no
// key, as a menu's opening event); the caller frees it.
GdkEvent* NewKeyEvent(GdkWindow* window, unsigned keyval, bool down, int state);

// Forgets which keys are down: once no window of the process is active,
// their releases go elsewhere and would never be seen.
void ForgetKeyState();

// The key filter every event passes first; true swallows the event.
bool FilterKeyEvent(GdkEvent* event);

// The top-level window whose popup menu runs, or null. A menu takes the
// input for a while, but its window stays the active one meanwhile.
void SetMenuOwner(CWnd* owner);

// The layer window a widget belongs to (the widget's or its nearest
// ancestor's), or null.
CWnd* WindowOfWidget(GtkWidget* widget);

// CP932 to UTF-8 for the toolkit; bytes with no mapping become "?" so a
// bad text still shows instead of vanishing.
std::string ToGtkText(std::string_view cp932);
std::string FromGtkText(std::string_view utf8);
// Gives the input method of the focused widget, if it has one, the key
// before the window sees it; true when the input method took it.
bool InputMethodTakesKey(GtkWidget* focus, GdkEventKey* event);
// A label with "&x" marking the access key and "&&" for "&", in GTK's
// form ("_x", and "__" for "_").
std::string ToGtkMnemonic(std::string_view cp932);
// child shown in a sunken frame that scrolls it (horizontally only when
// scrollAcross is set; vertically as needed).
GtkWidget* NewScroller(GtkWidget* child, bool scrollAcross);

}  // namespace kelva::ui::detail
