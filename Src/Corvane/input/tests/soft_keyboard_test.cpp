// The software keyboard's model without a display: where each key stands,
// which groups each page shows, how scanning walks them, what a pressed
// key does, and how a key without its picture is drawn.
#include "input/soft_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sys_colors.h"
#include "foundation/ui/app_option_data.h"
#include "input/soft_keyboard_hook.h"
#include "testing/test_support.h"
#include "ui/resources.h"

using namespace kelva;
using namespace kelva::input;

namespace {

// Stands in for the window around the keyboard. It counts repaints and adds up requested sleep
// time without waiting, so a test can check the 15 ms a pressed key stays visible and still run at
// once. Results of EndKeyboard are kept in order, and nothing is torn down, so one test can press
// 戻る and then 書き込む on the same keyboard.
struct FakeHost : ISoftKeyboardHost {
    void InvalidateRect(const RECT&) override { ++invalidated; }
    void UpdateNow() override { ++updates; }
    void Sleep(unsigned ms) override { slept += ms; }
    void EndKeyboard(int result) override { ended.push_back(result); }
    int invalidated = 0, updates = 0;
    unsigned slept = 0;
    std::vector<int> ended;
};

// Records what reached the text box and its input method, one line per
// call: "open", "mode <conversion hex> <sentence>", "key <vk>[ shift]",
// "insert <text>", "enter", "complete". The kana lock toggles on key 21.
struct FakeTyping : IKeyboardTyping {
    bool HasInputMethod() override { return hasInputMethod; }
    bool IsOpen() override { return open; }
    // Opening is logged before its outcome is known, so a failed try still leaves "open" in the
    // calls. On failure HasInputMethod turns false from then on, which is how the keyboard learns
    // to insert kana directly.
    void Open() override {
        calls.push_back("open");
        // An input method that cannot be opened is given up.
        if (openFails)
            hasInputMethod = false;
        else
            open = true;
    }
    uint32_t ConversionMode() override { return conversion; }
    uint32_t SentenceMode() override { return sentence; }
    // The conversion mode is stored so that the next ConversionMode call returns it, as a real
    // input method would. The sentence mode is only logged, and the usual 8 at the end of a line
    // shows that the keyboard passed the current value through.
    void SetConversionMode(uint32_t c, uint32_t s) override {
        conversion = c;
        char line[40];
        std::snprintf(line, sizeof line, "mode %X %u", c, s);
        calls.push_back(line);
    }
    bool KanaLocked() override { return kanaLock; }
    // The lock flips before the line is logged, so a following KanaLocked call already sees the
    // new state. A keyboard that sets the lock and puts it back therefore logs "key 21" twice and
    // leaves kanaLock as it found it.
    void SendKey(uint8_t vk, bool shift, bool ctrl) override {
        if (vk == kVkKana) kanaLock = !kanaLock;
        std::string line = "key " + std::to_string(vk);
        if (shift) line += " shift";
        if (ctrl) line += " ctrl";
        calls.push_back(line);
    }
    void Insert(const std::string& text) override { calls.push_back("insert " + text); }
    void PostEnter() override { calls.push_back("enter"); }
    void CompleteComposition() override { calls.push_back("complete"); }
    // The state behind the 取消 key. While it is false that key must send nothing, and with it true
    // the key sends Escape.
    bool HasComposition() override { return composing; }
    std::vector<std::string> calls;
    bool composing = false;
    bool hasInputMethod = true;
    bool open = true;
    // Set together with open = false to play an input method that is present but refuses to open.
    bool openFails = false;
    bool kanaLock = false;
    uint32_t conversion = 0;
    uint32_t sentence = 8;
};

// Each test gets its own host, typing and empty picture folder. Keyboards made here work on the
// fixture's host and typing, so those must outlive them, which holds as long as a test keeps its
// keyboards in local variables.
class SoftKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // No pictures at all: every key falls back to its caption or icon.
        SetKeyPictureFolder(pictures.Path() + "/");
        ui::SetResourceFolder(pictures.Path());
    }

    // The pass limit travels in m_returnFocus: it says how many full rounds of Tab are allowed
    // below the group level before the scan jumps to 戻る. The default of 1 applies to tests that do
    // not care about it.
    std::unique_ptr<CSoftKeyboard> Make(int mode, int passLimit = 1) {
        foundation::CCvOptionSupportData support;
        support.m_returnFocus = passLimit;
        return std::make_unique<CSoftKeyboard>(host, typing, mode, 0, support);
    }

    // Matches the caption a key shows now, so the text to look for depends on the page: the space
    // key is "スペース" on full-width pages and "ｽﾍﾟｰｽ" on the half-width one. Hidden groups are
    // searched too. The pointer belongs to the keyboard and stays valid across page changes, but
    // not after the keyboard is gone.
    static CKeyButton* Find(const CSoftKeyboard& kb, int group, const std::string& caption) {
        for (const auto& sub : kb.Group(group).m_subGroups)
            for (const auto& key : sub->m_keys)
                if (key->m_caption == caption) return key.get();
        return nullptr;
    }

    // A mouse click on the key: press, then release over it.
    static void Click(CSoftKeyboard& kb, int group, const std::string& caption) {
        // The group is needed because captions repeat: "Ａ" is both a page key and a capital
        // letter.
        CKeyButton* key = Find(kb, group, caption);
        ASSERT_NE(key, nullptr) << caption;
        // The press goes by position, not by key. For a key in a hidden group it would hit
        // whatever is shown there: the centre of the letter Ａ, (30, 110), is ん on the first page.
        // Tests must therefore show the right page first.
        kb.OnMouseDown(key->Centre());
        kb.PressKey();
    }

    // The shown groups as a string of 0 and 1 in group order.
    static std::string Shown(const CSoftKeyboard& kb) {
        std::string s;
        for (const auto& g : kb.Groups()) s += g->m_visible ? '1' : '0';
        return s;
    }

    // Puts the scan position into one comparable string. A row or column is named by its first
    // key, so "sub か" is the column that starts with か, while "key か" is that key itself.
    std::string Scanned(const CSoftKeyboard& kb) {
        switch (kb.Level()) {
            case ScanLevel::Group:
                return "group " + std::to_string(kb.CurrentGroup());
            case ScanLevel::SubGroup:
                return "sub " + kb.CurrentSubGroupItem().m_keys[0]->m_caption;
            case ScanLevel::Key:
                return "key " + kb.CurrentKeyButton().m_caption;
        }
        return "";
    }

    kelva::testing::TempFolder pictures{"keyboard"};
    FakeHost host;
    FakeTyping typing;
};

