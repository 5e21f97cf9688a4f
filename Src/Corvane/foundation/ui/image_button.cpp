/*
 * Chooses and paints a bitmap for a button's current state, and turns keys and mouse moves into
 * clicks, focus moves and status-bar help. The classes are layered, and each handler does its own
 * part and then or first calls the one below: keys and double-clicks at the bottom, bitmaps and
 * hover in the middle, menu-bar behaviour on top. Hover and focus changes are stored in members
 * and followed by Invalidate, and the next DrawItem reads them. The menu-bar layer reaches the
 * main frame through the one shared FrameHooks object, testing a hook before calling it.
 */
#include "foundation/ui/image_button.h"

#include <string>

#include "foundation/sys_colors.h"
#include "foundation/ui/app_option_data.h"
#include "foundation/ui/button_keys.h"
#include "foundation/ui/focus_frame.h"
#include "foundation/ui/frame_hooks.h"
#include "foundation/ui/picture_bitmap.h"
#include "ui/keyboard.h"
#include "ui/resources.h"

namespace kelva::foundation {

using kelva::ui::CBitmap;
using kelva::ui::CDC;
using kelva::ui::CWnd;
using kelva::ui::DRAWITEMSTRUCT;

namespace {

// The halves are signed: with the mouse captured, a point left of the button has a negative x.
// 0xFFFF must become -1, not 65535, or Inside would compare the wrong value.
POINT PointOf(LPARAM l) {
    return POINT{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
}

// The right and bottom edges are outside, as in other Windows rectangles: from 0 to 50, 49 is in
// and 50 is out.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void SetFrameAutoScan(bool restart) {
    // Calling an empty std::function throws, so the hook is tested first; before the frame
    // installs it, this does nothing.
    if (GetFrameHooks().setAutoScan) GetFrameHooks().setAutoScan(restart);
}

void ShowHelp(UINT id) {
    if (GetFrameHooks().showCommandHelp) GetFrameHooks().showCommandHelp(id);
}

}  // namespace

FrameHooks& GetFrameHooks() {
    // Built on the first call and shared by all callers, so a hook set through the returned
    // reference is seen by every button.
    static FrameHooks hooks;
    return hooks;
}

bool CBsButton::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        WaitKeyOnce(VK_TAB);
        return false;  // the dialog moves the focus, once
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Returning true afterwards ends the message here, so the dialog does not act on the same
        // Enter as well.
        PressWithEnter(*this);
        return true;
    }
    return CButton::PreTranslateMessage(msg);
}

LRESULT CBsButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The second press of a double-click is a press of its own.
    if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;
    return CButton::WindowProc(msg, wParam, lParam);
}

void CBsImageButton::SetBitmaps(UINT normal, UINT hover, UINT pressed, UINT disabled,
                                UINT inactive) {
    // The order must match enum Slot, because the loop index serves as the slot number.
    const UINT ids[kSlots] = {normal, hover, pressed, disabled, inactive};
    for (int i = 0; i < kSlots; ++i) {
        m_bitmaps[i].Reset();
        if (ids[i] == 0) continue;
        kelva::ui::LoadBitmapResource(ids[i], m_bitmaps[i]);
        m_ids[i] = ids[i];
    }
}

// Greying swaps the bitmaps in three slots and leaves m_ids alone, which is how the originals can
// be loaded again later. The ids are checked before anything is loaded, so a false return has
// changed nothing.
bool CBsImageButton::SetGrayed(bool on) {
    if (on) {
        if (m_ids[kDisabled] == 0) return false;
        for (Slot s : {kNormal, kHover, kPressed})
            kelva::ui::LoadBitmapResource(m_ids[kDisabled], m_bitmaps[s]);
    } else {
        if (m_ids[kNormal] == 0 || m_ids[kHover] == 0 || m_ids[kPressed] == 0) return false;
        for (Slot s : {kNormal, kHover, kPressed})
            kelva::ui::LoadBitmapResource(m_ids[s], m_bitmaps[s]);
    }
    m_grayed = on;
    Invalidate();
    return true;
}

bool CBsImageButton::GetBitmapInfo(SIZE& size) const {
    if (m_bitmaps[kNormal].IsNull()) return false;
    size = m_bitmaps[kNormal].GetSize();
    return true;
}

RECT CBsImageButton::GetBitmapRect() const {
    SIZE s;
    if (!GetBitmapInfo(s)) return GetClientRect();
    // Two pixels are added in both directions: a bitmap of 48 by 40 gives 50 by 42. Without a
    // normal bitmap the client rectangle is returned instead.
    return RECT{0, 0, s.cx + 2, s.cy + 2};
}

