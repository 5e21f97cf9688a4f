/*
 * Builds, lays out and paints a bar of picture buttons and passes their commands to the frame. One
 * button index ties together the picture table, the tooltips, the shown flags, the rectangles and
 * the command id, which is kFirstId plus the index. Options and reading state are first copied
 * into members, then turned into bitmaps, and only then into positions, because the layout takes
 * its widths from the bitmaps. The bar itself paints the button pictures, so a change of look
 * needs the bar invalidated too.
 */
#include "shell/menu_bar.h"

#include <cstdio>

#include "foundation/logs.h"
#include "foundation/option_data.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/shell_ids.h"
#include "ui/dc.h"
#include "ui/keyboard.h"
#include "ui/resources.h"

namespace kelva::shell {

namespace {

constexpr COLORREF kBarColor = RGB(236, 233, 216);
constexpr int kLeft = 6;  // where the first shown button goes
constexpr int kTop = 3;
constexpr UINT kGroupPicture = 550;

// The five ids of a set are handed to SetBitmaps in this order; 0 stands where a button has no
// picture for that slot.
struct ButtonPictures {
    int group;
    UINT normal[5];
    UINT hiragana[5];
};

// The row number is the button index. Buttons of one group must stay next to each other, because
// Layout grows a group's rectangle from its first shown button to its last, and uses group - 1 as
// an index into m_groups.
const ButtonPictures kPictures[CMenuBar::kButtons] = {
    {1, {482, 483, 484, 485, 0}, {414, 415, 416, 417, 0}},
    {1, {426, 427, 428, 429, 0}, {364, 365, 366, 367, 0}},
    {1, {453, 454, 455, 456, 0}, {391, 392, 393, 394, 0}},
    {1, {445, 446, 447, 448, 0}, {383, 384, 385, 386, 0}},
    {2, {479, 480, 481, 0, 0}, {411, 412, 413, 0, 0}},
    {2, {464, 465, 466, 0, 0}, {361, 362, 363, 0, 0}},
    {2, {437, 438, 439, 0, 0}, {375, 376, 377, 0, 0}},
    {2, {430, 431, 432, 433, 0}, {371, 372, 373, 374, 0}},
    {3, {475, 476, 477, 0, 478}, {407, 408, 409, 0, 410}},
    {3, {422, 423, 424, 0, 425}, {387, 388, 389, 0, 390}},
    {3, {470, 471, 472, 473, 474}, {402, 403, 404, 405, 406}},
    {3, {440, 441, 442, 443, 444}, {378, 379, 380, 381, 382}},
    {3, {418, 419, 420, 0, 421}, {357, 358, 359, 0, 360}},
    {4, {457, 458, 459, 0, 0}, {354, 355, 356, 0, 0}},
    {4, {467, 468, 469, 0, 0}, {399, 400, 401, 0, 0}},
    {4, {434, 435, 436, 0, 0}, {368, 369, 370, 0, 0}},
};
// These two sets replace the pictures of button 8 while m_reading is set.
const UINT kReadingNormal[5] = {460, 461, 462, 0, 463};
const UINT kReadingHiragana[5] = {395, 396, 397, 0, 398};

// Entry 12 is used as a format string and takes two integers; it must keep exactly two %d here and
// in the hiragana table.
const char* const kTips[CMenuBar::kButtons] = {
    "ページを上へ移動します",        "ページを下へ移動します",
    "前のページに戻ります",          "次のページに進みます",
    "ページの読み込みを中止します",  "ページを再表示します",
    "最初のページに移動します",      "お気に入り画面を表示します",
    "ページを読み上げます",          "ページをひらがな変換します",
    "ページを小さく表示します",      "ページを大きく表示します",
    "ページの色(%d/%d)を変更します", "ページを印刷します",
    "設定画面を表示します",          "Kelvaを終了します"};
const char* const kHiraganaTips[CMenuBar::kButtons] = {"ページをうえへいどうします",
                                                       "ページをしたへいどうします",
                                                       "まえのページにもどります",
                                                       "つぎのページにすすみます",
                                                       "ページのよみこみをちゅうしします",
                                                       "ページをさいひょうじします",
                                                       "さいしょのページにいどうします",
                                                       "おきにいりがめんをひょうじします",
                                                       "ページをよみあげます",
                                                       "ページをひらがなへんかんします",
                                                       "ページをちいさくひょうじします",
                                                       "ページをおおきくひょうじします",
                                                       "ページのいろ(%d/%d)をへんこうします",
                                                       "ページをいんさつします",
                                                       "せっていがめんをひょうじします",
                                                       "Kelvaをしゅうりょうします"};

}  // namespace

// Groups start at 1, so 0 clearly marks an index out of range.
int MenuButtonGroup(int index) {
    return index >= 0 && index < CMenuBar::kButtons ? kPictures[index].group : 0;
}

UINT MenuButtonNormalFace(int index) {
    return index >= 0 && index < CMenuBar::kButtons ? kPictures[index].normal[0] : 0;
}

// The frame's own options win; the application's serve while the bar has no frame.
bool CMenuBar::FrameHiragana() const {
    const std::string& display =
        m_frame ? m_frame->Options().m_hiragana.m_display : m_app.GetOptions().m_hiragana.m_display;
    return display == "する";
}

bool CMenuBar::Create(ui::CWnd* parent) {
    // This has to come before the buttons are made, because their tooltips and pictures depend on
    // m_hiragana.
    m_hiragana = FrameHiragana();
    if (!parent ||
        !ui::CWnd::CreateContainer(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 72}, parent, 0xE805)) {
        const char* text = "メニューバーの構築に失敗しました。";
        foundation::LogError("COMN_30000004", text);
        foundation::TraceLog("■■■ERR:%s\n", text);
        return false;
    }
    ui::LoadBitmapResource(kGroupPicture, m_groupPicture);
    for (int i = 0; i < kButtons; ++i) {
        UINT id = kFirstId + static_cast<UINT>(i);
        foundation::CMenuBarButton& b = m_buttons[i];
        b.SetCommandId(id);
        b.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, RECT{0, 0, 48, 66}, this,
                 id);
        b.SetTooltip(GetTooltipText(id));
    }
    // Only the two page-scrolling buttons report losing the focus; WindowProc passes that on to
    // the frame by control id.
    m_buttons[0].SetKillFocusNotify(true);
    m_buttons[1].SetKillFocusNotify(true);
    ReadFlags();
    SetButtonBitmaps();
    Relayout();
    return true;
}