TEST_F(SoftKeyboardTest, KeysStandWhereTheLayoutPutsThem) {
    auto kb = Make(0);
    // Rectangles are left, top, right, bottom, with right and bottom exclusive. Table keys are 40
    // by 40, so each row or column step adds 40: お is the fifth key of its column, at top 90 + 4 *
    // 40 = 250.
    struct Case {
        int group;
        std::string caption;
        RECT rect;
    };
    const Case cases[] = {
        {kHiraganaTable, "ん", {10, 90, 50, 130}},
        {kHiraganaTable, "を", {50, 250, 90, 290}},
        {kHiraganaTable, "よ", {130, 250, 170, 290}},
        {kHiraganaTable, "あ", {410, 90, 450, 130}},
        {kHiraganaTable, "お", {410, 250, 450, 290}},
        {kSmallHiragana, "ぁ", {410, 290, 450, 330}},
        {kSmallHiragana, "ょ", {90, 290, 130, 330}},
        {kKatakanaTable, "ア", {410, 90, 450, 130}},
        {kSmallKatakana, "ョ", {90, 290, 130, 330}},
        {kKanaPunctuation, "。", {490, 90, 530, 130}},
        {kKanaPunctuation, "・", {530, 210, 570, 250}},
        {kCapitalLetters, "Ａ", {10, 90, 50, 130}},
        {kCapitalLetters, "Ｊ", {10, 130, 50, 170}},
        {kCapitalLetters, "Ｚ", {290, 170, 330, 210}},
        {kSmallLetters, "ａ", {10, 215, 50, 255}},
        {kSmallLetters, "ｚ", {290, 295, 330, 335}},
        {kSymbols, "＆", {410, 90, 450, 130}},
        {kSymbols, "’", {490, 290, 530, 330}},
        {kSymbols, "：", {530, 170, 570, 210}},
        {kNumberPad, "＊", {620, 90, 660, 130}},
        {kNumberPad, "０", {620, 250, 660, 290}},
        {kNumberPad, "？", {740, 250, 780, 290}},
        {kArrows, "←", {620, 290, 660, 330}},
        {kArrows, "↓", {740, 290, 780, 330}},
        {kKanaPageKeys, "Ａ", {10, 360, 100, 400}},
        {kKanaPageKeys, "カタカナ", {100, 360, 190, 400}},
        {kRomanPageKeys, "半角", {100, 360, 190, 400}},
        {kConversionKeys, "変換", {220, 360, 310, 400}},
        {kConversionKeys, "取消", {400, 360, 490, 400}},
        {kEditingKeys, "Back Space", {600, 340, 690, 380}},
        {kEditingKeys, "削除", {690, 340, 780, 380}},
        {kEditingKeys, "スペース", {600, 380, 690, 420}},
        {kEditingKeys, "Enter", {690, 380, 780, 420}},
        {kBackKey, "戻る", {680, 5, 780, 45}},
        {kWriteKey, "書き込む", {680, 45, 780, 85}},
    };
    for (const Case& c : cases) {
        const CKeyButton* key = Find(*kb, c.group, c.caption);
        ASSERT_NE(key, nullptr) << c.caption;
        EXPECT_EQ(key->m_rect.left, c.rect.left) << c.caption;
        EXPECT_EQ(key->m_rect.top, c.rect.top) << c.caption;
        EXPECT_EQ(key->m_rect.right, c.rect.right) << c.caption;
        EXPECT_EQ(key->m_rect.bottom, c.rect.bottom) << c.caption;
    }
    // Gaps have their place but no caption; a row's or group's rectangle
    // covers only keys.
    const CKeySubGroup& nColumn = *kb->Group(kHiraganaTable).m_subGroups[0];
    ASSERT_EQ(nColumn.m_keys.size(), 5u);
    EXPECT_TRUE(nColumn.m_keys[4]->m_blank);
    EXPECT_EQ(nColumn.m_keys[4]->m_rect.top, 250);
    EXPECT_EQ(nColumn.m_rect.bottom, 130);
    const RECT table = kb->Group(kHiraganaTable).m_rect;
    EXPECT_EQ(table.left, 10);
    EXPECT_EQ(table.right, 450);
    EXPECT_EQ(table.bottom, 290);
    EXPECT_EQ(kb->Group(kEditingKeys).m_rect.bottom, 420);
}

