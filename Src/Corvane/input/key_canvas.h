// The surface a dialog of picture keys draws its keys on and takes the
// pointer on: a child window over the dialog's client area, filled with the
// button face, that hands each paint and each pointer message to its owner.
// User-interface thread only.
#pragma once

#include <functional>

#include "ui/dc.h"
#include "ui/wnd.h"

namespace kelva::input {

class CKeyCanvas : public kelva::ui::CWnd {
  public:
    // Pointer messages: WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK and
    // WM_LBUTTONUP at a client point, and WM_MOUSELEAVE at (-1, -1).
    using MouseHandler = std::function<void(UINT msg, POINT pt)>;
    // Draws the keys over the face.
    using Painter = std::function<void(kelva::ui::CDC& dc)>;

    CKeyCanvas(MouseHandler mouse, Painter paint)
        : m_mouse(std::move(mouse)), m_paint(std::move(paint)) {}

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint(kelva::ui::CDC& dc) override;

  private:
    MouseHandler m_mouse;
    Painter m_paint;
};

}  // namespace kelva::input