// Unlike the hiragana setting, the flags come from the application's options even when there is a
// frame. Anything other than "する" hides the button.
void CMenuBar::ReadFlags() {
    const auto& flags = m_app.GetOptions().m_menu.m_buttonFlags;
    for (int i = 0; i < kButtons; ++i) m_shown[i] = flags[i] == "する";
}

void CMenuBar::SetButtonBitmaps() {
    // Other buttons need both flags for hiragana pictures. With m_hiragana set but
    // m_accessibilityOn off, button 9 shows picture 422 while button 8 already shows 407.
    bool hiraganaSet = m_accessibilityOn && m_hiragana;
    for (int i = 0; i < kButtons; ++i) {
        const UINT* ids = hiraganaSet ? kPictures[i].hiragana : kPictures[i].normal;
        if (i == 8) {
            // The read button follows the reading state and the hiragana
            // flag alone.
            ids = m_reading ? (m_hiragana ? kReadingHiragana : kReadingNormal)
                            : (m_hiragana ? kPictures[i].hiragana : kPictures[i].normal);
        }
        foundation::CMenuBarButton& b = m_buttons[i];
        b.SetDrawRect(RECT{0, 0, 46, 65});
        b.SetBitmaps(ids[0], ids[1], ids[2], ids[3], ids[4]);
        b.SetActive(m_accessibilityOn);
    }
}

void CMenuBar::Relayout() {
    for (int i = 0; i < kButtons; ++i) m_buttons[i].ShowWindow(m_shown[i]);
    Layout();
    Invalidate();
}

