// The rules of the user-dictionary dialogs, without windows: the word
// dialog's controls by mode, its checks in order with their messages and
// focus, registration in add and change mode, the reading suggested
// through the engine, and the word list's columns, rows and commands.
#include "user_dic_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_folder.h"
#include "platform/shared_library.h"
#include "qelconv.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

// Message boxes answered by script.
class ScriptedPrompts : public UserDicPrompts {
  public:
    // Both kinds of box go into one list, marked "E:" or "Q:", so a test sees their order and
    // which kind was shown. The list grows until the test clears it.
    void Error(const std::string& text) override { shown.push_back("E:" + text); }
    bool Confirm(const std::string& text) override {
        shown.push_back("Q:" + text);
        return answer;
    }
    std::vector<std::string> shown;
    bool answer = true;
};

class UserDicDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeEngineFolder(folder_);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fake_.Open(folder_.File("libQelAnlz.so"))) << fake_.Error();
        // The fake engine keeps its state in the library and not in the fixture, so settings and
        // dictionary words left by an earlier test are cleared before the session starts.
        fake_.Function<void (*)()>("fake_reset")();
        fake_.Function<void (*)()>("fake_reset_user_dictionary")();
        ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1) << HtmConvGetError(&block_);
    }
    void TearDown() override {
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
    }
    // The words of the dictionary as "surface/reading/pos/replacement/mode".
    std::vector<std::string> Words() {
        std::vector<WordListEntry> rows;
        FillWordList(path_, rows);
        std::vector<std::string> out;
        for (const WordListEntry& e : rows)
            out.push_back(e.surface + "/" + e.reading + "/" + e.posName + "/" + e.replacementWord +
                          "/" + std::to_string(e.mode));
        return out;
    }
    void Teach(const std::string& surface, const std::string& reading) {
        TeachFakeWord(fake_, surface, reading);
    }

    testing::TempFolder folder_{"htmdlg"};
    platform::SharedLibrary fake_;
    HtmConvHandle block_{};
    // Built from folder_, so it has to stay declared below it: members are initialized in the
    // order of their declaration.
    std::string path_ = folder_.File("user.idx");
    ScriptedPrompts prompts_;
};

TEST_F(UserDicDialogsTest, ChecksRunInOrderWithTheirMessageAndFocus) {
    // The limits are 20 characters for the surface and 32 for the reading, at two bytes each. The
    // 41 bytes are one over 40, and the 66 bytes of the long reading below are 33 characters. The
    // length message for the cut string shows that length is checked before the kind of
    // characters.
    const std::string surface41(42, '\x88');  // 21 characters of 2 bytes each, then cut
    const struct {
        std::string surface, reading;
        bool checked;
        std::string word, wordReading;
        const char* message;
        int focus;
    } cases[] = {
        {"", "てへ", false, "", "", "「表記」の省略はできません。", kIdSurface},
        {surface41.substr(0, 41), "", false, "", "", "「表記」「置換え語」は２０文字までです。",
         kIdSurface},
        {"例A", "", false, "", "", "半角の文字は使用できません。", kIdSurface},
        {"例え", "たa", false, "", "", "半角の文字は使用できません。", kIdReading},
        {"例え", std::string(66, '\x82'), false, "", "",
         "「読み」「置換え語読み」は３２文字までです。", kIdReading},
        {"例え", "た〜", false, "", "",
         "「読み」では　ひらがな、英数字、中点（・）、長音（ー）　以外の文字は使用できません。",
         kIdReading},
        {"例え", "タ", false, "", "",
         "「読み」では　ひらがな、英数字、中点（・）、長音（ー）　以外の文字は使用できません。",
         kIdReading},
        {"例え", "たとえ", true, "", "",
         "「置換え語を登録する」を指定した場合は、「置換え語」の省略はできません。",
         kIdReplacementWord},
        {"例え", "たとえ", true, "譬x", "", "半角の文字は使用できません。", kIdReplacementWord},
        {"例え", "たとえ", true, "譬え", "ﾀ", "半角の文字は使用できません。",
         kIdReplacementReading},
        {"例え", "１２・ー", false, "", "", nullptr, 0},
        {"例え", "", false, "譬x", "", nullptr, 0},  // unchecked: not looked at
    };
    for (const auto& c : cases) {
        WordDialogModel m(false, WordDialogModel::kAdd, {});
        // Initialize sets up the controls and so comes before the setters. No focus is reported to
        // the model here, so it suggests no readings of its own and the values of the table are
        // what gets checked.
        m.Initialize();
        m.SetSurface(c.surface);
        m.SetReading(c.reading);
        m.SetReplaceChecked(c.checked);
        m.SetReplacementWord(c.word);
        m.SetReplacementReading(c.wordReading);
        prompts_.shown.clear();
        int focus = 0;
        EXPECT_EQ(m.Validate(prompts_, focus), c.message == nullptr) << c.surface << c.reading;
        if (!c.message) continue;
        // One message and no more: the first check that fails ends the validation, and focus names
        // the control it belongs to.
        EXPECT_EQ(prompts_.shown, std::vector<std::string>{std::string("E:") + c.message});
        EXPECT_EQ(focus, c.focus) << c.message;
    }
}

