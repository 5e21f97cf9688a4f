// HConvConvert's plain path over the fake analyser: the 254-byte cut, the
// caller's offsets, the grade test, the adapter's categories and reading
// choices, and the bounds of the result area.
#include <cstring>

#include "engine.h"
#include "engine_fixture.h"

namespace kelva::hconv::test {
namespace {

using Conversion = EngineTest;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(Conversion, LongTextsAreCutAtACharacterBoundary) {
    Start();
    struct {
        std::string text;
        size_t cut;
    } cases[] = {
        {Repeat("あ", 150), 254},
        {"a" + Repeat("亜", 150), 253},  // 0x9F at byte 254 is a trail byte
        {"ab" + Repeat("亜", 150), 254},
        {Repeat("あ", 127), 254},
        {Repeat("a", 300), 254},  // 254 one-character words: the most records a text makes
    };
    for (const auto& c : cases) {
        std::string buffer = c.text + '\0';
        HConvPhrase* first = nullptr;
        ASSERT_EQ(HConvConvert(buffer.data(), 8, 0, &first), 1);
        EXPECT_EQ(std::strlen(buffer.c_str()), c.cut);
        const HConvPhrase* last = first;
        while (last->next) last = last->next;
        EXPECT_EQ(last->offset + last->length, c.cut);
    }
}

TEST_F(Conversion, RecordsCountTheCallersBytes) {
    fake_.AddWord("パソコン", 1, 1, 81, 57, {});
    fake_.AddWord("で", 33, 34, 0, 55, {});
    fake_.AddWord("漢字", 1, 1, 81, 57, Data({Entry(1, {"かんじ"})}));
    Start();
    std::string buffer = "ﾊﾟｿｺﾝで漢字";
    HConvPhrase* first = nullptr;
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 0, &first), 1);
    EXPECT_EQ(Describe(first), "ﾊﾟｿｺﾝで//0 漢字/かんじ/3");
    EXPECT_EQ(first->offset, 0u);
    EXPECT_EQ(first->length, 7u);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->offset, 7u);
    EXPECT_EQ(first->next->length, 4u);
    EXPECT_EQ(first->next->after9x, 1u) << "starts a word right after a particle";
    EXPECT_EQ(Convert("漢字\n一", 0), "漢字/かんじ/3") << "the line feed ends the text";
}

