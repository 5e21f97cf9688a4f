// The keyboard and the pointer as a user works them, through the X server
// (XTest), so that the events reach the program as real input does.
#pragma once

#include <initializer_list>

namespace kelva::shell::testing {

// X key symbols the tests press.
namespace xkey {
inline constexpr unsigned long kTab = 0xff09, kReturn = 0xff0d, kF6 = 0xffc3, kShift = 0xffe1,
                               kControl = 0xffe3, kF4 = 0xffc1, kAlt = 0xffe9, kDown = 0xff54,
                               kEscape = 0xff1b;
}  // namespace xkey

class XInput {
  public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool Ok() const { return m_display != nullptr; }
    // The keys go down in order and come up in reverse: {kControl, 'a'} is
    // Ctrl+A with Ctrl held.
    void Keys(std::initializer_list<unsigned long> keysyms);
    // The pointer to a point of the screen.
    void MoveTo(int x, int y);
    // A press and release of the left button where the pointer is.
    void Click();
    // The left button alone going down or up.
    void Button(bool down);

  private:
    void* m_display;
};

}  // namespace kelva::shell::testing
