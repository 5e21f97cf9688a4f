/*
 * Provides a slider built on GtkScale and a spin button that draws itself and edits the number in
 * a buddy control. The slider reports user moves to its parent as WM_HSCROLL, while m_setting
 * silences changes made by SetRange and SetPos. The spin button sends no message of its own: a
 * click goes through StepBuddy, which rewrites the buddy's text within the range.
 */
#include "ui/range_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelva::ui {

bool CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, m_min, m_max, 1);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_scale_set_digits(GTK_SCALE(scale), 0);
    gtk_range_set_round_digits(GTK_RANGE(scale), 0);
    gtk_range_set_increments(GTK_RANGE(scale), 1, 1);
    gtk_widget_set_can_focus(scale, (style & WS_TABSTOP) != 0);
    g_signal_connect(scale, "value-changed", G_CALLBACK(Moved), this);
    return Attach(scale, parent, id, style, rect);
}

void CSliderCtrl::Moved(GtkWidget*, CSliderCtrl* self) {
    if (self->m_setting) return;
    if (CWnd* parent = self->GetParent())
        parent->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, self->GetPos()),
                            reinterpret_cast<LPARAM>(self->GetSafeHwnd()));
}

void CSliderCtrl::SetRange(int min, int max) {
    m_min = min;
    // Reversed bounds collapse onto min: SetRange(5, 3) gives 5 to 5. Before Create the values are
    // just stored, and Create passes them to the scale.
    m_max = std::max(min, max);
    if (GtkWidget* w = GetWidget()) {
        // GTK moves the value into the new range if it lies outside, which would otherwise reach
        // the parent as a user move.
        m_setting = true;
        // Equal bounds are spread by a tiny amount so the range has some width; GetPos rounds it
        // away again.
        gtk_range_set_range(GTK_RANGE(w), m_min, m_max == m_min ? m_min + 1e-9 : m_max);
        m_setting = false;
    }
}

void CSliderCtrl::SetPos(int pos) {
    if (GtkWidget* w = GetWidget()) {
        m_setting = true;
        gtk_range_set_value(GTK_RANGE(w), std::clamp(pos, m_min, m_max));
        m_setting = false;
    }
}

int CSliderCtrl::GetPos() const {
    GtkWidget* w = GetWidget();
    // GTK keeps the value as a double, so it is rounded to the nearest integer, not cut off.
    return w ? static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(w)))) : m_min;
}

void CSpinButtonCtrl::SetRange(int min, int max) {
    // Unlike the slider, reversed bounds are swapped: SetRange(5, 3) gives 3 to 5.
    m_min = std::min(min, max);
    m_max = std::max(min, max);
}

void CSpinButtonCtrl::StepBuddy(int delta) {
    if (!m_buddy) return;
    // Text that does not start with a number counts as 0. In a range of 10 to 20, a step up from
    // such text gives 1, which the clamp raises to 10.
    const int now = std::atoi(m_buddy->GetText().c_str());
    const int next = std::clamp(now + delta, m_min, m_max);
    // Room enough for a 32-bit int: at most 11 characters and the ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", next);
    m_buddy->SetWindowText(text);
}

void CSpinButtonCtrl::OnLButtonDown(UINT, POINT pt) {
    if (!IsWindowEnabled()) return;
    const RECT r = GetClientRect();
    // The upper half steps up and the lower half down. At a height of 21 the halves meet at 10, so
    // y 9 adds one and y 10 takes one away.
    StepBuddy(pt.y < (r.bottom - r.top) / 2 ? +1 : -1);
}

void CSpinButtonCtrl::OnPaint(CDC& dc) {
    const RECT r = GetClientRect();
    const int half = (r.bottom - r.top) / 2;
    const bool enabled = IsWindowEnabled();
    const COLORREF face = RGB(0xF0, 0xF0, 0xF0);
    const COLORREF ink = enabled ? RGB(0, 0, 0) : RGB(0xA0, 0xA0, 0xA0);
    for (int k = 0; k < 2; ++k) {
        // The lower part ends at r.bottom, so it takes the spare pixel row of an odd height.
        const RECT part{r.left, r.top + k * half, r.right, k ? r.bottom : r.top + half};
        dc.FillSolidRect(part, face);
        dc.Draw3dRect(part, RGB(0xFF, 0xFF, 0xFF), RGB(0x80, 0x80, 0x80));
        // A small triangle, pointing up in the upper half and down below.
        const int cx = (part.left + part.right) / 2;
        const int cy = (part.top + part.bottom) / 2;
        // Scales the triangle to the button, with at least two rows: a part 16 wide and 12 high
        // gives 4.
        const int size = std::max(2, std::min<int>((part.right - part.left) / 4, half / 3));
        for (int row = 0; row < size; ++row) {
            // Row 0 is the tip. Later rows go down from it in the upper half and up from it in the
            // lower half, with widths 1, 3, 5 and so on.
            const int y = k == 0 ? cy - size / 2 + row : cy + size / 2 - row;
            dc.FillSolidRect(RECT{cx - row, y, cx + row + 1, y + 1}, ink);
        }
    }
}

}  // namespace kelva::ui
