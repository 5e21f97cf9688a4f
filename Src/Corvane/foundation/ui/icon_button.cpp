/*
 * Draws buttons in layers and turns key and mouse messages into presses, holding the parent
 * dialog's auto-scan still in between. Tab and Enter are taken in PreTranslateMessage, before the
 * dialog sees them, and mouse messages in WindowProc; the pause both apply goes through
 * PauseAutoScan. Painting starts in DrawItem, whose caption step is virtual, so a derived button
 * can change the text alone, as CFileBitmapButton does, or replace the whole drawing, as
 * CPictureButton does. Colour and font choices are shared helpers, so the three kinds look alike
 * when disabled or highlighted.
 */
#include "foundation/ui/icon_button.h"

#include "foundation/sys_colors.h"
#include "foundation/ui/auto_scan_dialog.h"
#include "foundation/ui/button_keys.h"
#include "foundation/ui/ellipsize_text.h"
#include "foundation/ui/focus_frame.h"
#include "ui/dialog.h"
#include "ui/resources.h"

namespace kelva::foundation {

using kelva::ui::CDC;
using kelva::ui::DRAWITEMSTRUCT;
using namespace kelva::ui;  // drawing formats

namespace {

RECT Offset(RECT r, int d) {
    return RECT{r.left + d, r.top + d, r.right + d, r.bottom + d};
}

// Button face, or the highlight colour when highlighted.
void FillBackground(CDC& dc, const RECT& client, COLORREF bk, bool highlighted) {
    // Highlighting wins over bk. Since 0 stands for no colour and RGB(0, 0, 0) is also 0, a black
    // background comes out as the button face.
    COLORREF c = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : bk ? bk : GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(client, c);
}

}  // namespace

void CIconButton::SetIcon(UINT id) {
    m_icon.Reset();
    LoadIconResource(id, m_icon);
    Invalidate();
}

void CIconButton::PauseAutoScan(bool pause) {
    // The cast gives null when there is no parent or it is another kind of window, and the call
    // then does nothing.
    if (auto* dlg = dynamic_cast<CAutoScanDialog*>(GetParent())) dlg->EnableAutoScan(!pause, true);
}

bool CIconButton::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        PauseAutoScan(true);
        // The key is waited out here, inside the pause, so a held Tab moves the focus one step
        // instead of running through the dialog.
        WaitKeyOnce(VK_TAB);
        PauseAutoScan(false);
        return false;  // the dialog moves the focus, once
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        PauseAutoScan(true);
        // The click may run a handler that destroys this button. The handle is therefore copied
        // first, and afterwards the handle map is asked whether it still leads to this object
        // before a member function is called on it.
        HWND self = GetSafeHwnd();
        PressWithEnter(*this);
        if (CWnd::FromHandle(self) == this) PauseAutoScan(false);
        return true;
    }
    return CButton::PreTranslateMessage(msg);
}

LRESULT CIconButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDBLCLK) {
        msg = WM_LBUTTONDOWN;  // two clicks, without a pause for the second
    } else if (msg == WM_LBUTTONDOWN && !IsKeyPressRunning()) {
        // While Enter's press is playing, PreTranslateMessage already holds the pause, and mouse
        // messages arriving in that time must not end it early.
        PauseAutoScan(true);
    } else if (msg == WM_LBUTTONUP && !IsKeyPressRunning()) {
        // The scan resumes before the base class handles the release, so nothing of this button is
        // needed once a click handler has run.
        PauseAutoScan(false);
    }
    return CButton::WindowProc(msg, wParam, lParam);
}

COLORREF CIconButton::CaptionColor(UINT state, bool highlighted) const {
    // Disabled is tested first, so a disabled button keeps grey text even when highlighted.
    if (state & ODS_DISABLED) return GetSysColor(COLOR_GRAYTEXT);
    return highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
}

// The order is the button's own font, then the dialog's; with neither, the font already in dc
// stays selected.
void CIconButton::SelectCaptionFont(CDC& dc) const {
    if (m_font) {
        dc.SelectFont(m_font);
    } else if (auto* dlg = dynamic_cast<const CDialog*>(GetParent())) {
        dc.SelectFont(&dlg->GetFont());
    }
}

void CIconButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CDC& dc = *item.pDC;
    RECT client = GetClientRect();
    bool selected = item.itemState & ODS_SELECTED;
    bool focused = item.itemState & ODS_FOCUS;
    FillBackground(dc, client, m_bkColor, m_highlighted);
    if (!m_icon.IsNull()) {
        // Disabled icons are drawn as they are: there is no embossed look.
        int d = selected ? 1 : 0;
        // A pressed icon moves one pixel right and down, from (4, 5) to (5, 6) inside the item, in
        // step with the caption and the focus frame.
        dc.DrawBitmap(m_icon, item.rcItem.left + 4 + d, item.rcItem.top + 5 + d);
    }
    if (m_3dFrame) {
        RECT r = client;
        // The black outline takes the outermost pixel, so the bevel moves in by one to stay
        // visible.
        if (selected || focused) {
            dc.FrameRect(r, RGB(0, 0, 0));
            r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        // Swapping the light and dark edges makes the button look sunken while pressed.
        if (selected)
            dc.Draw3dRect(r, RGB(0, 0, 0), RGB(255, 255, 255));
        else
            dc.Draw3dRect(r, RGB(255, 255, 255), RGB(0, 0, 0));
    }
    DrawCaption(dc, item.itemState);
    if (selected || focused) {
        RECT f = Offset(RECT{client.left + 4, client.top + 4, client.right - 4, client.bottom - 4},
                        selected ? 1 : 0);
        DrawFocusFrame(dc, f);
    }
}

