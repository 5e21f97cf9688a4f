/*
 * Checks the scan of one text unit, from character predicates and context-dependent scan types
 * through the transition table and the in-text commands to whole scans. ScanMachine has to be
 * built before Find or ScanSentence can use it, which the fixture does for the scanning tests. A
 * scan leaves its characters in positions numbered from 1, with a linked boundary entry on either
 * side. The integer states and types in the tables are those that the transitions work with.
 */
#include "sentence_scanner.h"

#include <gtest/gtest.h>

#include "char_classes.h"
#include "in_text_command.h"
#include "scan_types.h"

namespace kelva::lgproc {
namespace {

// Machine, arena and result serve all scans of a test, so what a scan produced has to be checked
// before the next Scan call writes to result_ again.
class Scanner : public ::testing::Test {
  protected:
    void SetUp() override {
        arena_ = UnitArena::Create();
        ASSERT_TRUE(arena_);
        ASSERT_TRUE(machine_.Build());
    }
    int Scan(const char* unit, ScanSettings settings = {}) {
        return ScanSentence(unit, settings, machine_, *arena_, result_);
    }
    // Rebuilds the text from positions 1 to count. A character that the scan dropped is missing
    // here, so comparing with the input shows what was removed.
    std::string Chars() const {
        std::string s;
        for (int i = 1; i <= result_.positions.count; ++i)
            AppendChar(s, result_.positions.items[i].c);
        return s;
    }
    const Position& At(int i) const { return result_.positions.items[i]; }