TEST_F(SoftKeyboardTest, ScanningTakesTheRightmostColumnOfATableFirst) {
    auto kb = Make(0);
    struct Case {
        int group;
        std::string first;
    };
    const Case cases[] = {{kHiraganaTable, "あ"}, {kKatakanaTable, "ア"}, {kKanaPunctuation, "、"},
                          {kSymbols, "＿"},       {kNumberPad, "－"},     {kCapitalLetters, "Ａ"},
                          {kSmallLetters, "ａ"},  {kSmallHiragana, "ぁ"}};
    for (const Case& c : cases) {
        // Candidates gives the scan order, which can differ from the storage order: the hiragana
        // columns are stored from ん at the left, yet あ at the right comes first here. The letter
        // groups start at their left instead.
        const auto subs = kb->Group(c.group).Candidates();
        ASSERT_FALSE(subs.empty());
        const auto keys = subs.front()->Candidates();
        ASSERT_FALSE(keys.empty());
        // The first caption is compared because it does not depend on the page, so groups hidden
        // on the opening page can be checked without switching to them.
        EXPECT_EQ(keys.front()->m_firstCaption, c.first) << c.group;
    }
    // Gaps are never scanned: the や column has three keys.
    const auto ya = kb->Group(kHiraganaTable).m_subGroups[3]->Candidates();
    ASSERT_EQ(ya.size(), 3u);
    EXPECT_EQ(ya[1]->m_caption, "ゆ");
}

TEST_F(SoftKeyboardTest, EachPageAndModeShowsItsGroups) {
    struct Case {
        int mode;
        int page;
        const char* shown;  // groups in creation order
        int width, inputKind;
    };
    // Each digit is one group, the first being group 0. For mode 0, page 0, "1100100011101111"
    // shows groups 0, 1, 4, 8 to 10 and 12 to 15. Modes 2 and 3 lose the roman page keys on the
    // roman pages, and mode 3 also loses the conversion keys on the kana page. Reordering the
    // groups breaks these strings as well as the scan order.
    const Case cases[] = {
        {0, 0, "1100100011101111", 1, 2}, {0, 1, "0011100011101111", 1, 2},
        {0, 2, "0000011111010111", 1, 1}, {0, 3, "0000011111010111", 2, 1},
        {2, 3, "0000011111000111", 2, 1}, {3, 2, "0000011111000111", 1, 1},
        {3, 0, "1100100011100111", 1, 2},
    };
    for (const Case& c : cases) {
        // A fresh keyboard for each case, so that no page shown earlier can influence the groups
        // of the next one.
        auto kb = Make(c.mode);
        kb->SetPage(c.page);
        EXPECT_EQ(Shown(*kb), c.shown) << "mode " << c.mode << " page " << c.page;
        EXPECT_EQ(kb->Width(), c.width);
        EXPECT_EQ(kb->InputKind(), c.inputKind);
    }
}

TEST_F(SoftKeyboardTest, OpensOnItsModesPageWithTheScanOnItsFirstGroup) {
    auto text = Make(0);
    EXPECT_EQ(text->Page(), 0);
    EXPECT_EQ(Scanned(*text), "group 0");
    EXPECT_TRUE(text->Group(kHiraganaTable).m_scanMark);
    // Both of these modes start on the half-width page. The keys for changing page are hidden
    // there, so the user stays on that page.
    for (int mode : {2, 3}) {
        auto kb = Make(mode);
        EXPECT_EQ(kb->Page(), 3);
        EXPECT_EQ(Scanned(*kb), "group " + std::to_string(kCapitalLetters));
        EXPECT_TRUE(kb->Group(kCapitalLetters).m_scanMark);
        EXPECT_EQ(Find(*kb, kCapitalLetters, "A")->m_caption, "A");
        EXPECT_FALSE(kb->Group(kRomanPageKeys).m_visible);
        EXPECT_FALSE(kb->Group(kConversionKeys).m_visible);
    }
}

TEST_F(SoftKeyboardTest, TheHalfWidthPageShowsTheSecondCaptionsAndBackAgain) {
    auto kb = Make(0);
    Click(*kb, kKanaPageKeys, "Ａ");
    ASSERT_EQ(kb->Page(), 2);
    CKeyButton* a = Find(*kb, kCapitalLetters, "Ａ");
    ASSERT_NE(a, nullptr);
    Click(*kb, kRomanPageKeys, "半角");
    EXPECT_EQ(kb->Page(), 3);
    EXPECT_EQ(a->m_caption, "A");
    // The same key object keeps its first caption while the shown one changes. Finding it by the
    // half-width text and reading m_firstCaption proves that both belong to one key.
    EXPECT_EQ(Find(*kb, kEditingKeys, "ｽﾍﾟｰｽ")->m_firstCaption, "スペース");
    CKeyButton* toggle = Find(*kb, kRomanPageKeys, "全角");
    ASSERT_NE(toggle, nullptr);
    Click(*kb, kRomanPageKeys, "全角");
    EXPECT_EQ(kb->Page(), 2);
    EXPECT_EQ(a->m_caption, "Ａ");
    EXPECT_EQ(toggle->m_caption, "半角");
}

