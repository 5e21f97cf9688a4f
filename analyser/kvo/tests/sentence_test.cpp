#include "sentence.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "chars.h"
#include "kvo_fixture.h"

namespace kelva::kvo {
namespace {

using pavo::testing::Sjis;
using testing::Analyse;
using testing::Folder;
using testing::SharedSession;

// A morph list made by hand: surface, part of speech and flags of each.
struct HandList {
    struct Item {
        std::vector<uint16_t> codes;
        vell_arc arc{};
        const vell_arc* arcs[1] = {};
        pavo::LatticeHit hit{};
        pavo::Morph morph{};
        pavo::pvl_morph_node node{};
    };
    std::deque<Item> items;
    void Add(const std::string& sjis, int pos, uint32_t flags = 0) {
        Item& it = items.emplace_back();
        for (size_t k = 0; k < sjis.size() / 2; ++k) it.codes.push_back(CodeAt(sjis.data(), k));
        it.arc.count = int16_t(it.codes.size());
        it.arc.codes = it.codes.data();
        it.arcs[0] = &it.arc;
        it.hit.arcs = it.arcs;
        it.hit.arc_count = 1;
        it.hit.code_count = uint16_t(it.codes.size());
        int start = 0;
        for (size_t k = 0; k + 1 < items.size(); ++k) start += int(items[k].codes.size());
        it.morph.x = start + 1;
        it.morph.y = int(it.codes.size()) - 1;
        it.morph.pos = pos;
        it.morph.flags = flags;
        it.morph.dict_id = 0;
        it.morph.hit = &it.hit;
        it.node = {nullptr, pavo::PVL_MAGIC, &it.morph};
        if (items.size() > 1) items[items.size() - 2].node.next = &it.node;
    }
    void Add(const char8_t* utf8, int pos, uint32_t flags = 0) { Add(Sjis(utf8), pos, flags); }
    pavo::pvl_morph_node* List() { return items.empty() ? nullptr : &items.front().node; }
};

// The bunsetsu of the work area as "text|text|...".
std::string Table(kvo_session s) {
    const SentenceWork& w = s->tparam->work;
    std::string out;
    for (int i = 0; i < w.bunsetsu_count; ++i) {
        const kvo_bunsetsu& b = w.bunsetsu[size_t(i)];
        if (i) out += "|";
        for (int k = 0; k < std::min<int>(b.length, 64); ++k) AppendCode(out, b.codes[k]);
    }
    return out;
}

std::string Repeat(const char8_t* utf8, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += Sjis(utf8);
    return out;
}

TEST(SentenceTest, BoundaryRules) {
    SharedSession shared;
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    // Part-of-speech codes: 57 noun (class 1), 109 verb stem (class 2),
    // 110 ending (class 3), 55 particle, 95 symbol (stands alone).
    struct Morph {
        const char8_t* text;
        int pos;
    };
    struct Case {
        const char* name;
        std::vector<Morph> morphs;
        const char8_t* table;
    } cases[] = {
        {"noun and particle", {{u8"学生", 57}, {u8"は", 55}}, u8"学生は"},
        {"after hiragana a kanji starts one", {{u8"学生", 57}, {u8"は", 55}, {u8"東京", 57}},
         u8"学生は|東京"},
        {"two nouns", {{u8"学生", 57}, {u8"生活", 57}}, u8"学生生活"},
        {"a symbol stands alone", {{u8"学生", 57}, {u8"、", 95}, {u8"東京", 57}},
         u8"学生|、|東京"},
        {"を and the morph after it", {{u8"学生", 57}, {u8"を", 55}, {u8"見", 128}, {u8"る", 129}},
         u8"学生を見る"},
        // A stem after an ending looks three morphs back, after a stem two.
        {"a stem after stem and two endings",
         {{u8"行", 118}, {u8"く", 119}, {u8"る", 129}, {u8"見", 128}}, u8"行くる|見"},
        {"a stem after a noun and an ending",
         {{u8"学生", 57}, {u8"く", 119}, {u8"る", 129}, {u8"見", 128}}, u8"学生くる見"},
        {"a stem after an ending and a stem", {{u8"く", 119}, {u8"行", 118}, {u8"見", 128}},
         u8"く行|見"},
        {"a stem after a noun", {{u8"学生", 57}, {u8"見", 128}}, u8"学生見"},
        {"eight katakana stand alone",
         {{u8"本", 55}, {u8"アイウエオカキク", 57}, {u8"本", 55}}, u8"本|アイウエオカキク|本"},
        {"seven do not", {{u8"本", 55}, {u8"アイウエオカキ", 57}, {u8"本", 55}},
         u8"本アイウエオカキ本"},
        {"four kanji stand alone", {{u8"本", 55}, {u8"東京学生", 57}, {u8"本", 55}},
         u8"本|東京学生|本"},
    };
    for (const Case& c : cases) {
        HandList list;
        for (const Morph& m : c.morphs) list.Add(m.text, m.pos);
        s->tparam->work.ClearCounts();
        ASSERT_EQ(DivideMorphs(s, list.List()), 0) << c.name;
        EXPECT_EQ(Table(s), Sjis(c.table)) << c.name;
    }

    // A morph of 65 characters starts a bunsetsu of its own.
    HandList wide;
    wide.Add(u8"学", 57);
    wide.Add(Repeat(u8"ア", 65), 57);
    ASSERT_EQ(DivideMorphs(s, wide.List()), 0);
    const SentenceWork& w = s->tparam->work;
    ASSERT_EQ(w.bunsetsu_count, 2);
    EXPECT_EQ(w.bunsetsu[1].start, 1);
    EXPECT_EQ(w.bunsetsu[1].morph_count, 1);
    // After 31 morphs a bunsetsu ends.
    HandList many;
    for (int k = 0; k < 32; ++k) many.Add(u8"学", 57);
    ASSERT_EQ(DivideMorphs(s, many.List()), 0);
    ASSERT_EQ(w.bunsetsu_count, 2);
    EXPECT_EQ(w.bunsetsu[0].morph_count, 31);
    EXPECT_EQ(w.bunsetsu[1].start, 31);
    EXPECT_EQ(w.bunsetsu[2].codes[0], 0);
    // The 63rd bunsetsu takes the rest; one more needed fails.
    HandList symbols;
    for (int k = 0; k < 70; ++k) symbols.Add(u8"、", 95);
    ASSERT_EQ(DivideMorphs(s, symbols.List()), 0);
    EXPECT_EQ(w.bunsetsu_count, 63);
    EXPECT_EQ(w.bunsetsu[62].morph_count, 8);
    for (int k = 0; k < 31; ++k) symbols.Add(u8"学", 57);
    EXPECT_EQ(DivideMorphs(s, symbols.List()), SENT_TOO_LONG);
    // More than 256 characters.
    HandList longText;
    for (int k = 0; k < 5; ++k) longText.Add(Repeat(u8"ア", 60), 57);
    EXPECT_EQ(DivideMorphs(s, longText.List()), SENT_TOO_LONG);

    // An erroneous word: one item of rule 4 at twice its position.
    HandList wrong;
    wrong.Add(u8"学生", 57);
    wrong.Add(u8"は", 55);
    wrong.Add(u8"間違", 57, 1);
    s->tparam->work.ClearCounts();
    ASSERT_EQ(DivideMorphs(s, wrong.List()), 0);
    ASSERT_EQ(w.item_count, 1);
    EXPECT_EQ(w.items[0].offset, 6);
    EXPECT_EQ(w.items[0].length, 4);
    EXPECT_EQ(w.items[0].rule, 4);
    EXPECT_EQ(std::string(w.items[0].text), Sjis(u8"間違"));
    EXPECT_EQ(w.bunsetsu[1].morphs[0].flags, 1);
}

TEST(SentenceTest, Differences) {
    struct Case {
        const char8_t *piece, *variant;
        int start, length;
        const char8_t* replacement;  // null: no arc
    } cases[] = {
        {u8"ひかり", u8"ひかる", 2, 1, u8"る"},
        {u8"ひか", u8"ひかり", 1, 1, u8"かり"},
        {u8"ひかり", u8"ひか", 1, 2, u8"か"},
        {u8"かり", u8"ひかり", 0, 1, u8"ひか"},
        {u8"寄付", u8"寄附", 1, 1, u8"附"},
        {u8"ヴァイオリン", u8"バイオリン", 0, 2, u8"バ"},
        {u8"あいい", u8"あい", 1, 2, u8"い"},  // the shared end never overlaps the start
        {u8"あかさ", u8"あきさ", 1, 1, u8"き"},
        {u8"ひかり", u8"ひかり", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        Difference d;
        const bool found = FindDifference(Sjis(c.piece), Sjis(c.variant), d);
        ASSERT_EQ(found, c.replacement != nullptr) << Sjis(c.variant);
        if (!found) continue;
        EXPECT_EQ(d.start, c.start) << Sjis(c.variant);
        EXPECT_EQ(d.length, c.length) << Sjis(c.variant);
        std::string r;
        for (uint16_t code : d.replacement) AppendCode(r, code);
        EXPECT_EQ(r, Sjis(c.replacement));
    }
    Difference d;
    EXPECT_FALSE(FindDifference(Sjis(u8"ひか"), Sjis(u8"ひか") + "x", d));  // odd length
    EXPECT_FALSE(FindDifference(Sjis(u8"ひか"), "ab", d));                 // not double-byte
}

TEST(SentenceTest, MergeOrder) {
    SharedSession shared;
    ASSERT_NE(shared.s, nullptr);
    SentenceWork& w = shared.s->tparam->work;
    // Offset and rule, each group in the order of the text.
    const std::pair<int, int> records[] = {{2, 4}, {0, 1}, {4, 4}, {4, 1}, {12, 4}, {8, 2}};
    for (size_t k = 0; k < std::size(records); ++k) {
        w.corrections[k] = kvo_correction_rec{};
        w.corrections[k].offset = records[k].first;
        w.corrections[k].rule = uint8_t(records[k].second);
    }
    kvo_correction_rec* list = nullptr;
    ASSERT_EQ(MergeAndLink(w, int(std::size(records)), &list), 0);
    std::vector<std::pair<int, int>> order;
    for (kvo_correction_rec* r = list; r; r = r->next) order.emplace_back(r->offset, r->rule);
    // Equal offsets: the other rule first.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                         {0, 1}, {2, 4}, {4, 1}, {4, 4}, {8, 2}, {12, 4}}));
    EXPECT_EQ(MergeAndLink(w, 0, &list), 0);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace kelva::kvo
