/*
 * Checks how words become a phonetic string: the mora table by itself, then whole units compared
 * with their exact expected text, then the growing output buffer alone. Word builds the input,
 * Write runs it through fresh buffers, and the tests set further flags on the words or the unit in
 * between. Failing calls go to WritePhoneticString directly, because Write expects the result code
 * 0.
 */
#include "phonetic_writer.h"

#include <gtest/gtest.h>

#include "mora_inventory.h"

namespace kelva::lgproc {
namespace {

// Sets accent position and accent type to the same number; a test that needs them to differ, or
// needs a category or mark kind, changes the word afterwards.
PhoneticWord Word(const char* reading, int boundary = kBoundaryNone, int accent = 0) {
    PhoneticWord w;
    w.reading = ToChars(reading);
    w.boundary = uint8_t(boundary);
    w.accentPosition = accent;
    w.accentType = accent;
    return w;
}

std::string Write(UnitToWrite unit) {
    MoraBuffer morae;
    StringBuffer out(4096, 4096);
    EXPECT_EQ(WritePhoneticString(unit, morae, out), 0);
    return std::string(out.Text());
}

TEST(MoraInventory, FirstCharacterIndexHas86RunsInCodeOrder) {
    EXPECT_EQ(MoraIndexSize(), 86);
    MoraRun run = MoraRunOf(CharAt("キ", 0));
    ASSERT_LT(run.first, run.end);
    for (int n = run.first; n < run.end; ++n)
        EXPECT_EQ(std::string(MoraAt(n).text).substr(0, 2), "キ");
    // A hiragana character starts no mora, and its run is empty with an end of 0.
    EXPECT_EQ(MoraRunOf(CharAt("あ", 0)).end, 0);
}

TEST(MoraInventory, LongestMatchFirst) {
    // Shorter entries such as キ could match here too; the match must take three characters and
    // leave the ア. Its replacement then turns the ゜ spelling into ギャ followed by the nasal mark ＆.
    auto m = MatchMora(ToChars("キ゜ャア"));
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(MoraAt(m->number).text), "キ゜ャ");
    EXPECT_EQ(std::string(MoraAt(MoraReplacement(m->number)).text), "ギャ＆");
    m = MatchMora(ToChars("キョ"));
    ASSERT_TRUE(m);
    // The length counts characters, not bytes: キョ is 2 although it takes four bytes.
    EXPECT_EQ(m->length, 2);
}

struct WriterCase {
    const char* name;
    std::vector<PhoneticWord> words;
    const char* expected;
};

TEST(PhoneticWriter, GoldenUnits) {
    PhoneticWord kisha = Word("キシャ", kBoundaryComma);
    PhoneticWord nasalPrefix = Word("ガ", kBoundaryNone);
    PhoneticWord particle = Word("ガ", kBoundaryComma);
    // The category alone makes this ガ nasal. The prefix has the same reading and no boundary after
    // it, yet stays plain, so the pair gives ガガ＆.
    particle.category = 9;
    PhoneticWord accented = Word("アメ", kBoundaryComma, 1);
    // Accent 2 on a word of two morae falls on the phrase's last mora, where no mark is written.
    PhoneticWord finalAccent = Word("ハナ", kBoundaryComma, 2);
    PhoneticWord sentenceFinal = Word("デス", kBoundarySentence, 1);
    PhoneticWord kinds[3] = {Word("アメ", kBoundaryAccentPhrase, 1),
                             Word("アメ", kBoundaryAccentPhrase, 1),
                             Word("アメ", kBoundaryComma, 1)};
    // The kind picks the accent mark: ’ when left at its default, ＊ for 1 and ” for 2.
    kinds[1].accentMarkKind = 1;
    kinds[2].accentMarkKind = 2;
    const WriterCase cases[] = {
        {"word-initial ガ is plain", {Word("ガッコー", kBoundaryComma)}, "ガッコー，"},
        {"inner ガ is nasal", {Word("カガミ", kBoundaryComma)}, "カガ＆ミ，"},
        {"ガ after ッ is plain", {Word("ハッガ", kBoundaryComma)}, "ハッガ，"},
        {"dependent word's initial ガ is nasal", {nasalPrefix, particle}, "ガガ＆，"},
        {"devoicing before a voiceless mora", {kisha}, "キ％シャ，"},
        {"leading ッ dropped", {Word("ッテ", kBoundaryComma)}, "テ，"},
        {"leading ー dropped", {Word("ーア", kBoundaryComma)}, "ア，"},
        {"ー after ッ dropped", {Word("アッーカ", kBoundaryComma)}, "アッカ，"},
        {"カ゜ gives one ＆", {Word("カ゜キ", kBoundaryComma)}, "ガ＆キ，"},
        {"small vowels and ヴ replaced", {Word("ヴァイォリン", kBoundaryComma)}, "バイオリン，"},
        {"accent mark inside the phrase", {accented}, "ア’メ，"},
        {"no mark on the phrase's last mora", {finalAccent}, "ハナ，"},
        {"sentence-final devoicing after the accent", {sentenceFinal}, "デ’ス％．"},
        {"mark kinds and boundary marks", {kinds[0], kinds[1], kinds[2]}, "ア’メ　ア＊メ　ア”メ，"},
        {"unknown characters skipped", {Word("アあイ", kBoundaryQuestion)}, "アイ？"},
    };
    for (const auto& c : cases) {
        UnitToWrite unit;
        unit.words = c.words;
        EXPECT_EQ(Write(unit), c.expected) << c.name;
    }
}

TEST(PhoneticWriter, AccentFromReadingAndPhraseCounter) {
    PhoneticWord user = Word("コ’ンピュータ", kBoundaryAccentPhrase);
    user.accentFromReading = true;
    // With -1 in both fields, only the ’ inside the reading can supply the accent, here on the
    // first mora.
    user.accentType = user.accentPosition = -1;
    UnitToWrite unit;
    unit.words = {user, Word("カ", kBoundaryComma, 1)};
    // The counter restarts after the first word's boundary, so the second
    // phrase's accent on its first and only mora is phrase-final.
    EXPECT_EQ(Write(unit), "コ’ンピュータ　カ，");
}

TEST(PhoneticWriter, CommandNoPauseAndDivisionMarks) {
    UnitToWrite command;
    PhoneticWord speed;
    speed.commandLetter = CharAt("Ｓ", 0);
    speed.commandValue = 5;
    speed.endsPiece = true;
    speed.pieceFlags = 3;
    command.words = {speed, Word("ア", kBoundaryComma)};
    // The unit's division selects which of the piece's flags are written: 2 gives ＄Ｗ, 1 gives ＄Ｓ.
    // Flags 3 under division 2 therefore give ＄Ｗ alone, and under division 3 both.
    command.division = 2;
    EXPECT_EQ(Write(command), "Ｓ５　・＄Ｗ");
    command.words[0].commandValue = 12;
    command.division = 3;
    EXPECT_EQ(Write(command), "Ｓ１２　・＄Ｗ＄Ｓ");
    // A negative command value is written as ０, without a sign.
    command.words[0].commandValue = -4;
    EXPECT_EQ(Write(command), "Ｓ０　・＄Ｗ＄Ｓ");

    UnitToWrite noPause;
    noPause.noPause = true;
    noPause.words = {Word("ア", kBoundaryComma), Word("イ", kBoundarySentence)};
    // The comma stays as it is; ＠０ goes in front of the sentence end only.
    EXPECT_EQ(Write(noPause), "ア，イ＠０．");
    noPause.words = {};
    // A unit without words still writes the boundary that was removed from it, again with ＠０
    // before a sentence end.
    noPause.removedBoundary = kBoundaryComma;
    EXPECT_EQ(Write(noPause), "，");
    noPause.removedBoundary = kBoundarySentence;
    EXPECT_EQ(Write(noPause), "＠０．");

    UnitToWrite pieces;
    pieces.division = 1;
    PhoneticWord end = Word("ア", kBoundarySentence);
    end.endsPiece = true;
    end.pieceFlags = 3;
    pieces.words = {end};
    EXPECT_EQ(Write(pieces), "ア．＄Ｓ");
    pieces.words = {};
    pieces.division = 3;
    // With no word left to carry flags, the unit's own flags decide the mark: 2 under division 3
    // gives only ＄Ｗ.
    pieces.lastPieceFlags = 2;
    EXPECT_EQ(Write(pieces), "＄Ｗ");
}

TEST(PhoneticWriter, FailuresAreDistinct) {
    MoraBuffer morae;
    StringBuffer out(4096, 4096);
    UnitToWrite empty;
    // No words, no removed boundary and no piece flags: nothing to write is -1, apart from the -3
    // of a full or failing buffer.
    EXPECT_EQ(WritePhoneticString(empty, morae, out), -1);

    UnitToWrite unit;
    unit.words = {Word("アイウ", kBoundaryComma)};
    out.FailGrowthForTest(true);
    EXPECT_EQ(WritePhoneticString(unit, morae, out), -3);
    EXPECT_EQ(out.Text(), "");

    // More morae than the unit's buffer holds.
    UnitToWrite big;
    std::string many;
    for (int k = 0; k < 32; ++k) many += "ア";
    // One word more than the whole quotient always passes the capacity: a capacity of 100, for
    // example, would give 4 words of 32 morae, 128 in all.
    for (size_t k = 0; k < MoraBuffer::kCapacity / 32 + 1; ++k)
        big.words.push_back(Word(many.c_str()));
    StringBuffer out2(4096, 4096);
    EXPECT_EQ(WritePhoneticString(big, morae, out2), -3);
}

TEST(StringBuffer, FailedGrowthKeepsTheText) {
    StringBuffer b(4, 4);
    ASSERT_TRUE(b.Append("abc"));
    // A failed append must add no part of the new text, so that the same append can be repeated
    // once growth works again.
    b.FailGrowthForTest(true);
    EXPECT_FALSE(b.Append("defgh"));
    EXPECT_EQ(b.Text(), "abc");
    b.FailGrowthForTest(false);
    ASSERT_TRUE(b.Append("defgh"));
    EXPECT_EQ(b.Text(), "abcdefgh");
    EXPECT_EQ(b.Capacity(), 12u);
    // The copy belongs to the caller, who releases it with free.
    char* copy = b.TakeCopy();
    EXPECT_STREQ(copy, "abcdefgh");
    free(copy);
}

}  // namespace
}  // namespace kelva::lgproc