TEST_F(SoftKeyboardTest, BlankKeysAreNeverHitOrHoveredAndKeysHitOnlyInsideTheirEdge) {
    auto kb = Make(0);
    // The third place in the ん column is a gap at top 170. It has a rectangle and a centre like a
    // real key, so m_blank alone has to keep it from being hit.
    const CKeyButton& gap = *kb->Group(kHiraganaTable).m_subGroups[0]->m_keys[2];
    ASSERT_TRUE(gap.m_blank);
    EXPECT_EQ(kb->HitTest(gap.Centre()), nullptr);
    kb->UpdateHover(gap.Centre());
    EXPECT_FALSE(gap.m_hover);

    CKeyButton* a = Find(*kb, kHiraganaTable, "あ");
    // あ covers x 410 to 449 and y 90 to 129. One pixel is left out on each side, so hits run from
    // 411 to 448 across and from 91 to 128 down.
    EXPECT_EQ(kb->HitTest(POINT{411, 91}), a);
    EXPECT_EQ(kb->HitTest(POINT{410, 91}), nullptr);  // the key's outer pixel
    EXPECT_EQ(kb->HitTest(POINT{448, 128}), a);
    EXPECT_EQ(kb->HitTest(POINT{449, 128}), nullptr);
    // A hidden group is not there: the letters stand where the kana are.
    EXPECT_EQ(kb->HitTest(POINT{30, 110})->m_caption, "ん");

    kb->UpdateHover(a->Centre());
    EXPECT_TRUE(a->m_hover);
    kb->UpdateHover(POINT{0, 0});
    EXPECT_FALSE(a->m_hover);
}

TEST_F(SoftKeyboardTest, TabWalksTheShownGroupsAndWraps) {
    auto kb = Make(0);
    std::vector<int> seen;
    // Ten groups are shown, so the tenth step wraps to the first table and the eleventh repeats
    // the first step. The two steps back that follow then cross the wrap in the other direction,
    // ending on 書き込む.
    for (int i = 0; i < 11; ++i) {
        kb->ScanNext(false);
        seen.push_back(kb->CurrentGroup());
    }
    EXPECT_EQ(seen, (std::vector<int>{kSmallHiragana, kKanaPunctuation, kNumberPad, kArrows,
                                      kKanaPageKeys, kConversionKeys, kEditingKeys, kBackKey,
                                      kWriteKey, kHiraganaTable, kSmallHiragana}));
    kb->ScanNext(true);
    kb->ScanNext(true);
    EXPECT_EQ(kb->CurrentGroup(), kWriteKey);
    EXPECT_TRUE(kb->Group(kWriteKey).m_scanMark);
    EXPECT_FALSE(kb->Group(kHiraganaTable).m_scanMark);
}

TEST_F(SoftKeyboardTest, EnterGoesDownTheLevelsAndPressesTheKey) {
    auto kb = Make(0);
    // From a table, the first Enter goes to its columns, the second to the keys of the chosen
    // column, and the third presses the key.
    kb->SelectScanned();
    EXPECT_EQ(Scanned(*kb), "sub あ");
    kb->ScanNext(false);
    EXPECT_EQ(Scanned(*kb), "sub か");
    kb->SelectScanned();
    EXPECT_EQ(Scanned(*kb), "key か");
    kb->ScanNext(false);
    kb->SelectScanned();
    // き goes out as the romaji K and I, virtual keys 75 and 73. Mode 19 is hex: native (1), full
    // shape (8) and roman input (10) together.
    EXPECT_EQ(typing.calls, (std::vector<std::string>{"mode 19 8", "key 75", "key 73"}));
    // The scan stays on the key; it was seen pressed and is released.
    EXPECT_EQ(Scanned(*kb), "key き");
    EXPECT_TRUE(kb->CurrentKeyButton().m_scanMark);
    EXPECT_FALSE(kb->CurrentKeyButton().m_pressed);
    EXPECT_EQ(kb->PressedKey(), nullptr);
    // The key is drawn pressed with one immediate update and a 15 ms pause before it is released.
    // Without the update the pressed look would not reach the screen in time.
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(host.slept, 15u);
}