TEST_F(Conversion, ReadingsOnlyAboveTheReadersGrade) {
    fake_.AddWord("一", 10, 17, 'a', 72, Data({Entry(6, {"いち"})}));
    fake_.AddWord("二", 10, 17, 'a', 72, Data({Entry(6, {"に"})}));
    fake_.AddWord("亜", 1, 1, 81, 57, Data({Entry(1, {"あ"})}));
    fake_.AddWord("鬱", 1, 1, 81, 57, Data({Entry(1, {"うつ"})}));
    Start();
    struct {
        std::string text;
        int grade;
        std::string want;
    } cases[] = {
        {"一二", 1, "一//0 二//0"}, {"一二", 0, "一/１/1 二/２/1"}, {"亜", 6, "亜/あ/7"},
        {"亜", 7, "亜//0"},         {"鬱", 7, "鬱/うつ/10"},  // not in the filter
        {"鬱", 8, "鬱//0"},         {"かな", 0, "か//0 な//0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.text, c.grade), c.want) << c.text << " " << c.grade;
}

TEST_F(Conversion, RefusedTexts) {
    Start();
    EXPECT_EQ(Convert("a\xFF", 0), "failed 52");
    EXPECT_EQ(Convert("一\xFF", 0, 2), "failed 53") << "flag 2: a malformed marked text";
    std::string empty(1, '\0');
    HConvPhrase* first = nullptr;
    EXPECT_EQ(HConvConvert(empty.data(), 0, 0, &first), 0);
    EXPECT_EQ(HConvGetError(), 53u) << "an empty text keeps the last error";
}

std::string Categories(const std::string& text) {
    std::string buffer = text + '\0';
    HConvPhrase* first = nullptr;
    if (HConvConvert(buffer.data(), 0, 0, &first) != 1) return "failed";
    std::string out;
    char item[64];
    for (const HConvPhrase* r = first; r; r = r->next) {
        std::snprintf(item, sizeof item, "%s%s:%02X:%d,%d,%d", out.empty() ? "" : " ", r->surface,
                      r->category, r->codes[0], r->codes[1], r->codes[2]);
        out += item;
        for (unsigned i = 0; i < r->readingCount; ++i)
            out += std::string(i ? "," : "=") + r->readings[i];
    }
    return out;
}

TEST_F(Conversion, AdapterCategoriesAndReadingChoices) {
    fake_.AddWord("ＡＢＣ", 1, 1, 85, 222, {}, true);
    fake_.AddWord("ドンドン", 1, 1, 85, 222, {}, true);
    fake_.AddWord("某", 1, 1, 81, 222, {});
    fake_.AddWord("余り", 1, 1, 81, 57, Data({Entry(16, {"あまり"})}));
    fake_.AddWord("の", 33, 33, 0, 55, {});
    fake_.AddWord("間", 1, 1, 81, 57, Data({Entry(1, {"あいだ"}), Entry(1, {"ま"})}));
    fake_.AddWord("後", 1, 1, 81, 57, Data({Entry(1, {"あと"}), Entry(0xC2, {"ご"})}));
    fake_.AddWord("その", 1, 52, 81, 57, {});
    fake_.AddWord("て", 35, 39, 0, 55, {});
    Start();
    struct {
        std::string text, want;
    } cases[] = {
        {"ＡＢＣ", "ＡＢＣ:0C:43,43,0"},
        {"ドンドン", "ドンドン:10:12,19,99"},
        {"某", "某:01:1,1,81"},                       // no application data, code 222
        {"余りの", "余りの:5D:1,1,85"},               // the fixed entry (no reading item)
        {"余り", "余り:10:1,1,81=あまり"},            // no context: its own entry
        {"間", "間:01:1,1,81=あいだ"},                // two ordinary readings: the first
        {"後", "後:01:1,1,81=あと"},                  // the context reading without its context
        {"その後", "その後:01:1,52,81=そのご"},       // after a word that asks for it
        {"て後", "て後:90:35,39,0=てご"},             // after a conjunctive particle
        {"の後", "の:90:33,33,0 後:01:1,1,81=あと"},  // but not after another particle
    };
    for (const auto& c : cases) EXPECT_EQ(Categories(c.text), c.want) << c.text;
}

TEST_F(Conversion, FullPoolDropsExtraCandidatesAndKeepsTheFirst) {
    // Words of a kanji and a suffix with six readings of ten kana each: 32
    // candidates of 41 bytes a word, four times what the pool holds for
    // 63 words.
    auto readings = [](const char* first) {
        std::vector<std::string> out;
        for (const char* last : {"い", "う", "え", "お", "か", "き"})
            out.push_back(first + Repeat("あ", 8) + last);
        return out;
    };
    fake_.AddWord("亜", 1, 1, 81, 57, Data({Entry(1, readings("こ"))}));
    fake_.AddWord("唖", 81, 1, 0, 81, Data({Entry(0x82, readings("そ"))}));
    Start();
    std::string buffer = Repeat("亜唖", 63) + '\0';
    HConvPhrase* first = nullptr;
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 0, &first), 1);
    const std::string firstReading = readings("こ")[0] + readings("そ")[0];
    size_t records = 0, full = 0, cut = 0;
    for (const HConvPhrase* r = first; r; r = r->next) {
        ++records;
        ASSERT_GE(r->readingCount, 1u) << "record " << records;
        EXPECT_EQ(r->readings[0], firstReading);
        if (r->readingCount == 32)
            ++full;
        else
            ++cut;
    }
    EXPECT_EQ(records, 63u);
    EXPECT_GT(full, 0u);
    EXPECT_GT(cut, 0u);
}

