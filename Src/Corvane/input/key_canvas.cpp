/*
 * Passes a child window's pointer messages and paints to two callbacks, leaving all other messages
 * to the base class.
 */
#include "key_canvas.h"

#include "foundation/sys_colors.h"

namespace kelva::input {

LRESULT CKeyCanvas::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
            // The signed 16-bit casts keep points left of or above the window negative: 0xFFFB
            // becomes -5, not 65531.
            m_mouse(msg, POINT{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))});
            return 0;
        case WM_MOUSELEAVE:
            m_mouse(msg, POINT{-1, -1});
            return 0;
        default:
            return CWnd::WindowProc(msg, wParam, lParam);
    }
}

void CKeyCanvas::OnPaint(kelva::ui::CDC& dc) {
    dc.FillSolidRect(GetClientRect(), foundation::GetSysColor(foundation::COLOR_BTNFACE));
    m_paint(dc);
}

}  // namespace kelva::input