TEST_F(SoftKeyboardTest, PassLimitSendsTheScanToBack) {
    struct Case {
        int limit;
        int tabs;  // Tabs at the key level of the あ column, from あ
        std::string after;
    };
    // Five keys: the fifth Tab comes round to あ, which ends a pass.
    const Case cases[] = {{1, 4, "key お"},    {1, 5, "group 14"}, {2, 5, "key あ"},
                          {2, 10, "group 14"}, {0, 1, "group 14"}, {-1, 1, "group 14"}};
    for (const Case& c : cases) {
        auto kb = Make(0, c.limit);
        kb->SelectScanned();
        kb->SelectScanned();
        ASSERT_EQ(Scanned(*kb), "key あ");
        for (int i = 0; i < c.tabs; ++i) kb->ScanNext(false);
        EXPECT_EQ(Scanned(*kb), c.after) << "limit " << c.limit << ", " << c.tabs << " Tabs";
    }
    // Backward, a pass ends on coming round to the last key.
    auto kb = Make(0, 1);
    kb->SelectScanned();
    kb->SelectScanned();
    // One step is enough here: going back from あ lands on お, the last key, and that already counts
    // as the end of a pass.
    kb->ScanNext(true);
    EXPECT_EQ(Scanned(*kb), "group 14");
    EXPECT_TRUE(kb->Group(kBackKey).m_scanMark);
    // Sub-groups: the eleventh Tab comes round to the あ column.
    kb = Make(0, 1);
    kb->SelectScanned();
    // The table has eleven columns, 440 pixels at 40 each, so ten Tabs from the あ column reach ん.
    for (int i = 0; i < 10; ++i) kb->ScanNext(false);
    EXPECT_EQ(Scanned(*kb), "sub ん");
    kb->ScanNext(false);
    EXPECT_EQ(Scanned(*kb), "group 14");
}

TEST_F(SoftKeyboardTest, GroupsOfOneRowGoStraightToTheirKeysAndSingleKeysPressAtOnce) {
    auto kb = Make(0);
    // The arrows form a single row, so choosing among rows would be a wasted step. Enter goes
    // directly to the first key, and the next Enter sends the left arrow, virtual key 37.
    kb->ScanToGroup(kArrows);
    kb->SelectScanned();
    EXPECT_EQ(Scanned(*kb), "key ←");
    kb->SelectScanned();
    EXPECT_EQ(typing.calls, (std::vector<std::string>{"key 37"}));
    // At the key level of a group with one row, Tab past the last key
    // still ends the pass.
    kb->ScanToGroup(kBackKey);
    kb->SelectScanned();
    // Result 2 comes from 戻る and 1 from 書き込む. Callers tell the two apart by these numbers, so they
    // must not be swapped.
    EXPECT_EQ(host.ended, (std::vector<int>{2}));
    kb->ScanToGroup(kWriteKey);
    kb->SelectScanned();
    EXPECT_EQ(host.ended, (std::vector<int>{2, 1}));
    // On a one-key group, Tab walks the groups again.
    kb->ScanNext(false);
    // 書き込む is the last group, so the next Tab wraps to the first table. Pressing it left the scan
    // at the group level.
    EXPECT_EQ(Scanned(*kb), "group 0");
}

TEST_F(SoftKeyboardTest, PageKeysMoveTheScanToThePageTheyShow) {
    auto kb = Make(0);
    kb->ScanToGroup(kKanaPageKeys);
    kb->SelectScanned();
    EXPECT_EQ(Scanned(*kb), "key Ａ");
    kb->SelectScanned();
    EXPECT_EQ(kb->Page(), 2);
    // The pressed page key's group is hidden on the new page, so the scan cannot stay where it
    // was. It restarts at the first group of the page now shown.
    EXPECT_EQ(Scanned(*kb), "group " + std::to_string(kCapitalLetters));
    EXPECT_TRUE(kb->Group(kCapitalLetters).m_scanMark);
    kb->ScanToGroup(kRomanPageKeys);
    kb->SelectScanned();
    EXPECT_EQ(Scanned(*kb), "key かな");
    kb->SelectScanned();
    EXPECT_EQ(kb->Page(), 0);
    EXPECT_EQ(Scanned(*kb), "group 0");
    EXPECT_TRUE(typing.calls.empty());
}

TEST_F(SoftKeyboardTest, TheKatakanaKeyTogglesAndShowsTheRightWordAfterTheRomanPages) {
    auto kb = Make(0);
    CKeyButton* toggle = Find(*kb, kKanaPageKeys, "カタカナ");
    Click(*kb, kKanaPageKeys, "カタカナ");
    EXPECT_EQ(kb->Page(), 1);
    EXPECT_EQ(kb->KanaKind(), 2);
    EXPECT_EQ(toggle->m_caption, "ひらがな");
    Click(*kb, kKatakanaTable, "カ");
    // The last three calls are compared, which are those of this one key. 1B is 19 with the
    // katakana bit (2) added, while the romaji keys K and A are the same as for か.
    EXPECT_EQ(std::vector<std::string>(typing.calls.end() - 3, typing.calls.end()),
              (std::vector<std::string>{"mode 1B 8", "key 75", "key 65"}));
    // Through the roman pages back to ひらがな: the key offers カタカナ again.
    Click(*kb, kKanaPageKeys, "Ａ");
    Click(*kb, kRomanPageKeys, "かな");
    // Leaving the roman pages leads to hiragana even though katakana was shown before them. The
    // toggle's caption has to be reset along with it, or the key would offer the table already on
    // display.
    EXPECT_EQ(kb->Page(), 0);
    EXPECT_EQ(kb->KanaKind(), 1);
    EXPECT_EQ(toggle->m_caption, "カタカナ");
    Click(*kb, kKanaPageKeys, "カタカナ");
    Click(*kb, kKanaPageKeys, "ひらがな");
    EXPECT_EQ(kb->Page(), 0);
    EXPECT_EQ(toggle->m_caption, "カタカナ");
}