void CBsImageButton::SizeToBitmap() {
    RECT r = GetBitmapRect();
    SetWindowSize(r.right - r.left, r.bottom - r.top);
}

void CBsImageButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CDC& dc = *item.pDC;
    RECT client = GetClientRect();
    bool selected = item.itemState & ODS_SELECTED;
    // The normal bitmap is the condition for drawing an image at all; without it just the frames
    // are painted, even if other slots are filled.
    if (!m_bitmaps[kNormal].IsNull()) {
        const CBitmap* bmp = &m_bitmaps[kNormal];
        // The first match wins: inactive, disabled, pressed, hover, then normal. A state whose
        // slot is empty falls through to the next test. As m_active starts false, a button with an
        // inactive bitmap shows it until SetActive(true).
        if (!m_active && !m_bitmaps[kInactive].IsNull())
            bmp = &m_bitmaps[kInactive];
        else if ((item.itemState & ODS_DISABLED) && !m_bitmaps[kDisabled].IsNull())
            bmp = &m_bitmaps[kDisabled];
        else if (selected && !m_bitmaps[kPressed].IsNull())
            bmp = &m_bitmaps[kPressed];
        else if (m_hover && !m_bitmaps[kHover].IsNull())
            bmp = &m_bitmaps[kHover];
        // A draw rectangle without area, which is the initial value, means the whole client area.
        bool emptyDraw = m_drawRect.right <= m_drawRect.left || m_drawRect.bottom <= m_drawRect.top;
        RECT target = emptyDraw ? client : m_drawRect;
        SIZE s = bmp->GetSize();
        FitRectKeepAspect(RECT{0, 0, s.cx, s.cy}, target);
        // The shift comes after the fitting, so the pressed image keeps its scale and just moves
        // by one pixel.
        if (selected)
            target = RECT{target.left + 1, target.top + 1, target.right + 1, target.bottom + 1};
        dc.StretchBitmap(*bmp, target);
    }
    // Drawn after the image, so a shifted bitmap cannot cover the frame.
    dc.FrameRect(client, kImageButtonFrame);
    if (selected || (item.itemState & ODS_FOCUS)) {
        int d = selected ? 1 : 0;
        DrawFocusFrame(dc, RECT{client.left + 3 + d, client.top + 4 + d, client.right - 5 + d,
                                client.bottom - 5 + d});
    }
}

LRESULT CBsImageButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEMOVE) {
        LRESULT r = CBsButton::WindowProc(msg, wParam, lParam);
        OnMouseMove(PointOf(lParam));
        return r;
    }
    if (msg == WM_MOUSELEAVE) {
        OnMouseLeave();
        return 0;
    }
    return CBsButton::WindowProc(msg, wParam, lParam);
}

void CBsImageButton::OnMouseMove(POINT pt) {
    // Moves can arrive from outside the button while the mouse is captured, so the point is tested
    // instead of taking a move as hover.
    bool over = Inside(GetClientRect(), pt);
    if (over == m_hover) return;
    m_hover = over;
    Invalidate();
}

void CBsImageButton::OnMouseLeave() {
    if (!m_hover) return;
    m_hover = false;
    Invalidate();
}

// The slot depends on the command id, not on the button's state, and there is no fallback: if the
// slot was not loaded, the returned bitmap is null. The colour command 2278 is in the range that
// uses the inactive slot.
const CBitmap& CMenuBarButton::GetStateBitmap() const {
    if (m_commandId >= 2274 && m_commandId <= 2278) return GetBitmap(kInactive);
    if (m_commandId == 2273) return GetBitmap(kDisabled);
    return GetBitmap(kNormal);
}

bool CMenuBarButton::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        // Ctrl and Shift as they were when Tab went down: a quick hand lets
        // them go while the Tab is waited out.
        bool ctrl = kelva::ui::IsKeyDown(VK_CONTROL);
        bool shift = kelva::ui::IsKeyDown(VK_SHIFT);
        SetFrameAutoScan(false);
        WaitKeyOnce(VK_TAB);
        SetFrameAutoScan(true);
        // The parent moves the focus itself on this message, backwards when lParam is 1. Returning
        // true keeps the base class from waiting for Tab again and the dialog from moving the
        // focus a second time.
        if (!ctrl) {
            if (CWnd* parent = GetParent())
                parent->SendMessage(UWM_TAB_FOCUS, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                    shift ? 1 : 0);
            return true;
        }
        return false;  // Ctrl+Tab goes on as on any button, the key already waited out
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        SetFrameAutoScan(false);
        PressWithEnter(*this);
        // This works on the shared hooks and not on the button, so nothing of the button is used
        // after the click.
        SetFrameAutoScan(true);
        return true;
    }
    return CBsImageButton::PreTranslateMessage(msg);
}

