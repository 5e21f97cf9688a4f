/*
 * Builds the dialog templates of five option pages in memory and registers them under the page ids
 * that the option sheet also uses when it applies a page. RegisterOptionPageTemplates is the entry
 * point; it runs one builder per page, and each builder starts from the same empty page, adds its
 * items and ends with the restore button. Positions are fixed numbers, so moving one row means
 * checking its neighbours. The order in which items are added matters too, because radio buttons
 * are grouped by it.
 */
#include "dialogs/option_page_templates.h"

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_sheet_model.h"
#include "ui/dialog.h"

namespace kelva::dialogs {

using ui::DialogItem;
using ui::DialogTemplate;

namespace {

constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// WS_GROUP opens a radio group that runs on to the next item with that style. Checking an
// automatic radio button clears the others of its group, so the first button of every choice needs
// this style; without it two neighbouring choices would clear each other.
constexpr DWORD kFirstRadio = kRadio | WS_GROUP;

// The common frame of the pages: a child window of 329 by 299 units. RestoreButton relies on this
// size, since its right and bottom edges (325, 295) leave 4 units to the border.
DialogTemplate PageTemplate(const char* caption) {
    DialogTemplate t;
    t.caption = caption;
    t.width = 329;
    t.height = 299;
    t.child = true;
    return t;
}

void Label(DialogTemplate& t, UINT id, const char* text, RECT r) {
    t.items.push_back({DialogItem::Static, id, text, r, 0});
}

// A yes/no pair of radio buttons at row y.
void YesNoPair(DialogTemplate& t, UINT yes, UINT no, int y, const char* yesText = "する",
               const char* noText = "しない") {
    // The first button opens a group of its own, so several pairs on one page stay independent.
    // The second must follow directly and must not open a group. With y = 120 both buttons span
    // 120 to 134.
    t.items.push_back({DialogItem::Button, yes, yesText, {24, y, 104, y + 14}, kFirstRadio});
    t.items.push_back({DialogItem::Button, no, noText, {110, y, 200, y + 14}, kRadio});
}

void RestoreButton(DialogTemplate& t) {
    t.items.push_back({DialogItem::Button,
                       IDC_RESTORE_DEFAULTS,
                       "全て元に戻す",
                       {262, 276, 325, 295},
                       WS_TABSTOP});
}

// Ids are worked out from the row number k. Row 0 starts at y = 8 with name 2107, end labels 2109
// and 2110 and slider 2114; row 1 starts at y = 54 with 2108, 2111, 2112 and 2115. This holds only
// while the volume slider's id is the speed slider's plus one.
void RegisterSpeech() {
    DialogTemplate t = PageTemplate("読み上げ");
    const char* names[] = {"声の速さ", "声の大きさ"};
    const char* ends[][2] = {{"遅い", "速い"}, {"小さい", "大きい"}};
    for (int k = 0; k < 2; ++k) {
        const int y = 8 + k * 46;
        Label(t, 2107 + k, names[k], {8, y, 200, y + 12});
        Label(t, 2109 + 2 * k, ends[k][0], {16, y + 18, 56, y + 30});
        t.items.push_back(
            {DialogItem::Slider, IDC_SPEED_SLIDER + k, "", {58, y + 14, 250, y + 34}, WS_TABSTOP});
        Label(t, 2110 + 2 * k, ends[k][1], {256, y + 18, 320, y + 30});
    }
    Label(t, 2113, "段落で読みの間隔をあける", {8, 104, 300, 116});
    YesNoPair(t, IDC_PAUSE_YES, IDC_PAUSE_NO, 120);
    Label(t, 2602, "読み上げ部分を表示", {8, 146, 300, 158});
    YesNoPair(t, IDC_BAR_YES, IDC_BAR_NO, 162);
    RestoreButton(t);
    ui::RegisterDialogTemplate(kPageSpeech, std::move(t));
}

void RegisterHiragana() {
    DialogTemplate t = PageTemplate("ひらがな表示");
    Label(t, 2118, "変換レベル", {8, 6, 150, 18});
    int y = 20;
    // Buttons come from the same table that holds the stored values, so labels and values cannot
    // drift apart. The entry with id IDC_LEVEL_FIRST has to stay first in the table, as it is the
    // one that opens the radio group.
    for (const LabelledChoice& c : kLevelChoices) {
        t.items.push_back({DialogItem::Button,
                           c.id,
                           c.label,
                           {16, y, 156, y + 14},
                           c.id == IDC_LEVEL_FIRST ? kFirstRadio : kRadio});
        y += 16;
    }
    Label(t, 2119, "表示形式", {166, 6, 320, 18});
    y = 20;
    // Six rows of 16 units from y = 20 put the last button at 100 to 114, just above the preview
    // heading at 120. A seventh choice would start at 116 and run into that heading.
    for (const LabelledChoice& c : kFormChoices) {
        t.items.push_back({DialogItem::Button,
                           c.id,
                           c.label,
                           {174, y, 320, y + 14},
                           c.id == IDC_FORM_FIRST ? kFirstRadio : kRadio});
        y += 16;
    }
    Label(t, 2120, "プレビュー", {8, 120, 150, 132});
    RestoreButton(t);
    ui::RegisterDialogTemplate(kPageHiragana, std::move(t));
}

// The mouse and scan blocks have the same layout, the second 64 units lower (edit at y = 23, then
// 87). Each edit stands right of its yes/no pair, with its spin control one unit further on; the
// spin has no tab stop, so the Tab key goes to the edit only.
void RegisterSupport() {
    DialogTemplate t = PageTemplate("入力支援");
    Label(t, 2136, "マウスの自動クリック", {8, 8, 300, 20});
    YesNoPair(t, IDC_DWELL_YES, IDC_DWELL_NO, 24);
    t.items.push_back({DialogItem::Edit, IDC_DWELL_DELAY, "", {206, 23, 236, 39}, WS_TABSTOP});
    t.items.push_back({DialogItem::Custom, IDC_DWELL_SPIN, "", {237, 23, 247, 39}, 0});
    Label(t, IDC_DWELL_UNIT, "秒後", {252, 26, 300, 38});
    t.items.push_back({DialogItem::Button,
                       IDC_DWELL_SOUND,
                       "音",
                       {24, 44, 104, 58},
                       BS_AUTOCHECKBOX | WS_TABSTOP});
    t.items.push_back({DialogItem::Button,
                       IDC_DWELL_COUNTDOWN,
                       "カウントダウン",
                       {110, 44, 250, 58},
                       BS_AUTOCHECKBOX | WS_TABSTOP});
    Label(t, 2137, "オートスキャン", {8, 72, 300, 84});
    YesNoPair(t, IDC_SCAN_YES, IDC_SCAN_NO, 88);
    t.items.push_back({DialogItem::Edit, IDC_SCAN_INTERVAL, "", {206, 87, 236, 103}, WS_TABSTOP});
    t.items.push_back({DialogItem::Custom, IDC_SCAN_SPIN, "", {237, 87, 247, 103}, 0});
    Label(t, IDC_SCAN_UNIT, "秒", {252, 90, 300, 102});
    Label(t, 2138, "ソフトウェアキーボードの\n自動表示", {8, 116, 300, 140});
    YesNoPair(t, IDC_KEYBOARD_YES, IDC_KEYBOARD_NO, 144);
    RestoreButton(t);
    ui::RegisterDialogTemplate(kPageSupport, std::move(t));
}

void RegisterMenu() {
    DialogTemplate t = PageTemplate("メニュー");
    Label(t, 2150, "パターン ", {8, 8, 200, 20});
    // Three tall buttons with consecutive ids, at y = 24, 68 and 112. The last ends at 152, clear
    // of the position heading at 162. Their text is empty because a pattern is shown as pictures
    // of menu buttons.
    for (int k = 0; k < 3; ++k) {
        const int y = 24 + k * 44;
        t.items.push_back({DialogItem::Button,
                           IDC_PATTERN_1 + k,
                           "",
                           {16, y, 320, y + 40},
                           k == 0 ? kFirstRadio : kRadio});
    }
    Label(t, 2149, "表示位置 ", {8, 162, 200, 174});
    t.items.push_back({DialogItem::Button, IDC_MENU_TOP, "上", {24, 178, 104, 192}, kFirstRadio});
    t.items.push_back({DialogItem::Button, IDC_MENU_BOTTOM, "下", {110, 178, 200, 192}, kRadio});
    RestoreButton(t);
    ui::RegisterDialogTemplate(kPageMenu, std::move(t));
}

// The four yes/no settings repeat every 36 units, with the buttons 14 below their heading: heading
// 50, buttons 64, next heading 86.
void RegisterEtc() {
    DialogTemplate t = PageTemplate("その他");
    Label(t, 2169, "最初のページ ", {8, 8, 200, 20});
    t.items.push_back({DialogItem::Edit, IDC_FIRST_PAGE, "", {16, 22, 250, 38}, WS_TABSTOP});
    t.items.push_back(
        {DialogItem::Button, IDC_CURRENT_PAGE, "今のページ", {256, 21, 325, 39}, WS_TABSTOP});
    Label(t, IDC_MAXIMIZE_LABEL, "常に最大化して表示 ", {8, 50, 300, 62});
    YesNoPair(t, IDC_MAXIMIZE_YES, IDC_MAXIMIZE_NO, 64);
    Label(t, 2171, "常に手前に表示 ", {8, 86, 300, 98});
    YesNoPair(t, IDC_TOPMOST_YES, IDC_TOPMOST_NO, 100);
    Label(t, IDC_NEW_WINDOWS_LABEL, "新しいウィンドウを開くことを ", {8, 122, 300, 134});
    YesNoPair(t, IDC_NEW_WINDOWS_YES, IDC_NEW_WINDOWS_NO, 136, "許可する", "許可しない");
    Label(t, 2173, "右クリックを", {8, 158, 300, 170});
    YesNoPair(t, IDC_RIGHT_CLICK_YES, IDC_RIGHT_CLICK_NO, 172, "許可する", "許可しない");
    RestoreButton(t);
    ui::RegisterDialogTemplate(kPageEtc, std::move(t));
}

}  // namespace

void RegisterOptionPageTemplates() {
    // One template stands for all five: they are registered together in a single call, so finding
    // the speech page means the rest are there. A new page has to be registered below this check
    // along with the others.
    if (ui::FindDialogTemplate(kPageSpeech)) return;
    RegisterSpeech();
    RegisterHiragana();
    RegisterSupport();
    RegisterMenu();
    RegisterEtc();
}

}  // namespace kelva::dialogs