void CIconButton::DrawCaption(CDC& dc, UINT state) {
    std::string text = GetWindowText();
    if (text.empty()) return;
    RECT client = GetClientRect();
    // The caption is centred in what the icon leaves. With a 32-pixel icon on a button 100 wide it
    // spans 32 to 99 at rest and 33 to 101 when pressed.
    int iconWidth = m_icon.IsNull() ? 0 : m_icon.GetSize().cx;
    RECT r{iconWidth, client.top + 2, client.right, client.bottom};
    if (state & ODS_SELECTED) {
        r = Offset(r, 1);
    } else {
        r.right -= 1;
        r.bottom -= 1;
    }
    SelectCaptionFont(dc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CaptionColor(state, m_highlighted));
    dc.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void CPictureButton::SetPicture(const std::string* path) {
    m_picture.reset();
    if (!path) return;
    m_picture = std::make_unique<CPictureBitmap>();
    m_picture->LoadFromFile(*path);
    Invalidate();
}

// Does the whole drawing itself: the base's icon, 3D frame and DrawCaption play no part, and the
// background comes from m_pictureBkColor and m_pictureHighlighted, not from the base's public
// fields.
void CPictureButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CDC& dc = *item.pDC;
    RECT client = GetClientRect();
    UINT state = item.itemState;
    FillBackground(dc, client, m_pictureBkColor, m_pictureHighlighted);
    if (m_picture && m_picture->IsLoaded()) {
        // The picture fills the room below the caption box, so SetCaptionRect also decides where
        // the picture begins.
        RECT dest{client.left + 4, m_captionRect.bottom + 4, client.right - 4, client.bottom - 4};
        RECT src = m_picture->GetRect();
        m_picture->Draw(dc, &dest, &src, true);
    }
    if (!m_caption.empty()) {
        dc.FillSolidRect(m_captionRect, RGB(255, 255, 255));
        dc.Draw3dRect(m_captionRect, RGB(0, 0, 0), RGB(128, 128, 128));
        SelectCaptionFont(dc);
        // The 13 is the sum of the side margins of r below, 6 on the left and 7 on the right.
        m_caption = EllipsizeText(dc, m_caption, client.right - client.left - 13, 0);
        RECT r{client.left + 6, m_captionRect.top + 2, client.right - 7, client.bottom - 7};
        if (!(m_picture && m_picture->IsLoaded())) {
            RECT m{client.left + 6, client.top + 6, client.right - 7, client.bottom - 7};
            // DT_CALCRECT draws nothing; it sets m to the size of the wrapped text, which gives h.
            dc.DrawText(m_caption, &m, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
            int h = m.bottom - m.top;
            // Centres a block of height h: 30 in a client area 100 high gives top 35, and r.bottom
            // becomes 65.
            int top = client.top + ((client.bottom - client.top) - h) / 2;
            r.bottom = top + h;
        }
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(CaptionColor(state, m_pictureHighlighted));
        dc.DrawText(m_caption, &r, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    }
    if (m_drawFocus && (state & (ODS_SELECTED | ODS_FOCUS))) {
        RECT f = Offset(RECT{client.left + 4, client.top + 4, client.right - 4, client.bottom - 4},
                        (state & ODS_SELECTED) ? 1 : 0);
        DrawFocusFrame(dc, f);
    }
}

void CFileBitmapButton::LoadBitmapFile(const std::string* path) {
    m_face.Reset();
    if (path) m_face.LoadFromFile(*path);
    Invalidate();
}

bool CFileBitmapButton::DrawBitmap(CDC& dc) {
    if (m_face.IsNull()) return false;
    dc.FillSolidRect(m_faceRect, GetSysColor(COLOR_BTNFACE));
    // The bitmap is drawn two pixels inside m_faceRect, so this colour remains as a border around
    // it.
    if (m_selected == 1) dc.FillSolidRect(m_faceRect, m_selectedColor);
    RECT r{m_faceRect.left + 2, m_faceRect.top + 2, m_faceRect.right - 2, m_faceRect.bottom - 2};
    // The left and top edges move while the right and bottom stay: a face from 0 to 40 is drawn in
    // 2 to 38 at rest and in 3 to 38 when pressed.
    if (m_pressed) {
        r.left += 1;
        r.top += 1;
    }
    dc.DrawBitmap(m_face, r);
    if (m_drawFocus) DrawFocusFrame(dc, r);
    return true;
}

// Draws m_caption instead of the window text, centred over the full client width with no room kept
// for an icon.
void CFileBitmapButton::DrawCaption(CDC& dc, UINT state) {
    RECT r = GetClientRect();
    if (state & ODS_SELECTED) {
        r = Offset(r, 1);
    } else {
        r.right -= 1;
        r.bottom -= 1;
    }
    SelectCaptionFont(dc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CaptionColor(state, m_highlighted));
    dc.DrawText(m_caption, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace kelva::foundation