TEST_F(UserDicDialogsTest, TheChangeDialogShowsTheWordByItsModeByte) {
    const struct {
        uint8_t mode;
        bool checked, replace;
    } cases[] = {{1, true, true},
                 {2, true, false},
                 {3, false, true},
                 {4, false, false},
                 {255, false, false}};
    // The mode byte holds two choices: 1 and 2 tick the replacement box, 1 and 3 choose replace. 4
    // sets neither, and a value outside the range, such as 255, is shown like 4.
    for (const auto& c : cases) {
        WordDialogModel m(false, WordDialogModel::kChange,
                          {"浪花津", " ", "地名", " ", "難波津", " ", c.mode});
        m.Initialize();
        const auto& v = m.View();
        EXPECT_EQ(v.replaceChecked, c.checked) << int(c.mode);
        EXPECT_EQ(v.replace, c.replace) << int(c.mode);
        EXPECT_EQ(v.replacementEnabled, c.checked) << int(c.mode);
        EXPECT_FALSE(v.continueShown);
        EXPECT_EQ(v.partOfSpeech, 3);
        EXPECT_EQ(v.reading, "") << "a single space stands for no reading";
        EXPECT_EQ(v.replacementWord, "難波津");
        EXPECT_EQ(v.replacementReading, "") << "a single space stands for none";
    }
    WordDialogModel add(false, WordDialogModel::kAdd, {"鮭猫", "", "", "", "", "", 3});
    add.Initialize();
    EXPECT_EQ(add.View().surface, "鮭猫");
    EXPECT_TRUE(add.View().continueShown);
    EXPECT_FALSE(add.View().replacementEnabled);
    EXPECT_TRUE(add.View().replace);
}