// Places the shown buttons from left to right; neighbours in a group overlap by one pixel, and a
// new group starts 9 pixels after the last right edge. With 46 by 65 bitmaps and all buttons
// shown, the first spans 6 to 54, the second 53 to 101, the fourth 147 to 195, and the fifth, in
// group 2, starts at 195 - 1 + 10 = 204.
void CMenuBar::Layout() {
    int height = 0;
    std::array<int, kButtons> widths{};
    for (int i = 0; i < kButtons; ++i) {
        SIZE size{46, 65};
        m_buttons[i].GetBitmapInfo(size);
        widths[i] = static_cast<int>(size.cx) + 2;
        if (m_shown[i]) height = std::max(height, static_cast<int>(size.cy) + 2);
    }
    // With no button shown the bar keeps the height of a 65 pixel picture plus 2, so m_height
    // becomes 67 + 6 = 73.
    if (height == 0) height = 67;
    // A right edge of 0 marks a group without shown buttons: the loop below takes it as the cue to
    // start the group, and OnPaint skips it.
    for (RECT& g : m_groups) g = RECT{0, 0, 0, 0};
    int x = kLeft;
    int prevRight = -1, prevGroup = 0;
    for (int i = 0; i < kButtons; ++i) {
        // A hidden button keeps its old entry in m_rects, so readers of that array must check
        // m_shown first.
        if (!m_shown[i]) continue;
        int group = kPictures[i].group;
        if (prevRight >= 0) x = prevRight - 1 + (group != prevGroup ? 10 : 0);
        RECT r{x, kTop, x + widths[i], kTop + height};
        m_buttons[i].MoveWindow(r);
        m_rects[i] = r;
        RECT& g = m_groups[group - 1];
        if (g.right == 0)
            g = r;
        else
            g.right = r.right;
        prevRight = r.right;
        prevGroup = group;
    }
    m_height = height + 2 * kTop;
}

void CMenuBar::OnPaint(ui::CDC& dc) {
    RECT client = GetClientRect();
    dc.FillSolidRect(client, kBarColor);
    // Positions are worked out again here so that the group frames and pictures match the bitmaps
    // the buttons hold now.
    Layout();
    for (const RECT& g : m_groups) {
        if (g.right <= g.left) continue;
        // The frame reaches slightly past its buttons: a group at {6, 3, 195, 70} is drawn at {3,
        // 0, 196, 73}. Frames go down before the buttons, or they would cover them.
        RECT r{g.left - 2 - 1, g.top - 3, g.right + 2 - 1, g.bottom + 3};
        if (!m_groupPicture.IsNull()) dc.StretchBitmap(m_groupPicture, r);
    }
    for (int i = 0; i < kButtons; ++i) {
        if (!m_shown[i] || !m_buttons[i].IsWindowVisible()) continue;
        const ui::CBitmap& bmp = m_buttons[i].GetStateBitmap();
        if (bmp.IsNull()) continue;
        const RECT& r = m_rects[i];
        // The picture is drawn at 46 by 65, the same size as the draw rectangle given to the
        // buttons, whatever the size of the bitmap.
        dc.StretchBitmap(bmp, RECT{r.left, r.top, r.left + 46, r.top + 65});
    }
}

// The members are refreshed first because pictures, tooltips and visibility are derived from them;
// Relayout comes last, as it needs the new bitmaps.
void CMenuBar::ApplyOptions() {
    m_hiragana = FrameHiragana();
    ReadFlags();
    SetButtonBitmaps();
    UpdateButtonStates();
    for (int i = 0; i < kButtons; ++i)
        m_buttons[i].SetTooltip(GetTooltipText(kFirstId + static_cast<UINT>(i)));
    Relayout();
}

// Only stores the values; the buttons turn grey at the next UpdateButtonStates.
void CMenuBar::SetNavigationState(bool canGoBack, bool canGoForward) {
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
}

void CMenuBar::UpdateButtonStates() {
    const foundation::CSystemConfig& config = m_app.GetConfig();
    uint32_t zoom =
        m_frame ? m_frame->Options().m_colorSize.m_zoom : m_app.GetOptions().m_colorSize.m_zoom;
    m_buttons[2].SetGrayed(!m_canGoBack);
    m_buttons[3].SetGrayed(!m_canGoForward);
    // Button 10 makes the page smaller and button 11 larger, so each is greyed once the zoom has
    // reached or passed its limit: with a minimum of 2, a zoom of 2 greys button 10.
    m_buttons[10].SetGrayed(config.m_minZoom >= zoom);
    m_buttons[11].SetGrayed(zoom >= config.m_maxZoom);
    for (auto& b : m_buttons) b.Invalidate();
    Invalidate();
}

