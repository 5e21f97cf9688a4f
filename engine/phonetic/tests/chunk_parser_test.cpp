/*
 * Checks the way from phonetic text to items in three steps: the mora table alone, single chunks
 * parsed into their full item lists, and a long text walked chunk by chunk. Lists are compared as
 * text, so a failure prints both sides. The string literals must be compiled to Shift-JIS, because
 * the reader works on bytes and the expected byte counts allow two for a full-width character.
 */
#include "phonetic/chunk_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonetic/mora_table.h"
#include "phonetic/phonetic_reader.h"

using namespace kelva::phonetic;

namespace {

namespace c = consonant;
namespace v = vowel;
namespace ic = item_code;

constexpr uint8_t kNo = c::kNone;

// The codes of the bare spelling. ReadChunk would append a closing comma, which has no place in a
// table lookup.
std::vector<uint16_t> Codes(std::string_view text) {
    return ReadCodes(text);
}

// The items of the first chunk of text, after the devoicing fix.
Items Parse(const std::string& text) {
    Chunk chunk;
    // Only the first chunk is parsed, so a case's text should end at its first sentence mark or
    // have none.
    EXPECT_TRUE(ReadChunk(text, chunk)) << text;
    Items items = ParseChunk(chunk.codes);
    // Changes the list in place by looking at what follows: キ％カ keeps its devoiced vowel, while
    // キ％ア gets the plain one back because a vowel comes next.
    UndoDevoicing(items);
    return items;
}

// Writes the items in order as {first,second}, so two lists are equal exactly when their texts
// are.
std::string Show(const Items& items) {
    std::string s;
    for (Item i : items) {
        s.append("{").append(std::to_string(i.first)).append(",");
        s.append(std::to_string(i.second)).append("}");
    }
    return s;
}

}  // namespace

TEST(MoraTable, HoldsEverySpellingAndMatchesTheLongest) {
    const MoraTable& t = MoraTable::Get();
    // The counts pin the whole table: a spelling added or lost shows here even if no case below
    // covers it.
    EXPECT_EQ(t.EntryCount(), 365u);
    EXPECT_EQ(t.GroupCount(), 110u);
    struct Case {
        std::string text;
        // The number of codes the match takes, which can be fewer than the text has: キ゜カ takes two
        // and leaves カ, while キ゜ャ takes all three.
        size_t length;
        Item item;
    } cases[] = {
        {"キ゜ャ", 3, {c::kNgy, v::kA}},
        {"キ゜カ", 2, {c::kNg, v::kI}},
        {"キャ", 2, {c::kKy, v::kA}},
        {"キ％", 2, {c::kK, v::kDevoicedI}},
        {"シュ％", 3, {c::kSh, v::kDevoicedU}},
        {"ティ", 2, {c::kT, v::kI}},
        {"テュ", 2, {c::kCh, v::kU}},
        {"デュ", 2, {c::kDy, v::kU}},
        {"フュ", 2, {c::kHy, v::kU}},
        {"ヴァ", 2, {c::kB, v::kA}},
        {"ツァ", 2, {c::kTs, v::kA}},
        {"ウィ", 2, {c::kW, v::kI}},
        {"ヲ", 1, {kNo, v::kO}},
        {"ァ", 1, {kNo, v::kA}},
        {"ヵ", 1, {c::kK, v::kA}},
        {"ヶ", 1, {c::kK, v::kE}},
        {"ッ", 1, {kNo, v::kQ}},
        {"ン", 1, {kNo, v::kN}},
        {"ー", 1, {kNo, v::kLong}},
        {"−", 1, {kNo, v::kLong}},
        {"ガ＆", 2, {c::kNg, v::kA}},
        {"ＧＡ＆", 3, {c::kNg, v::kA}},
        {"ＳＩ", 2, {c::kSh, v::kI}},
        {"ＳＹＡ", 3, {c::kSh, v::kA}},
        {"ＺＩ", 2, {c::kJ, v::kI}},
        {"ＴＹＵ％", 4, {c::kCh, v::kDevoicedU}},
        {"ＦＵ", 2, {c::kH, v::kU}},
        {"ＦＹＵ", 3, {c::kHy, v::kU}},
        {"ＦＡ", 2, {c::kF, v::kA}},
        {"ＶＡ", 2, {c::kB, v::kA}},
        {"Ｎ；", 2, {kNo, v::kN}},
        {"Ｎ", 1, {kNo, v::kN}},
        {"Ｑ", 1, {kNo, v::kQ}},
        {"Ｏ", 1, {kNo, v::kO}},
    };
    for (const Case& k : cases) {
        std::vector<uint16_t> codes = Codes(k.text);
        const MoraEntry* e = t.Match(codes);
        // Fatal, because the entry is dereferenced next.
        ASSERT_NE(e, nullptr) << k.text;
        EXPECT_EQ(e->length, k.length) << k.text;
        EXPECT_EQ(e->item, k.item) << k.text;
    }
    // A failed match is a null pointer, whether for a kanji, a letter that spells nothing alone or
    // no codes at all.
    EXPECT_EQ(t.Match(Codes("漢")), nullptr);
    EXPECT_EQ(t.Match(Codes("Ｘ")), nullptr);
    EXPECT_EQ(t.Match({}), nullptr);
}

