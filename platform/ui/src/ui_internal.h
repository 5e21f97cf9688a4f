// What the layer's files share among themselves.
#pragma once

#include <string>
#include <string_view>

typedef union _GdkEvent GdkEvent;

namespace kelva::ui {
class CWnd;
}

namespace kelva::ui::detail {

// The key filter every event passes first; true swallows the event.
bool FilterKeyEvent(GdkEvent* event);

// The top-level window whose popup menu runs, or null. A menu takes the
// input for a while, but its window stays the active one meanwhile.
void SetMenuOwner(CWnd* owner);

// CP932 to UTF-8 for the toolkit; bytes with no mapping become "?" so a
// bad text still shows instead of vanishing.
std::string ToGtkText(std::string_view cp932);
std::string FromGtkText(std::string_view utf8);

}  // namespace kelva::ui::detail