    std::unique_ptr<UnitArena> arena_;
    ScanMachine machine_;
    ScanResult result_;
};

// The entry count of 380 equals 20 times 19, the highest state and the highest type in the cases.
// A pair can keep its state and still start a new run: 2 with type 2 closes the run each time,
// while 6 with type 6 extends it. For "３．１４" the path is 16, then 18 for the dot, then 17 for the
// next digit, and 17 again, extending the run.
TEST(ScanMachineTable, HashesEveryPairAndFollowsTheRunRules) {
    ScanMachine m;
    ASSERT_TRUE(m.Build());
    EXPECT_EQ(m.EntryCount(), 380u);
    struct Case {
        int state, type, next, action;
    } cases[] = {
        {6, 6, 6, kActionExtend},           {7, 6, 6, kActionCloseAndStart},
        {2, 2, 2, kActionCloseAndStart},    {3, 17, 19, kActionCloseAndStart},
        {16, 17, 1, kActionCloseAndStart},  {16, 18, 18, kActionCloseAndStart},
        {18, 18, 18, kActionExtend},        {6, 18, 1, kActionCloseAndStart},
        {19, 19, 20, kActionCloseAndStart}, {20, 19, 20, kActionExtend},
        {17, 16, 17, kActionExtend},        {18, 16, 17, kActionCloseAndStart},
        {20, 16, 19, kActionCloseAndStart}, {1, 12, 12, kActionCloseAndStart},
    };
    for (const auto& c : cases) {
        const ScanTransition* t = m.Find(c.state, c.type);
        ASSERT_TRUE(t) << c.state << "," << c.type;
        EXPECT_EQ(t->next, c.next) << c.state << "," << c.type;
        EXPECT_EQ(t->action, c.action) << c.state << "," << c.type;
    }
    // Worked out: 3 * 256 is 768, the first remainder leaves it alone, adding 1 gives 769, and
    // this is below 799, so the bucket is 769.
    EXPECT_EQ(ScanMachine::Bucket(3, 17), ((3 * 256) % 4096 + 1) % 799);
    // State 21 has no entries, and the lookup answers null instead of a default transition.
    EXPECT_EQ(m.Find(21, 1), nullptr);
}

TEST(CharClasses, Predicates) {
    auto c = [](const char* s) { return CharAt(s, 0); };
    EXPECT_TRUE(IsLatinLetter(c("Ａ")) && IsLatinLetter(c("ｚ")) && IsLowerLetter(c("ａ")));
    EXPECT_TRUE(IsGreekLetter(c("Ω")) && IsGreekLetter(c("α")) && !IsGreekLetter(c("А")));
    EXPECT_TRUE(IsCyrillicLetter(c("Я")) && IsCyrillicLetter(c("я")) && IsLetter(c("ж")));
    EXPECT_TRUE(IsNumberChar(c("〇")) && IsNumberChar(c("９")) && IsZero(c("〇")) &&
                !IsNumberChar(c("十")));
    EXPECT_TRUE(IsHiragana(c("ぁ")) && IsHiragana(c("ゎ")) && !IsHiragana(c("ァ")));
    EXPECT_TRUE(IsKatakana(c("ヶ")) && IsKatakana(c("ヰ")) && !IsKatakana(c("ー")));
    EXPECT_TRUE(IsPlaceWord(c("垓")) && IsCurrencySign(c("￠")) && IsObstruent(c("っ")) &&
                IsMoraicNasal(c("ん")));
    // The long vowel mark counts as kanji here and not as katakana, although ScanTypeOf gives it
    // the katakana type.
    EXPECT_TRUE(IsKanji(c("漢")) && IsKanji(c("々")) && IsKanji(c("ー")) && !IsKanji(c("あ")));
    EXPECT_TRUE(IsSymbol(c("＠")) && IsSymbol(c("①")) && !IsSymbol(c("　")));
}

// The same character changes type with the state before it and with the flags. "－" between digits
// is a join after state 19 but a symbol after 16; "〇" is a zero after state 1 but a number after
// 16. "、" is a sentence mark until flag 0x01 makes it kTypeTouten, and the same flag turns a lone
// "，" into a number comma.
TEST(ScanTypes, ByContext) {
    struct Case {
        const char* text;
        size_t index;
        int prevState;
        unsigned separate;
        int type;
    } cases[] = {
        {"あ", 0, 1, 0, kTypeHiragana},        {"ー", 0, 1, 0, kTypeKatakana},
        {"Ω", 0, 1, 0, kTypeLetter},           {"３．１", 1, 16, 0, kTypeNumberDot},
        {"十・五", 1, 7, 0, kTypeNumberDot},   {"３－４", 1, 19, 0, kTypeNumberJoin},
        {"３－４", 1, 16, 0, kTypeSymbol},     {"〇", 0, 1, 0, kTypeZero},
        {"〇", 0, 16, 0, kTypeNumber},         {"漢", 0, 1, 0, kTypeKanji},
        {"？", 0, 1, 0, kTypeSentenceMark},    {"．", 0, 1, 0, kTypePeriod},
        {"、", 0, 1, 0, kTypeSentenceMark},    {"、", 0, 1, 0x02, kTypeSentenceMark},
        {"、", 0, 1, 0x01, kTypeTouten},       {"１，２", 1, 16, 0, kTypeNumberComma},
        {"，", 0, 1, 0, kTypeSentenceMark},    {"，", 0, 1, 0x01, kTypeNumberComma},
        {"，", 0, 1, 0x04, kTypeSentenceMark}, {"＠", 0, 1, 0, kTypeSymbol},
        {"　", 0, 1, 0, kTypeSpace},           {"\xEB\x40", 0, 1, 0, kTypeOther},
    };
    for (const auto& c : cases) {
        auto chars = ToChars(c.text);
        EXPECT_EQ(ScanTypeOf(chars, c.index, c.prevState, c.separate), c.type)
            << c.text << " " << c.separate;
    }
}

// The cases sit on both sides of each limit: male voice 5 is taken and 6 is not, intonation 3 and
// not 4, a digit string of 24 characters and not of 25. A pronunciation needs a surface and a
// katakana reading that does not begin with the long vowel mark.
TEST(InTextCommands, ValidAndInvalidForms) {
    struct Case {
        const char* text;
        int type;  // 0: not a command
        int value;
    } cases[] = {
        {"＜男声５＞", kCommandMale, 5},
        {"＜男声６＞", 0, 0},
        {"＜女声０＞", 0, 0},
        {"＜速さ９＞", kCommandSpeed, 9},
        {"＜音量０＞", kCommandVolume, 0},
        {"＜音質２＞", 0, 0},
        {"＜抑揚３＞", kCommandIntonation, 3},
        {"＜抑揚４＞", 0, 0},
        {"＜速度表７＞", kCommandSpeedTable, 7},
        {"＜速さ＞", 0, 0},
        {"＜棒読み：ＡＢ１－２＞", kCommandDigits, 0},
        {"＜桁読み：１２３＞", kCommandPlaceValues, 0},
        {"＜棒読み：＞", 0, 0},
        {"＜棒読み：あ＞", 0, 0},
        {"＜棒読み：１２３４５６７８９０１２３４５６７８９０１２３４＞", kCommandDigits, 0},
        {"＜棒読み：１２３４５６７８９０１２３４５６７８９０１２３４５＞", 0, 0},
        {"＜ポーズなし＞。", kCommandNoPause, 0},
        {"＜ポーズなし＞あ", 0, 0},
        {"＜発音：今日：キョ’ー＞", kCommandPronunciation, 0},
        {"＜発音：今日：キョ’ー＿ワ＿＞", kCommandPronunciation, 0},
        {"＜発音：今日：ーキョ＞", 0, 0},
        {"＜発音：今日：キョ＿ッタ＞", 0, 0},
        {"＜発音：今日：キッー＞", 0, 0},
        {"＜発音：今日：キ’ョ’ー＞", 0, 0},
        {"＜発音：今日：きょう＞", 0, 0},
        {"＜発音：：キョ＞", 0, 0},
        {"＜発音：今日：キョ＿＿ワ＞", 0, 0},
    };
    for (const auto& c : cases) {
        auto parsed = ParseCommand(ToChars(c.text), 0);
        // Type 0 expects no command, so the case ends here before the empty result could be
        // dereferenced.
        if (!c.type) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->type, c.type) << c.text;
        EXPECT_EQ(parsed->value, c.value) << c.text;
    }
    // "ポーズなし" needs a sentence end that the flags let end a unit.
    EXPECT_FALSE(ParseCommand(ToChars("＜ポーズなし＞。"), 0x02));
    // "？" is accepted with flag 0x20 and refused with 0x01, while "。" passes with no flags and
    // fails with 0x02.
    EXPECT_TRUE(ParseCommand(ToChars("＜ポーズなし＞？"), 0x20));
    EXPECT_FALSE(ParseCommand(ToChars("＜ポーズなし＞？"), 0x01));
}

TEST_F(Scanner, CommandsBecomePositionsWithNodes) {
    ASSERT_EQ(Scan("＜速さ５＞"), 0);
    ASSERT_EQ(result_.positions.count, 1);
    EXPECT_EQ(At(1).flags, uint32_t(kPosSpeed));
    const LatticeNode* node = At(1).firstStarting;
    ASSERT_TRUE(node);
    // A command fills a single position, so the same node both starts and ends there.
    EXPECT_EQ(node, At(1).firstEnding);
    EXPECT_EQ(node->word->kind, kWordVoiceCommand);
    EXPECT_EQ(node->word->posCode, kCommandSpeed);

    ASSERT_EQ(Scan("あ＜発音：今日：キョ’ー＞だ"), 0);
    // The whole command counts as one position between "あ" and "だ", hence three.
    ASSERT_EQ(result_.positions.count, 3);
    EXPECT_EQ(At(2).flags, uint32_t(kPosPronunciation));
    ASSERT_TRUE(At(2).firstStarting);
    EXPECT_EQ(At(2).firstStarting->flags, uint32_t(kNodePronunciation));
    EXPECT_EQ(At(2).firstStarting->word->Surface(), "今日");
    EXPECT_EQ(At(2).firstStarting->word->Reading(), "キョ’ー");
    // The accent mark stays inside the reading text; the accent type is not derived from it at
    // this stage.
    EXPECT_EQ(At(2).firstStarting->word->accentType, kAccentNotGiven);

    ASSERT_EQ(Scan("＜棒読み：１２３＞"), 0);
    // Unlike the other commands, this one gives a position for each character of its content. The
    // first and last carry an extra flag that marks the ends of the group.
    ASSERT_EQ(result_.positions.count, 3);
    EXPECT_EQ(At(1).flags, uint32_t(kPosDigits | kPosDigitsFirst));
    EXPECT_EQ(At(2).flags, uint32_t(kPosDigits));
    EXPECT_EQ(At(3).flags, uint32_t(kPosDigits | kPosDigitsLast));

    ASSERT_EQ(Scan("＜ポーズなし＞。"), 0);
    EXPECT_TRUE(result_.noPause);
    // The no-pause command leaves no position of its own: it sets noPause and flags the sentence
    // mark after it.
    ASSERT_EQ(result_.positions.count, 1);
    EXPECT_EQ(At(1).flags, uint32_t(kPosAfterNoPause));
}

TEST_F(Scanner, CommandsAreTextInSignModeTwoOrWhenOff) {
    ScanSettings sign2;
    sign2.signMode = 2;
    ASSERT_EQ(Scan("＜速さ５＞", sign2), 0);
    EXPECT_EQ(Chars(), "＜速さ５＞");
    ScanSettings off;
    off.textCommands = false;
    ASSERT_EQ(Scan("＜速さ５＞", off), 0);
    EXPECT_EQ(result_.positions.count, 5);
    // With commands on, a form that fails its check is kept as plain text, brackets included.
    ASSERT_EQ(Scan("＜男声６＞"), 0);
    EXPECT_EQ(Chars(), "＜男声６＞");
}

// A long vowel mark is dropped at the start and after a kanji, but kept after a kana. The comma
// goes only when exactly three digits follow: "１，０００" loses it and "１，００００" keeps it. Numeric mode
// 3 keeps it in both.
TEST_F(Scanner, LeadingLongVowelAndThousandsComma) {
    ASSERT_EQ(Scan("ーアイ"), 0);
    EXPECT_EQ(Chars(), "アイ");
    ASSERT_EQ(Scan("あーい"), 0);
    EXPECT_EQ(Chars(), "あーい");
    ASSERT_EQ(Scan("漢ーー"), 0);
    EXPECT_EQ(Chars(), "漢");
    ASSERT_EQ(Scan("１，０００円"), 0);
    EXPECT_EQ(Chars(), "１０００円");
    ASSERT_EQ(Scan("１，００００"), 0);
    EXPECT_EQ(Chars(), "１，００００");
    ScanSettings mode3;
    mode3.numericMode = 3;
    ASSERT_EQ(Scan("１，０００円", mode3), 0);
    EXPECT_EQ(Chars(), "１，０００円");
}

TEST_F(Scanner, RunTypesAndPositionLimit) {
    ASSERT_EQ(Scan("あいカナ漢３．１４"), 0);
    int types[] = {6, 6, 8, 8, 7, 16, 18, 17, 17};
    ASSERT_EQ(result_.positions.count, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(At(i + 1).runType, types[i]) << i;
    // Entries 0 and count + 1 are the boundaries, so the nine characters are linked from 0 to 10.
    EXPECT_EQ(At(0).next, 1);
    EXPECT_EQ(At(10).prev, 9);

    std::string many;
    // 255 characters still fit; one more makes the scan fail with -3.
    for (int i = 0; i < 255; ++i) many += "あ";
    EXPECT_EQ(Scan(many.c_str()), 0);
    many += "あ";
    EXPECT_EQ(Scan(many.c_str()), -3);
}

}  // namespace
}  // namespace kelva::lgproc