LRESULT CMenuBarButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The mouse button; Enter's press pauses around the whole of it.
    if (msg == WM_LBUTTONDOWN && !IsKeyPressRunning())
        SetFrameAutoScan(false);
    else if (msg == WM_LBUTTONUP && !IsKeyPressRunning())
        SetFrameAutoScan(true);
    // A double-click becomes WM_LBUTTONDOWN further down, in CBsButton, so its second press passes
    // here without stopping the scan.
    return CBsImageButton::WindowProc(msg, wParam, lParam);
}

void CMenuBarButton::OnSetFocus(CWnd* old) {
    CBsImageButton::OnSetFocus(old);
    m_focused = true;
    Invalidate();
}

void CMenuBarButton::OnKillFocus(CWnd* next) {
    CBsImageButton::OnKillFocus(next);
    // Sent before m_focused is cleared, so IsFocused still returns true while the parent handles
    // the notice.
    if (m_killFocusNotify && GetParent())
        GetParent()->SendMessage(UWM_BUTTON_KILLFOCUS, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    m_focused = false;
    Invalidate();
}

void CMenuBarButton::OnMouseMove(POINT pt) {
    CBsImageButton::OnMouseMove(pt);
    // The base call has just updated the hover state. The help is requested on each move over the
    // button, not just on entering.
    if (m_commandId != 0 && IsHover()) ShowHelp(m_commandId);
}

void CMenuBarButton::OnMouseLeave() {
    CBsImageButton::OnMouseLeave();
    ShowHelp(0);
}

void CMenuBarButton::DrawItem(const DRAWITEMSTRUCT& item) {
    CBsImageButton::DrawItem(item);
    // Painted last so that the number lies on top of the image.
    if (m_commandId == kColorCommand && m_focused)
        DrawColorNumber(*item.pDC, GetClientRect(), item.itemState & ODS_SELECTED);
}

void CMenuBarButton::DrawColorNumber(CDC& dc, const RECT& client, bool selected) {
    const FrameHooks& hooks = GetFrameHooks();
    int32_t n = hooks.colorSetIndex ? hooks.colorSetIndex() : -1;
    COLORREF text = RGB(0, 0, 0), back = RGB(255, 255, 255);
    // -1 keeps black on white. A preset index that presetColors accepts uses the preset's colours;
    // other values, including an index it refuses, take the user's own. The link colour is fetched
    // because the call returns three, and is not used.
    if (n != -1 && !(n >= 0 && hooks.presetColors && hooks.presetColors(n, text, back))) {
        COLORREF link;
        GetAppOptionData().m_colorSize.GetUserColors(text, link, back);
    }
    kelva::ui::CFont font;
    // The size is in tenths of a point, so 200 is 20 points.
    font.CreatePointFont(200, kelva::ui::kFaceGothic, 800);
    int d = selected ? 1 : 0;
    RECT box{client.left + 7 + d, client.top + 8 + d, client.right - 9 + d, client.bottom - 30 + d};
    dc.FillSolidRect(box, back);
    dc.FrameRect(box, GetSysColor(COLOR_BTNSHADOW));
    const kelva::ui::CFont* old = dc.SelectFont(&font);
    COLORREF oldText = dc.SetTextColor(text);
    COLORREF oldBk = dc.SetBkColor(back);
    int oldMode = dc.SetBkMode(kelva::ui::OPAQUE);
    // The number shown is the index plus 2: -1 shows 1, 0 shows 2. Widening to 64 bits first keeps
    // the sum from overflowing at the largest int32_t.
    std::string number = std::to_string(static_cast<int64_t>(n) + 2);
    dc.DrawText(number, &box,
                kelva::ui::DT_CENTER | kelva::ui::DT_VCENTER | kelva::ui::DT_SINGLELINE);
    dc.SetBkMode(oldMode);
    dc.SetBkColor(oldBk);
    dc.SetTextColor(oldText);
    // The old font must be selected again before the local font is destroyed at the end of this
    // function.
    dc.SelectFont(old);
}

}  // namespace kelva::foundation