TEST_F(SoftKeyboardTest, EachKindOfKeyReachesTheTextBoxItsWay) {
    auto kb = Make(0);
    // The same number key works differently by page. On a kana page ７ goes through the input
    // method as key 55 after a mode call; on the roman pages it is inserted as text in the page's
    // width.
    Click(*kb, kNumberPad, "７");
    Click(*kb, kKanaPunctuation, "゛");
    Click(*kb, kEditingKeys, "スペース");
    Click(*kb, kEditingKeys, "Enter");
    Click(*kb, kEditingKeys, "Back Space");
    Click(*kb, kEditingKeys, "削除");
    Click(*kb, kConversionKeys, "取消");  // nothing being converted: nothing
    typing.composing = true;
    Click(*kb, kConversionKeys, "取消");
    Click(*kb, kConversionKeys, "確定");
    Click(*kb, kConversionKeys, "変換");
    Click(*kb, kKanaPageKeys, "Ａ");
    Click(*kb, kCapitalLetters, "Ｋ");
    Click(*kb, kNumberPad, "７");
    Click(*kb, kSymbols, "＠");
    Click(*kb, kRomanPageKeys, "半角");
    Click(*kb, kSmallLetters, "k");
    Click(*kb, kNumberPad, "7");
    Click(*kb, kSymbols, "\\");
    Click(*kb, kEditingKeys, "ｽﾍﾟｰｽ");
    // Read in click order. 取消 leaves no entry the first time and key 27 once something is
    // composing; 変換 is key 28. The space is full width on the kana page and half width at the end.
    const std::vector<std::string> expected = {
        "mode 19 8", "key 55", "mode 19 8", "key 21", "key 192", "key 21",
        "insert 　", "enter",     "key 8",     "key 46",
        "key 27",      "complete",    "key 28",    "insert Ｋ", "insert ７", "insert ＠",
        "insert k",    "insert 7",    "insert \\", "insert  "};
    EXPECT_EQ(typing.calls, expected);
    EXPECT_TRUE(host.ended.empty());
}

// What each kind of kana-table key sends to the input method: the mode
// (old bits 0x8004 are kept), the kana lock around the marks, Shift, and
// the romaji keys of a Japanese keyboard.
TEST_F(SoftKeyboardTest, KanaTableKeysReachTheInputMethodAsRomajiKeys) {
    struct Case {
        int page;  // 0 ひらがな, 1 カタカナ
        std::string caption;
        bool lockBefore;
        std::vector<std::string> calls;
    };
    // っ and ょ style small kana are typed with a leading L, as L T U and L Y O, and ん as N N, since
    // one N could still begin another kana. The marks ゛ and ゜ need the kana lock on and other keys
    // need it off, so key 21 appears around a key only when the lock is in the wrong state. ／ and
    // － clear the native bit, giving 801C.
    const Case cases[] = {
        {0, "ん", false, {"mode 801D 8", "key 78", "key 78"}},
        {0, "っ", false, {"mode 801D 8", "key 76", "key 84", "key 85"}},
        {1, "カ", false, {"mode 801F 8", "key 75", "key 65"}},
        {1, "ョ", false, {"mode 801F 8", "key 76", "key 89", "key 79"}},
        {0, "゛", false, {"mode 801D 8", "key 21", "key 192", "key 21"}},
        {0, "゜", false, {"mode 801D 8", "key 21", "key 219", "key 21"}},
        {0, "゜", true, {"mode 801D 8", "key 219"}},
        {0, "あ", true, {"mode 801D 8", "key 21", "key 65", "key 21"}},
        {0, "＋", false, {"mode 801D 8", "key 187 shift"}},
        {0, "／", false, {"mode 801C 8", "key 191"}},
        {0, "－", false, {"mode 801C 8", "key 189"}},
        {0, "！", false, {"mode 801D 8", "key 49 shift"}},
        {1, "７", false, {"mode 801F 8", "key 55"}},
        {1, "。", false, {"mode 801F 8", "key 190"}},
    };
    for (const Case& c : cases) {
        FakeTyping fake;
        // Starts at 8007, with katakana set and two unrelated bits. Hiragana must clear the 2 and
        // add 18, giving 801D; katakana keeps the 2 and gives 801F. An assignment that ignored the
        // old value would lose the 8004.
        fake.conversion = 0x8004 | kImeNative | kImeKatakana;
        fake.kanaLock = c.lockBefore;
        foundation::CCvOptionSupportData support;
        CSoftKeyboard kb(host, fake, 0, 0, support);
        if (c.page == 1) Click(kb, kKanaPageKeys, "カタカナ");
        // Drops whatever the page change may have logged, so that the comparison covers TypeKana
        // alone.
        fake.calls.clear();
        kb.TypeKana(c.caption);
        EXPECT_EQ(fake.calls, c.calls) << c.caption;
        EXPECT_EQ(fake.kanaLock, c.lockBefore) << c.caption << ": the lock is as it was";
    }
}