TEST_F(UserDicDialogsTest, RegistrationAddsChangesAndAsksBeforeOverwriting) {
    // The dialog model needs an engine that already runs with the dictionary, so the test starts
    // it here. In the word list test below, AddWord takes care of this around the dialog.
    ASSERT_EQ(HConvReStartDic(nullptr, path_.c_str(), 1), 1);
    int focus = 0;
    WordDialogModel add(false, WordDialogModel::kAdd, {});
    add.Initialize();
    add.SetSurface("浪花津");
    add.SetReading("なにわづ");
    add.SetPartOfSpeech(3);
    add.SetReplaceChecked(true);
    add.SetReplacementWord("難波津");
    add.ChooseReplace(false);
    ASSERT_TRUE(add.Register(prompts_, focus));
    // The box is ticked and replace is not chosen, which makes mode 2. Unticking the box below
    // turns it into 4, while the replacement word stays in the dictionary.
    EXPECT_EQ(Words(), std::vector<std::string>{"浪花津/なにわづ/地名/難波津/2"});

    // The same word again: No keeps it, Yes replaces it.
    add.SetReplaceChecked(false);
    prompts_.answer = false;
    EXPECT_FALSE(add.Register(prompts_, focus));
    EXPECT_EQ(prompts_.shown.back(),
              "Q:すでに同じ単語が登録されています。\n上書きしてもよろしいですか？");
    EXPECT_EQ(Words(), std::vector<std::string>{"浪花津/なにわづ/地名/難波津/2"});
    prompts_.answer = true;
    ASSERT_TRUE(add.Register(prompts_, focus));
    EXPECT_EQ(Words(), std::vector<std::string>{"浪花津/なにわづ/地名/難波津/4"});

    // Change only the reading: one word, the new reading.
    WordDialogModel change(false, WordDialogModel::kChange,
                           {"浪花津", "なにわづ", "地名", " ", "難波津", " ", 4});
    change.Initialize();
    change.SetReading("なにわつ");
    // With the surface unchanged, the old word is deleted and the new one registered. That is why
    // the engine failure further down is reported as a failed deletion.
    ASSERT_TRUE(change.Register(prompts_, focus));
    EXPECT_EQ(Words(), std::vector<std::string>{"浪花津/なにわつ/地名/難波津/4"});
    // Change the surface: the old word stays and a new one comes.
    change.SetSurface("浪速津");
    ASSERT_TRUE(change.Register(prompts_, focus));
    EXPECT_EQ(Words(), (std::vector<std::string>{"浪花津/なにわつ/地名/難波津/4",
                                                 "浪速津/なにわつ/地名/難波津/4"}));
    // The short dialog keeps the replacement word and mode it was given.
    WordDialogModel simple(true, WordDialogModel::kChange,
                           {"浪速津", "なにわつ", "地名", " ", "難波津", " ", 4});
    simple.Initialize();
    simple.SetReading("なにわづ");
    ASSERT_TRUE(simple.Register(prompts_, focus));
    EXPECT_EQ(Words()[1], "浪速津/なにわづ/地名/難波津/4");

    // A reading the engine cannot store is refused before the old word goes.
    WordDialogModel digits(false, WordDialogModel::kChange,
                           {"浪速津", "なにわづ", "地名", " ", " ", " ", 0});
    digits.Initialize();
    digits.SetReading("１２");
    prompts_.shown.clear();
    // Full-width digits pass the checks of Validate, as "１２・ー" does in the first test, so this
    // refusal comes from the registration. Both words are still there afterwards, so nothing was
    // deleted.
    EXPECT_FALSE(digits.Register(prompts_, focus));
    EXPECT_EQ(prompts_.shown, std::vector<std::string>{"E:単語の登録に失敗しました。"});
    EXPECT_EQ(Words().size(), 2u);

    // An engine failure is shown and the dialog stays.
    fake_.Function<void (*)(int)>("fake_fail_dictionary")(0x4001);
    prompts_.shown.clear();
    EXPECT_FALSE(simple.Register(prompts_, focus));
    EXPECT_EQ(prompts_.shown, std::vector<std::string>{"E:単語の削除に失敗しました。"});
    fake_.Function<void (*)(int)>("fake_fail_dictionary")(0);

    // Empties the dialog for another word. The replace choice goes back to true although
    // ChooseReplace had set it to false.
    add.ClearForNext();
    EXPECT_EQ(add.View().surface, "");
    EXPECT_EQ(add.View().partOfSpeech, 0);
    EXPECT_FALSE(add.View().replaceChecked);
    EXPECT_FALSE(add.View().replacementEnabled);
    EXPECT_TRUE(add.View().replace);
}

TEST_F(UserDicDialogsTest, TheReadingIsSuggestedFromTheSurfaceOnceItHadTheFocus) {
    Teach("写真", "しゃしん");
    Teach("カタカナ", "");
    Teach("Ａ", "");
    EXPECT_EQ(SuggestReading("写真"), "しゃしん");
    // Readings are joined word by word. A katakana word without a reading is turned into hiragana,
    // カタカナ into かたかな. A full-width letter has no such way out, and then the whole suggestion is
    // dropped, しゃしん included.
    EXPECT_EQ(SuggestReading("写真カタカナ"), "しゃしんかたかな");
    EXPECT_EQ(SuggestReading("写真Ａ"), "") << "a full-width letter empties the suggestion";
    EXPECT_EQ(SuggestReading(""), "");

    WordDialogModel m(false, WordDialogModel::kAdd, {});
    m.Initialize();
    m.SetSurface("写真");
    EXPECT_EQ(m.View().reading, "") << "not before the surface had the focus";
    m.SurfaceFocused();
    // The same text is set again, so it is the reported focus and not a change of text that brings
    // the suggestion. The replacement word needs its own focus call before it gets a reading.
    m.SetSurface("写真");
    EXPECT_EQ(m.View().reading, "しゃしん");
    m.ReplacementWordFocused();
    m.SetReplacementWord("カタカナ");
    EXPECT_EQ(m.View().replacementReading, "かたかな");
    m.Initialize();
    m.SetSurface("写真");
    EXPECT_EQ(m.View().reading, "") << "the flags are cleared when the dialog opens";
}