// An accent phrase gives its morae and then one accent item, whose second value counts the morae
// before the accent mark: カ’タ gives 1, while ’カ and a phrase without a mark give 0. The first mark
// wins, as in カ’タ＊. The end item comes last with a pause value, which is 80 for a full stop unless
// ＠ replaces it, as ＠１２ does with 12.
TEST(ChunkParser, PhoneticStringsGiveTheirItems) {
    struct Case {
        std::string text;
        // A pause value counts only if a pause or the end follows it directly: カ＠５／／タ sets the
        // long pause to 5, but カ＠３タ。 drops the 3 and ends with 80. A geminate is kept inside a
        // phrase and dropped at its start, so ＫＡＫＫＡ has a kQ item and ＫＫＡ has none.
        Items items;
    } cases[] = {
        // Accent phrases, their marks and the chunk's end.
        {"カ’タ。", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 1}, {ic::kEndStop, 80}}},
        {"’カ。", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カ’タ＊。", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 1}, {ic::kEndStop, 80}}},
        {"カ　サ＊／ナ”ニ／／タ。",
         {{c::kK, v::kA},
          {ic::kAccentPlain, 0},
          {c::kS, v::kA},
          {ic::kAccentStar, 1},
          {ic::kShortPause, 0},
          {c::kN, v::kA},
          {c::kN, v::kI},
          {ic::kAccentQuote, 1},
          {ic::kLongPause, 10},
          {c::kT, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kEndStop, 80}}},
        {"＜カ’ナ。",
         {{c::kK, v::kA}, {c::kN, v::kA}, {ic::kAccentPlain + 1, 1}, {ic::kEndStop, 80}}},
        {"カ＜タ。",
         {{c::kK, v::kA},
          {ic::kAccentPlain, 0},
          {c::kT, v::kA},
          {ic::kAccentPlain + 1, 0},
          {ic::kEndStop, 80}}},
        {"カ＜。", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カ＿タ。",
         {{c::kK, v::kA},
          {ic::kAccentPlain, 0},
          {c::kT, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kEndStop, 80}}},
        {"カ？", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndQuestion, 80}}},
        {"カ・", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndDot, 10}}},
        {"カ：", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndDot, 10}}},
        {"カ．", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カ、", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndComma, 30}}},
        {"カタ", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndComma, 30}}},
        {"・", {{ic::kEndDot, 10}}},
        // Pause values.
        {"カ＠１２。", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 12}}},
        {"カ＠０、", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndComma, 0}}},
        {"カ＠５／／タ。",
         {{c::kK, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kLongPause, 5},
          {c::kT, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kEndStop, 80}}},
        {"カ＠タ。", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カ＠３タ。", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        // Geminates and long vowels at a phrase's start or after a geminate.
        {"ッテ。", {{c::kT, v::kE}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ーア。", {{kNo, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カー。", {{c::kK, v::kA}, {kNo, v::kLong}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"カッーテ。",
         {{c::kK, v::kA}, {kNo, v::kQ}, {c::kT, v::kE}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        // Nasal g and the devoicing fix.
        {"ガガ＆カ゜キ゜ャ。",
         {{c::kG, v::kA},
          {c::kNg, v::kA},
          {c::kNg, v::kA},
          {c::kNgy, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kEndStop, 80}}},
        {"キ％カ。",
         {{c::kK, v::kDevoicedI}, {c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"キ％ア。", {{c::kK, v::kI}, {kNo, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ス％ン。", {{c::kS, v::kU}, {kNo, v::kN}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"キ％ッカ。",
         {{c::kK, v::kDevoicedI},
          {kNo, v::kQ},
          {c::kK, v::kA},
          {ic::kAccentPlain, 0},
          {ic::kEndStop, 80}}},
        {"キ％。", {{c::kK, v::kDevoicedI}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        // Roman spellings.
        {"ＫＡＫＫＡ。",
         {{c::kK, v::kA}, {kNo, v::kQ}, {c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＫＫＡ。", {{c::kK, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＧＷＡ。", {{c::kG, v::kU}, {kNo, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＫＷＥ。", {{c::kK, v::kU}, {kNo, v::kE}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＹＥ。", {{kNo, v::kI}, {kNo, v::kE}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＳＨＩ％ＴＡ。",
         {{c::kSh, v::kDevoicedI}, {c::kT, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        // What no entry matches is passed over.
        {"カ漢タ。", {{c::kK, v::kA}, {c::kT, v::kA}, {ic::kAccentPlain, 0}, {ic::kEndStop, 80}}},
        {"ＸＸ。", {{ic::kEndStop, 80}}},
    };
    // The whole list is compared, so an extra or missing item fails as well as a wrong one.
    for (const Case& k : cases) EXPECT_EQ(Show(Parse(k.text)), Show(k.items)) << k.text;
}

TEST(ChunkParser, ALongSentenceIsSplitAtItsMarks) {
    std::string run;
    // 140 kana without a mark take 280 bytes, so the limit has to cut them: 128 codes in 256
    // bytes, then 12 codes and the full stop.
    for (int i = 0; i < 70; ++i) run += "カナ";
    // The text strings together chunks that end in different ways, with division marks after some
    // of them, and puts the unmarked run last.
    const std::string text =
        "キョーワ’　イ’イ　テ’ンキデス、＄Ｗサ’ンポニ　イキマ’ショー。＄Ｗ＄Ｓ" +
        std::string("ド’コエ　イキマスカ？モ’ー　スコシ・マ’ッテ：＠３．") + run + "。";
    struct Expected {
        std::string text;  // the bytes the chunk takes
        // The last item shows which mark closed the chunk and with what pause. The ： already ends
        // a chunk, so ＠３． stands alone in the next one and its 3 goes to the stop.
        Item end;
    } expected[] = {
        {"キョーワ’　イ’イ　テ’ンキデス、＄Ｗ", {ic::kEndComma, 30}},
        {"サ’ンポニ　イキマ’ショー。＄Ｗ＄Ｓ", {ic::kEndStop, 80}},
        {"ド’コエ　イキマスカ？", {ic::kEndQuestion, 80}},
        {"モ’ー　スコシ・", {ic::kEndDot, 10}},
        {"マ’ッテ：", {ic::kEndDot, 10}},
        {"＠３．", {ic::kEndStop, 3}},
        {run.substr(0, 256), {ic::kEndComma, 30}},  // 128 codes, then a closing "，"
        {run.substr(256) + "。", {ic::kEndStop, 80}},
    };
    size_t pos = 0;
    for (const Expected& e : expected) {
        Chunk chunk;
        // Fatal, since pos could not move on to the next expected chunk after a failed read.
        ASSERT_TRUE(ReadChunk(std::string_view(text).substr(pos), chunk));
        // The bytes taken include the division marks, but not the comma added where the limit cut
        // the run.
        EXPECT_EQ(text.substr(pos, chunk.consumed), e.text);
        EXPECT_LE(chunk.codes.size(), kChunkCodeRoom);
        Items items = ParseChunk(chunk.codes);
        EXPECT_EQ(Show({items.back()}), Show({e.end})) << e.text;
        pos += chunk.consumed;
    }
    // The last chunk ends on the last byte, so the rest is empty and must give no chunk.
    Chunk none;
    EXPECT_FALSE(ReadChunk(std::string_view(text).substr(pos), none));
}