TEST_F(SoftKeyboardTest, KanaTypingOpensTheInputMethodOrWithoutOneInsertsTheKana) {
    typing.open = false;
    auto kb = Make(0);
    kb->TypeKana("か");
    kb->TypeKana("き");
    kb->TypeKana("ABC");  // in no table entry
    // The mode is set again for each kana, even when nothing changed in between, but opening
    // happens once because IsOpen is true by the second call. Text that is not in the table sends
    // nothing, not even a mode.
    EXPECT_EQ(typing.calls, (std::vector<std::string>{"open", "mode 19 8", "key 75", "key 65",
                                                      "mode 19 8", "key 75", "key 73"}));
    // No input method: kana go in as they are, and 変換 is grey and does
    // nothing.
    FakeTyping direct;
    direct.hasInputMethod = false;
    foundation::CCvOptionSupportData support;
    CSoftKeyboard plain(host, direct, 0, 0, support);
    Click(plain, kHiraganaTable, "か");
    Click(plain, kNumberPad, "７");
    Click(plain, kKanaPageKeys, "カタカナ");
    Click(plain, kKatakanaTable, "カ");
    EXPECT_TRUE(Find(plain, kConversionKeys, "変換")->m_greyed);
    EXPECT_FALSE(Find(*kb, kConversionKeys, "変換")->m_greyed);
    Click(plain, kConversionKeys, "変換");
    EXPECT_EQ(direct.calls, (std::vector<std::string>{"insert か", "insert ７", "insert カ"}));
    // An input method that does not open: the kana goes in as it is, and
    // from then on there is nothing to convert.
    FakeTyping broken;
    broken.open = false;
    broken.openFails = true;
    CSoftKeyboard gaveUp(host, broken, 0, 0, support);
    // 変換 is available at first, because the failure shows up only when the first kana tries to
    // open the input method. The second kana then goes in without another "open".
    EXPECT_FALSE(Find(gaveUp, kConversionKeys, "変換")->m_greyed);
    Click(gaveUp, kHiraganaTable, "か");
    Click(gaveUp, kHiraganaTable, "な");
    EXPECT_EQ(broken.calls, (std::vector<std::string>{"open", "insert か", "insert な"}));
    EXPECT_TRUE(Find(gaveUp, kConversionKeys, "変換")->m_greyed);
}

TEST_F(SoftKeyboardTest, WidthMapsKeepTheKeyboardsCaptionsAndMapBetweenWidths) {
    // Every letter, digit and symbol caption is already in its page's width.
    auto kb = Make(0);
    for (int page : {2, 3}) {
        kb->SetPage(page);
        // These are the groups whose captions follow the page's width. A caption that the map
        // would change means that the table and the map disagree about that character.
        for (int g : {kCapitalLetters, kSmallLetters, kSymbols, kNumberPad})
            for (const auto& sub : kb->Group(g).m_subGroups)
                for (const auto& key : sub->m_keys) {
                    if (key->m_blank || key->m_caption.empty()) continue;
                    const std::string mapped =
                        page == 2 ? ToFullWidth(key->m_caption) : ToHalfWidth(key->m_caption);
                    EXPECT_EQ(mapped, key->m_caption) << "page " << page;
                }
    }
    // Each pair is checked in both directions. Voiced kana change the length: ｶﾞ is two half-width
    // characters and ガ one, so the map has to look ahead when widening and split when narrowing.
    const std::pair<std::string, std::string> widths[] = {
        {"Ab1 +~\\", "Ａｂ１　＋～＼"}, {"ｶﾞｷﾞﾊﾟｳﾞｱ", "ガギパヴア"}, {"｢ｰ｣", "「ー」"}};
    for (const auto& [half, full] : widths) {
        EXPECT_EQ(ToFullWidth(half), full) << half;
        EXPECT_EQ(ToHalfWidth(full), half) << full;
    }
    // Kanji and hiragana have no half-width form here and pass through unchanged.
    EXPECT_EQ(ToHalfWidth("漢字かな"), "漢字かな");
    EXPECT_EQ(ToFullWidth(""), "");
    EXPECT_EQ(ToFullWidth("\x82"), "");  // a lead byte alone: nothing
}

TEST_F(SoftKeyboardTest, AKeyLetGoOfOutsideItselfDoesNothing) {
    auto kb = Make(0);
    CKeyButton* a = Find(*kb, kHiraganaTable, "あ");
    kb->OnMouseDown(a->Centre());
    EXPECT_TRUE(a->m_pressed);
    EXPECT_EQ(Scanned(*kb), "key あ");
    EXPECT_TRUE(a->m_scanMark);
    EXPECT_FALSE(kb->Group(kHiraganaTable).m_scanMark);
    // Five pixels right of あ is x = 455, in the space before the punctuation at 490. Moving off
    // the key clears m_pressed, and PressKey then finds nothing to do, so a user can still back
    // out of a press.
    kb->OnMouseMove(POINT{a->m_rect.right + 5, a->Centre().y});
    EXPECT_FALSE(a->m_pressed);
    kb->PressKey();
    EXPECT_TRUE(typing.calls.empty());
    // A press on no key changes nothing.
    kb->OnMouseDown(POINT{5, 5});
    EXPECT_EQ(Scanned(*kb), "key あ");
    // The page key Ａ moves the scan at once; the page follows the release.
    kb->OnMouseDown(Find(*kb, kKanaPageKeys, "Ａ")->Centre());
    // Between press and release the scan already names a group that the old page does not show.
    // Code that runs in this gap must not assume that the current group is visible.
    EXPECT_EQ(Scanned(*kb), "group " + std::to_string(kCapitalLetters));
    EXPECT_EQ(kb->Page(), 0);
    kb->PressKey();
    EXPECT_EQ(kb->Page(), 2);
}