TEST_F(UserDicDialogsTest, TheWordListShowsItsColumnsAndRunsItsCommandsOnTheDictionaryAlone) {
    WordListModel full(path_, 0), shortList(path_, 1);
    std::vector<std::string> names;
    std::vector<int> widths;
    for (const auto& c : full.Columns(840)) {
        names.push_back(c.name);
        widths.push_back(c.width);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"表記", "読み", "品詞", "置換え語", "置換え語読み",
                                               "形式"}));
    // These are 840 / 5 = 168 for three columns and 840 / 7, 840 / 6 and 840 / 8 for the others.
    // They add up to 869, so the columns are not fitted to the list's width. The third column of
    // the short list gets 100 / 3, rounded down to 33.
    EXPECT_EQ(widths, (std::vector<int>{168, 168, 120, 168, 140, 105}));
    ASSERT_EQ(shortList.Columns(100).size(), 3u);
    EXPECT_EQ(shortList.Columns(100)[2].width, 33);

    HConvStopDic();  // the list works on the stopped engine
    ASSERT_TRUE(full.Refill(prompts_));
    EXPECT_EQ(full.RowCount(), 0u);
    EXPECT_FALSE(full.RowCommandsEnabled());

    int focus = 0;
    full.AddWord(prompts_, [&](WordDialogModel& d) {
        EXPECT_FALSE(d.Simple());
        // The callback takes the place of the dialog window. AddWord keeps the engine running just
        // as long as the callback lasts: one session is alive here and none after the call.
        EXPECT_EQ(fake_.Function<int (*)()>("fake_sessions_alive")(), 1);
        d.Initialize();
        d.SetSurface("浪花津");
        d.SetReading("なにわづ");
        d.SetPartOfSpeech(3);
        d.SetReplaceChecked(true);
        d.SetReplacementWord("難波津");
        d.SetReplacementReading("なにわづ");
        EXPECT_TRUE(d.Register(prompts_, focus));
    });
    EXPECT_EQ(fake_.Function<int (*)()>("fake_sessions_alive")(), 0) << "stopped again";
    ASSERT_EQ(full.RowCount(), 1u);
    EXPECT_EQ(full.Cells(0), (std::vector<std::string>{"浪花津", "なにわづ", "地名", "難波津",
                                                       "なにわづ", "置換"}));
    // Each model keeps its own rows, so the short list has to be refilled before it shows a word
    // added through the full one.
    ASSERT_TRUE(shortList.Refill(prompts_));
    EXPECT_EQ(shortList.Cells(0), (std::vector<std::string>{"浪花津", "なにわづ", "地名"}));

    full.DeleteWord(prompts_);  // no row selected: nothing happens
    EXPECT_TRUE(prompts_.shown.empty());
    full.Select(0);
    EXPECT_TRUE(full.RowCommandsEnabled());
    full.ChangeWord(prompts_, [&](WordDialogModel& d) {
        d.Initialize();
        EXPECT_EQ(d.View().replacementReading, "なにわづ");
        d.SetReading("なにわつ");
        EXPECT_TRUE(d.Register(prompts_, focus));
    });
    EXPECT_EQ(full.Cells(0)[1], "なにわつ");
    EXPECT_FALSE(full.RowCommandsEnabled()) << "a refill clears the selection";

    // The change ended with a refill, so the row has to be selected again before the next command.
    full.Select(0);
    prompts_.answer = false;
    full.DeleteWord(prompts_);
    EXPECT_EQ(prompts_.shown, std::vector<std::string>{"Q:ユーザ辞書から削除してもいいですか？"});
    EXPECT_EQ(full.RowCount(), 1u);
    prompts_.answer = true;
    // Answering No did not refill the list, so the row is still selected and the second call needs
    // no new Select.
    full.DeleteWord(prompts_);
    EXPECT_EQ(full.RowCount(), 0u);
}

}  // namespace
}  // namespace kelva::htmconv
