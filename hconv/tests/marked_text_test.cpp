// The marked-text path over the fake analyser: the format's valid and
// malformed forms, the three modes, fixed segments inside and across
// words, annotation readings by grade, trimming, offsets in both texts
// and the cut of long texts.
#include "marked_text.h"

#include <cstring>

#include "engine.h"
#include "engine_fixture.h"

namespace kelva::hconv::test {
namespace {

using Marked = EngineTest;

// Records as "surface/readings/grade/state".
std::string Records(const HConvPhrase* r) {
    std::string out;
    for (; r; r = r->next) {
        if (!out.empty()) out += " ";
        out += std::string(r->surface) + "/";
        for (unsigned i = 0; i < r->readingCount; ++i)
            out += (i ? "," : "") + std::string(r->readings[i]);
        out += "/" + std::to_string(r->grade) + "/" + std::to_string(r->readingState);
    }
    return out;
}

std::string ConvertMarked(const std::string& marked, int grade, int flags) {
    HConvPhrase* first = nullptr;
    if (HConvConvertEx(marked.c_str(), grade, flags, &first) != 1)
        return "failed " + std::to_string(HConvGetError());
    return first ? Records(first) : "none";
}

// A fixed segment with annotations {level, reading}.
std::string Fixed(const std::string& base,
                  const std::vector<std::pair<int, std::string>>& annotations) {
    std::string out = "\xFF\x01" + base;
    for (const auto& [level, reading] : annotations)
        out += std::string("\xFF") + char(0xE0 + level) + reading;
    return out + "\xFF\x03";
}

class MarkedWords : public Marked {
  protected:
    void SetUp() override {
        Marked::SetUp();
        fake_.AddWord("漢字", 1, 1, 81, 57, Data({Entry(1, {"かんじ"})}));
        fake_.AddWord("で", 33, 34, 0, 55, {});
        fake_.AddWord("一つ", 1, 1, 81, 57, Data({Entry(1, {"ひとつ"})}));
        fake_.AddWord("ある", 1, 1, 81, 57, {});
        fake_.AddWord("お知らせ", 1, 1, 81, 57, Data({Entry(1, {"おしらせ"})}));
        Start();
    }
};

TEST(MarkedTextParser, ValidAndMalformedTexts) {
    struct {
        std::string marked;
        bool valid;
        std::string plain;
        size_t runs;
    } cases[] = {
        {"abc", true, "abc", 1},
        {"a" + Fixed("漢", {{2, "かん"}, {5, "カン"}}) + "b", true, "a漢b", 3},
        {Fixed("漢", {}), true, "漢", 1},
        {"\xFF\x01\xFF\x03"
         "ab",
         true, "ab", 1},               // an empty base is skipped
        {"a\xFF", false, "", 0},       // 0xFF before the end
        {"\xFF\x01漢", false, "", 0},  // no close
        {"\xFF\x01漢\xFF", false, "", 0},
        {"\xFF\x01漢\xFF\x05x\xFF\x03", false, "", 0},  // neither 3 nor E1..EA
        {"\xFF\x01漢\xFF\xE1かん", false, "", 0},       // annotation runs into the end
        {"\xFF\x01漢\xFF\xEBかん\xFF\x03", false, "", 0},
    };
    for (const auto& c : cases) {
        MarkedText t;
        ASSERT_EQ(ParseMarkedText(c.marked, t), c.valid) << c.marked;
        if (!c.valid) continue;
        EXPECT_EQ(t.plain, c.plain);
        EXPECT_EQ(t.runs.size(), c.runs) << c.marked;
    }
    MarkedText t;
    ASSERT_TRUE(ParseMarkedText("ab" + Fixed("漢", {{2, "かん"}}) + "c", t));
    EXPECT_EQ(t.MarkedPosition(0), 0u);
    EXPECT_EQ(t.MarkedPosition(2), 4u) << "the base text after its opener";
    EXPECT_EQ(t.MarkedPosition(4), 4u + 2 + 2 + 4 + 2);
}

TEST_F(MarkedWords, ModesChooseTheRecords) {
    const std::string text = "漢字で一つある";
    struct {
        int flags;
        std::string want;
    } cases[] = {
        {2, "漢字/かんじ/3/0 一/ひと/1/0"},    // trimmed; words without readings left out
        {130, "漢字/かんじ/3/0 一/ひと/1/0"},  // ある follows 一つ, not a particle
        {3, "漢字/かんじ/3/0 で//0/0 一つ/ひとつ/1/0 ある//0/0"},  // every word, untrimmed
        {66, "漢字/かんじ/3/0 で//0/0 一つ/ひとつ/1/0 ある//0/0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertMarked(text, 0, c.flags), c.want) << c.flags;
    EXPECT_EQ(ConvertMarked("漢字である", 0, 130), "漢字/かんじ/3/0 ある//0/0")
        << "mode 0 keeps a word after a particle";
    EXPECT_EQ(ConvertMarked("漢字である", 0, 2), "漢字/かんじ/3/0");
    EXPECT_EQ(ConvertMarked("あるで", 0, 2), "none");
}

TEST_F(MarkedWords, FixedSegmentsKeepTheirReadingsAboveTheGrade) {
    const std::string segment = Fixed("漢字", {{2, "かんじ"}, {5, "カンジ"}});
    EXPECT_EQ(ConvertMarked(segment, 3, 2), "漢字/カンジ/0/0");
    EXPECT_EQ(ConvertMarked(segment, 1, 2), "漢字/かんじ,カンジ/0/0");
    EXPECT_EQ(ConvertMarked(segment, 5, 2), "漢字//0/2");
    EXPECT_EQ(ConvertMarked(segment, 5 | 0x10, 2), "漢字//0/2") << "bit 0x10 is ignored";
    // Inside a word: the word splits into a plain piece and the segment.
    EXPECT_EQ(ConvertMarked("漢" + Fixed("字", {{3, "じ"}}), 0, 2), "漢//0/2 字/じ/0/0");
    // Across two words: one record; the second word makes none.
    EXPECT_EQ(ConvertMarked(Fixed("漢字で", {{9, "x"}}) + "一つ", 0, 2),
              "漢字で/x/0/0 一/ひと/1/0");
    EXPECT_EQ(ConvertMarked("で" + Fixed("漢", {}) + "字", 0, 2), "漢//0/2 字//0/2");
}

TEST_F(MarkedWords, OffsetsInThePlainAndTheMarkedText) {
    const std::string marked = "で" + Fixed("漢字", {{9, "かんじ"}}) + "一つ";
    HConvPhrase* first = nullptr;
    ASSERT_EQ(HConvConvertEx(marked.c_str(), 0, 2, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->offset, 2u);
    EXPECT_EQ(first->sourceOffset, 4u);
    ASSERT_NE(first->next, nullptr);
    const HConvPhrase* one = first->next;
    EXPECT_STREQ(one->surface, "一");
    EXPECT_EQ(one->offset, 6u);
    EXPECT_EQ(one->sourceOffset, marked.size() - 4);
    EXPECT_EQ(one->unitOffset, 6u);

    // A word cut to its kanji keeps its whole word's start as unit offset.
    ASSERT_EQ(HConvConvertEx("でお知らせ", 0, 2, &first), 1);
    const HConvPhrase* cut = first;
    while (cut && std::strcmp(cut->surface, "知") != 0) cut = cut->next;
    ASSERT_NE(cut, nullptr) << Records(first);
    EXPECT_EQ(cut->offset, 4u);
    EXPECT_EQ(cut->unitOffset, 2u);
    EXPECT_EQ(cut->unitSourceOffset, 2u);
}

TEST_F(MarkedWords, RefusedAndCutTexts) {
    EXPECT_EQ(ConvertMarked("漢字", 0, 0), "failed 4");
    EXPECT_EQ(ConvertMarked("漢字\xFF\x01一", 0, 2), "failed 53");
    EXPECT_EQ(ConvertMarked("漢字\xFF", 0, 2), "failed 53");
    std::string buffer = "漢字" + Fixed("一", {{9, "いち"}});
    HConvPhrase* first = nullptr;
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 2, &first), 1) << "flag 2 of HConvConvert";
    // 漢字一 is one word of kanji: the segment splits it.
    EXPECT_EQ(Records(first), "漢字//0/2 一/いち/0/0");

    // A text far over what one analysis takes is cut at a character
    // boundary, never overrun.
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "漢字" + Fixed("一つ", {{9, "ひとつ"}});
    ASSERT_EQ(HConvConvertEx(longText.c_str(), 0, 2, &first), 1);
    size_t end = 0;
    for (const HConvPhrase* r = first; r; r = r->next) end = r->offset + r->length;
    EXPECT_LE(end, 510u);
    EXPECT_GE(end, 500u);
}

// Texts of random pieces, valid or not: every call gives a chain whose
// records lie inside the plain text and the marked text, or error 53.
TEST_F(MarkedWords, RandomTextsNeverBreakTheChain) {
    const std::vector<std::string> pieces = {"\xFF",
                                             "\x01",
                                             "\x03",
                                             "\xE1",
                                             "\xEA",
                                             "\xEB",
                                             "漢字",
                                             "で",
                                             "一つ",
                                             "ある",
                                             "ｱ",
                                             "a",
                                             Fixed("漢", {{4, "かん"}}),
                                             Fixed("字で", {})};
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int converted = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string marked;
        for (uint32_t n = next() % 12; n > 0; --n) marked += pieces[next() % pieces.size()];
        MarkedText parsed;
        const bool valid = ParseMarkedText(marked, parsed);
        HConvPhrase* first = nullptr;
        const int flags = (i % 3 == 0) ? 3 : (i % 3 == 1) ? 130 : 2;
        const int r = HConvConvertEx(marked.c_str(), int(next() % 9), flags, &first);
        if (!valid) {
            ASSERT_EQ(r, 0) << i;
            EXPECT_EQ(HConvGetError(), 53u) << i;
            ++refused;
            continue;
        }
        if (r == 0) {
            EXPECT_EQ(first, nullptr);
            continue;  // nothing to analyse
        }
        ++converted;
        for (const HConvPhrase* p = first; p; p = p->next) {
            ASSERT_LE(p->offset + p->length, parsed.plain.size()) << i;
            ASSERT_LT(p->sourceOffset, marked.size())
                << i << " " << ::testing::PrintToString(marked) << " " << Records(first);
            ASSERT_EQ(std::strlen(p->surface), p->length) << i;
            ASSERT_GT(p->length, 0u) << i << " " << ::testing::PrintToString(marked);
        }
    }
    EXPECT_GT(converted, 500);
    EXPECT_GT(refused, 500);
}

TEST_F(Marked, WordAttributeRecordsOfUserWords) {
    Bytes entry = Entry(1, {"なまえ"});
    entry.insert(entry.end(), {0x6E, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    entry[0] = uint8_t(0x80 | (entry.size() - 1));
    fake_.AddWord("名前", 1, 1, 81, 57, entry);
    fake_.AddWord("で", 33, 34, 0, 55, {});
    Start();
    HConvPhrase* first = nullptr;
    // Grade 8: no reading needed; mode 0 keeps the word for its record.
    ASSERT_EQ(HConvConvertEx("で名前", 8, 130, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->surface, "名前");
    ASSERT_NE(first->attribute, nullptr);
    const auto* a = static_cast<const uint8_t*>(first->attribute);
    EXPECT_EQ(Bytes(a, a + 11), (Bytes{0x6E, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    std::string buffer = "で名前";
    ASSERT_EQ(HConvConvert(buffer.data(), 8, 130, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attribute, nullptr) << "HConvConvert leaves attributes out";
}

TEST_F(Marked, FullPoolDropsExtraCandidatesAndKeepsTheFirst) {
    // 63 words of 32 candidates of 41 bytes: four times what the pool holds.
    auto readings = [](const char* first) {
        std::vector<std::string> out;
        for (const char* last : {"い", "う", "え", "お", "か", "き"})
            out.push_back(std::string(first) + "ああああああああ" + last);
        return out;
    };
    fake_.AddWord("亜", 1, 1, 81, 57, Data({Entry(1, readings("こ"))}));
    fake_.AddWord("唖", 81, 1, 0, 81, Data({Entry(0x82, readings("そ"))}));
    Start();
    std::string text;
    for (int i = 0; i < 63; ++i) text += "亜唖";
    HConvPhrase* first = nullptr;
    ASSERT_EQ(HConvConvertEx(text.c_str(), 0, 2, &first), 1);
    size_t records = 0, full = 0;
    for (const HConvPhrase* r = first; r; r = r->next) {
        ++records;
        ASSERT_GE(r->readingCount, 1u) << "record " << records;
        EXPECT_EQ(r->readings[0], readings("こ")[0] + readings("そ")[0]);
        if (r->readingCount == 32) ++full;
    }
    EXPECT_EQ(records, 63u);
    EXPECT_GT(full, 0u);
}

}  // namespace
}  // namespace kelva::hconv::test
