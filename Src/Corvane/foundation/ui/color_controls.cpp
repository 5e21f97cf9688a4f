/*
 * Paints a colour swatch button and a coloured label. Setters store the new value and invalidate
 * the window, so the change shows at the next paint. Both take their font from the parent when it
 * is a CDialog, though the label prefers one set on it.
 */
#include "foundation/ui/color_controls.h"

#include <cstdio>

#include "foundation/css_color.h"
#include "foundation/sys_colors.h"
#include "ui/dialog.h"

namespace kelva::foundation {

using namespace kelva::ui;

CColorButton::CColorButton() : m_color(GetSysColor(COLOR_BTNFACE)) {}

void CColorButton::SetColor(COLORREF c) {
    m_color = c;
    Invalidate();
}

std::string CColorButton::GetColorText() const {
    return FormatCssColor(m_color);
}

void CColorButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CDC& dc = *item.pDC;
    RECT r = GetClientRect();
    bool selected = item.itemState & ODS_SELECTED;
    bool focused = item.itemState & ODS_FOCUS;
    bool disabled = !IsWindowEnabled();
    // A disabled button hides its colour behind the normal button face; m_color itself is kept.
    dc.FillSolidRect(r, disabled ? GetSysColor(COLOR_BTNFACE) : m_color);
    if (selected || focused) {
        dc.FrameRect(r, RGB(0, 0, 0));
        // Shrinks the rectangle so that the 3D edge is drawn inside the black frame instead of
        // over it.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // Swapping the dark and light edges makes the button look pushed in.
    if (selected)
        dc.Draw3dRect(r, RGB(0, 0, 0), RGB(255, 255, 255));
    else
        dc.Draw3dRect(r, RGB(255, 255, 255), RGB(0, 0, 0));
    RECT client = GetClientRect();
    RECT t = client;
    if (selected) {
        // Moves the caption with the press. For a client width of 80 the text box is 1 to 81 when
        // pressed and 0 to 79 otherwise, so the centre shifts from 39.5 to 41.
        t = RECT{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
    } else {
        t.right -= 1;
        t.bottom -= 1;
    }
    if (auto* dlg = dynamic_cast<const CDialog*>(GetParent())) dc.SelectFont(&dlg->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor((item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
    dc.DrawText(GetWindowText(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (selected || focused) {
        // The background colour is changed only for the focus rectangle and then put back.
        COLORREF old = dc.SetBkColor(GetSysColor(COLOR_WINDOW));
        dc.DrawFocusRect(
            RECT{client.left + 4, client.top + 4, client.right - 4, client.bottom - 4});
        dc.SetBkColor(old);
    }
}

CColorStatic::CColorStatic()
    : m_textColor(GetSysColor(COLOR_BTNTEXT)), m_bkColor(GetSysColor(COLOR_BTNFACE)) {}

void CColorStatic::SetText(const std::string& cp932) {
    m_text = cp932;
    Invalidate();
}

void CColorStatic::SetTextColor(COLORREF c) {
    m_textColor = c;
    Invalidate();
}

void CColorStatic::SetBkColor(COLORREF c) {
    m_bkColor = c;
    Invalidate();
}

void CColorStatic::OnPaint(CDC& dc) {
    RECT r = GetClientRect();
    dc.FillSolidRect(r, m_bkColor);
    if (m_font)
        dc.SelectFont(m_font);
    else if (auto* dlg = dynamic_cast<const CDialog*>(GetParent()))
        dc.SelectFont(&dlg->GetFont());
    DWORD style = GetStyle();
    UINT format = 0;
    // Either bit of the mask is enough. DT_VCENTER takes effect only together with DT_SINGLELINE,
    // so the two are set as a pair.
    if (style & 0x000C) format |= DT_SINGLELINE | DT_VCENTER;
    // Centring is tested first and wins if both alignment bits are set.
    if (style & SS_CENTER)
        format |= DT_CENTER;
    else if (style & SS_RIGHT)
        format |= DT_RIGHT;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    dc.SetTextColor(m_textColor);
    dc.SetBkColor(m_bkColor);
    dc.SetBkMode(OPAQUE);
    dc.DrawText(m_text, &r, format);
}

}  // namespace kelva::foundation