TEST(PhraseWalk, JoinsAndEndsByCategoryCodesAndOptions) {
    struct Rec {
        uint8_t category, c0, c1, c2;
        unsigned readings;
    };
    auto rec = [](uint8_t category, uint8_t c0, uint8_t c1, uint8_t c2, unsigned readings) {
        return Rec{category, c0, c1, c2, readings};
    };
    // Records with room for their fixed fields and one reading pointer.
    alignas(HConvPhrase) unsigned char storage[2][sizeof(HConvPhrase) + sizeof(char*)];
    auto make = [&](int i, const Rec& r) {
        std::memset(storage[i], 0, sizeof storage[i]);
        auto* p = reinterpret_cast<HConvPhrase*>(storage[i]);
        p->category = r.category;
        p->codes[0] = r.c0;
        p->codes[1] = r.c1;
        p->codes[2] = r.c2;
        p->readingCount = r.readings;
        return p;
    };
    const uint8_t defaults[33] = {1, 2, 1, 3, 1, 1};
    uint8_t ownPhrase[33] = {1, 2, 1, 3, 1, 1, 0, 1};
    uint8_t split[33] = {1, 2, 1, 2, 2, 2};
    struct {
        Rec a, b;
        const uint8_t* options;
        bool joined;
    } cases[] = {
        {rec(1, 0xFF, 0xFF, 0xFF, 0), rec(1, 0xFF, 0xFF, 0xFF, 0), defaults, true},
        {rec(1, 0xFF, 0xFF, 0xFF, 0), rec(1, 1, 1, 1, 0), defaults, false},
        {rec(6, 10, 17, 'a', 1), rec(0x84, 88, 1, 81, 1), defaults, true},  // number and counter
        {rec(0x81, 1, 1, 1, 1), rec(1, 1, 1, 1, 1), defaults, true},
        {rec(0x81, 1, 1, 1, 1), rec(1, 1, 1, 1, 1), split, false},
        {rec(12, 1, 1, 1, 0), rec('>', 1, 1, 1, 0), defaults, true},
        {rec(1, 1, 1, 1, 1), rec(0x82, 1, 1, 1, 1), defaults, true},
        {rec(1, 1, 1, 1, 1), rec(0x82, 1, 1, 1, 1), split, false},
        {rec(1, 1, 1, 1, 1), rec(2, 1, 1, 1, 1), defaults, true},  // two non-plain words
        {rec(1, 1, 1, 1, 1), rec(2, 1, 1, 1, 1), split, false},
        {rec(12, 1, 1, 1, 1), rec(0x88, 1, 1, 1, 1), defaults, false},
        {rec(16, 1, 1, 1, 1), rec(0x88, 1, 1, 1, 1), defaults, true},
        // Endings, auxiliaries and particles join the word before them.
        {rec(1, 15, 63, 65, 1), rec(0x88, 65, 63, 76, 0), defaults, true},        // 歩|い
        {rec(1, 1, 1, 81, 1), rec(0xC1, 60, 48, 0, 0), defaults, true},           // 天気|です
        {rec(0x88, 65, 63, 76, 0), rec(0x90, 35, 39, 0, 0), defaults, true},      // い|て
        {rec(1, 1, 1, 81, 1), rec(0x90, 36, 44, 0, 0), defaults, true},           // 本|を
        {rec(0x5F, 14, 21, 101, 1), rec(0x9A, 101, 63, 127, 0), defaults, true},  // 長|すぎ
        // A whole verb form, and an ending after a particle (する has no
        // stem), start a phrase; so does a particle after a symbol.
        {rec(0x90, 33, 34, 0, 0), rec(0x88, 15, 62, 138, 0), defaults, false},  // が|でき
        {rec(0x88, 73, 63, 76, 0), rec(0x88, 16, 62, 138, 0), defaults, false},
        {rec(0x90, 36, 44, 0, 0), rec(0x88, 83, 63, 58, 0), defaults, false},  // を|し
        {rec('?', 31, 31, 0, 0), rec(0x90, 33, 34, 0, 0), defaults, false},    // 」|と
        {rec('?', 31, 31, 0, 0), rec(0xC1, 60, 48, 0, 0), defaults, false},
        {rec(1, 1, 1, 1, 0), rec(1, 1, 1, 1, 0), ownPhrase, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        HConvPhrase* a = make(0, cases[i].a);
        HConvPhrase* b = make(1, cases[i].b);
        a->next = b;
        EXPECT_EQ(PhraseWalk(a, cases[i].options), cases[i].joined ? nullptr : b) << i;
    }
}

}  // namespace
}  // namespace kelva::hconv::test