TEST_F(SoftKeyboardTest, KeysWithoutPicturesShowTheirCaptionOrIconOnTheFace) {
    auto kb = Make(0);
    CKeyButton* a = Find(*kb, kHiraganaTable, "あ");
    EXPECT_FALSE(a->HasFirstPicture());
    EXPECT_EQ(Find(*kb, kBackKey, "戻る")->m_faceColor, RGB(255, 124, 24));
    EXPECT_EQ(Find(*kb, kWriteKey, "書き込む")->m_faceColor, RGB(255, 124, 24));
    EXPECT_EQ(a->m_faceColor, RGB(254, 216, 126));

    // The background is an unusual colour so that any place the keyboard leaves unpainted can be
    // recognised later.
    ui::CDC dc(kKeyboardWidth, kKeyboardHeight, RGB(1, 2, 3));
    kb->Draw(dc);
    // く: frame colour at the edge, face colour inside, the caption's dark
    // ink in the middle.
    EXPECT_EQ(dc.GetPixel(370, 190), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(374, 174), RGB(254, 216, 126));
    int ink = 0;
    for (int y = 175; y < 205; ++y)
        for (int x = 375; x < 405; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            // Counts pixels with red, green and blue all below 100. Neither the face (254, 216,
            // 126) nor the blue frame passes that test, so what is counted must be the caption.
            ink += (c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100;
        }
    EXPECT_GT(ink, 10);
    // A gap is plain button face; a hidden group (the symbols) leaves its
    // place alone.
    EXPECT_EQ(dc.GetPixel(30, 240), foundation::GetSysColor(foundation::COLOR_BTNFACE));
    EXPECT_EQ(dc.GetPixel(550, 270), RGB(1, 2, 3));
    // The scanned group has its focus frame.
    const auto& support = foundation::GetAppOptionData().m_support;
    // The group starts at (10, 90), so this looks three pixels inside its corner. The frame is
    // there because a new keyboard has its scan on this group.
    EXPECT_EQ(dc.GetPixel(13, 93), support.m_focusColor);

    // A hovered key is framed in red and its caption is red.
    kb->UpdateHover(a->Centre());
    // A second surface keeps the earlier drawing from standing in for the hovered one.
    ui::CDC hovered(kKeyboardWidth, kKeyboardHeight);
    kb->Draw(hovered);
    EXPECT_EQ(hovered.GetPixel(410, 110), RGB(255, 0, 0));
}

// Scanning acts on release, or on each auto-repeat while the key is held. A short press therefore
// reports once, and the Tab held through two repeats below reports three times.
TEST(ScanKeyFilter, TabAndEnterReportOnRepeatAndReleaseAndNothingElseIsTaken) {
    struct Event {
        UINT vk;
        bool down;
        bool shift;
        bool swallowed;
        UINT report;
    };
    const std::vector<Event> events = {
        {VK_TAB, true, false, true, 0},                  // the first press
        {VK_TAB, true, false, true, UWM_KEY_TAB},        // auto-repeat
        {VK_TAB, true, false, true, UWM_KEY_TAB},        // auto-repeat
        {VK_TAB, false, false, true, UWM_KEY_TAB},       // release
        {VK_TAB, true, true, true, 0},                   //
        {VK_TAB, false, true, true, UWM_KEY_SHIFTTAB},   // Shift+Tab
        {VK_RETURN, true, false, true, 0},               //
        {VK_RETURN, false, false, true, UWM_KEY_ENTER},  //
        {VK_RETURN, true, true, true, 0},                //
        {VK_RETURN, true, true, true, UWM_KEY_ENTER},    // Shift does not matter
        {VK_RETURN, false, true, true, UWM_KEY_ENTER},   //
        {'A', true, false, false, 0},                    // other keys pass
        {VK_ESCAPE, false, false, false, 0},             //
    };
    ScanKeyFilter filter;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // 99 is not an expected report, so a call that left the value untouched would fail. The
        // filter has to write 0 even for keys it lets pass.
        UINT report = 99;
        EXPECT_EQ(filter.OnKey(e.vk, e.down, e.shift, &report), e.swallowed) << i;
        EXPECT_EQ(report, e.report) << i;
    }
    // A key already held when the filter starts reports its first repeat.
    filter.Reset(true, false);
    UINT report = 0;
    filter.OnKey(VK_TAB, true, false, &report);
    EXPECT_EQ(report, UWM_KEY_TAB);
}

}  // namespace