void CMenuBar::SetReadingState(bool reading) {
    m_reading = reading;
    SetButtonBitmaps();
    // The reading pictures may differ in width from the others, so every button after this one may
    // have to move.
    Relayout();
    m_buttons[8].Invalidate();
}

// Hidden and disabled buttons are passed over; false means that no button could take the focus.
bool CMenuBar::FocusFirstButton() {
    for (int i = 0; i < kButtons; ++i) {
        if (m_shown[i] && m_buttons[i].IsWindowEnabled()) {
            m_buttons[i].SetFocus();
            return true;
        }
    }
    return false;
}

bool CMenuBar::FocusLastButton() {
    for (int i = kButtons - 1; i >= 0; --i) {
        if (m_shown[i] && m_buttons[i].IsWindowEnabled()) {
            m_buttons[i].SetFocus();
            return true;
        }
    }
    return false;
}

bool CMenuBar::FocusButton(int index) {
    if (index < 0 || index >= kButtons || !m_shown[index]) return false;
    // If a button of the bar already has the focus it stays there, even if it is not the one asked
    // for, and the call still counts as a success.
    if (FindButton(ui::CWnd::GetFocus()) >= 0) return true;
    m_buttons[index].SetFocus();
    return true;
}

int CMenuBar::FindButton(const ui::CWnd* wnd) const {
    for (int i = 0; i < kButtons; ++i)
        if (wnd == &m_buttons[i]) return i;
    return -1;
}

std::string CMenuBar::GetTooltipText(UINT id) const {
    // This range check is what keeps the index within both tooltip tables.
    if (id < kFirstId || id >= kFirstId + kButtons) return {};
    int index = static_cast<int>(id - kFirstId);
    bool hiragana = m_accessibilityOn && m_hiragana;
    const char* text = hiragana ? kHiraganaTips[index] : kTips[index];
    if (id != ID_MENU_COLOR) return text;
    const foundation::CCvOptionColorSizeData& cs =
        m_frame ? m_frame->Options().m_colorSize : m_app.GetOptions().m_colorSize;
    char buf[128];
    // Both numbers are raised by 2: a color number of 0 with 3 patterns reads "2/5".
    std::snprintf(buf, sizeof buf, text, cs.GetColorNumber() + 2,
                  cs.GetColorPatternCount(m_app.GetConfig()) + 2);
    return buf;
}

// Moves the focus to the next usable button in the direction of Tab, without wrapping around. Past
// either end the frame moves on to the neighbouring pane, so Tab on the last usable button sends
// ID_NEXT_PANE and Shift+Tab on the first sends ID_PREV_PANE.
void CMenuBar::OnTabFocus(ui::CWnd* from, bool shift) {
    int index = FindButton(from);
    if (index < 0) return;
    int step = shift ? -1 : 1;
    for (int i = index + step; i >= 0 && i < kButtons; i += step) {
        foundation::CMenuBarButton& b = m_buttons[i];
        if (b.IsWindowVisible() && b.IsWindowEnabled() && (b.GetStyle() & WS_TABSTOP)) {
            b.SetFocus();
            return;
        }
    }
    if (m_frame) m_frame->CyclePane(step > 0 ? ID_NEXT_PANE : ID_PREV_PANE);
}

// The low word of wParam holds the command id. Ids outside the bar's range, or a bar without a
// frame, give false; otherwise both parameters reach the frame unchanged.
bool CMenuBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (!m_frame) return false;
    UINT id = static_cast<UINT>(wParam & 0xFFFF);
    if (id < kFirstId || id >= kFirstId + kButtons) return false;
    platform::SendMessage(m_frame->Handle(), WM_COMMAND, wParam, lParam);
    return true;
}

LRESULT CMenuBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case foundation::UWM_TAB_FOCUS:
            // Here wParam carries the handle of the button being left, and a nonzero lParam means
            // Shift was held.
            OnTabFocus(ui::CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), lParam != 0);
            return 0;
        case foundation::UWM_BUTTON_KILLFOCUS:
            if (ui::CWnd* button = ui::CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))
                if (m_frame) m_frame->OnButtonKillFocus(button->GetDlgCtrlID());
            return 0;
        default:
            return ui::CWnd::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace kelva::shell
