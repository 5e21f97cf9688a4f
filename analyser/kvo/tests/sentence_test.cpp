/*
 * Tests the layer that groups morphs into bunsetsu, expands a bunsetsu into a lattice of candidate
 * spellings and reports differences as correction records. The first tests call the internal steps
 * directly, with morph lists and records made by hand; the later ones go mostly through the
 * exports, on a dictionary extended with homonyms and an erroneous word. Divisions and merges
 * leave their results in the work area of the session's parameter block, which the next call uses
 * again, so a test reads them before going on. Helpers turn the results into strings for
 * comparison.
 */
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
    // Holds everything its node points at: the codes, the arc, the one-element arc array, the hit
    // and the morph. The pointers lead to the item's own members, so a filled item must not be
    // copied or moved.
    struct Item {
        std::vector<uint16_t> codes;
        vell_arc arc{};
        const vell_arc* arcs[1] = {};
        pavo::LatticeHit hit{};
        pavo::Morph morph{};
        pavo::pvl_morph_node node{};
    };
    // A deque leaves its elements in place when one is added at the end. A vector would move them
    // as it grew, and the pointers inside and between the items would dangle.
    std::deque<Item> items;
    void Add(const std::string& sjis, int pos, uint32_t flags = 0) {
        Item& it = items.emplace_back();
        // Two bytes make one code, so the text must be wholly double-byte; a single odd byte at
        // the end would be dropped by the division.
        for (size_t k = 0; k < sjis.size() / 2; ++k) it.codes.push_back(CodeAt(sjis.data(), k));
        it.arc.count = int16_t(it.codes.size());
        // Taken after the codes are complete, because adding another could move the vector's
        // storage.
        it.arc.codes = it.codes.data();
        it.arcs[0] = &it.arc;
        it.hit.arcs = it.arcs;
        it.hit.arc_count = 1;
        it.hit.code_count = uint16_t(it.codes.size());
        int start = 0;
        for (size_t k = 0; k + 1 < items.size(); ++k) start += int(items[k].codes.size());
        // x is the number of characters before the morph plus one, and y its length less one. For
        // 学生 then は, 学生 gets x 1 and y 1, and は gets x 3 and y 0.
        it.morph.x = start + 1;
        it.morph.y = int(it.codes.size()) - 1;
        it.morph.pos = pos;
        it.morph.flags = flags;
        it.morph.dict_id = 0;
        it.morph.hit = &it.hit;
        it.node = {nullptr, pavo::PVL_MAGIC, &it.morph};
        // The new node ends the list until another item is added; the first one has no predecessor
        // to link from.
        if (items.size() > 1) items[items.size() - 2].node.next = &it.node;
    }
    void Add(const char8_t* utf8, int pos, uint32_t flags = 0) { Add(Sjis(utf8), pos, flags); }
    // The nodes belong to this object, which therefore has to outlive the calls that walk the
    // list.
    pavo::pvl_morph_node* List() { return items.empty() ? nullptr : &items.front().node; }
};

// The bunsetsu of the work area as "text|text|...".
std::string Table(kvo_session s) {
    // Reads what the last division left in the session, so it has to run before the next one.
    const SentenceWork& w = s->tparam->work;
    std::string out;
    for (int i = 0; i < w.bunsetsu_count; ++i) {
        const kvo_bunsetsu& b = w.bunsetsu[size_t(i)];
        if (i) out += "|";
        // Reads no more than 64 codes of a record, whatever length the record states.
        for (int k = 0; k < std::min<int>(b.length, 64); ++k) AppendCode(out, b.codes[k]);
    }
    return out;
}

std::string Repeat(const char8_t* utf8, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += Sjis(utf8);
    return out;
}

// The lists are made by hand so that the rules are tried on exact part-of-speech codes, whatever
// the dictionary would have chosen. The session is needed for its parameter block.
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
    // The lookback in numbers: in 118, 119, 129, 128 the morph before the last is an ending, so
    // the third one back counts; it is the stem 行, and 見 starts a bunsetsu. With the noun 学生 in
    // that place 見 stays joined. The katakana pair brackets a limit: eight characters split off,
    // seven do not.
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
        // The cases share one work area, so the counts of the case before are cleared first.
        s->tparam->work.ClearCounts();
        ASSERT_EQ(DivideMorphs(s, list.List()), 0) << c.name;
        EXPECT_EQ(Table(s), Sjis(c.table)) << c.name;
    }

    // A morph of 65 characters starts a bunsetsu of its own.
    HandList wide;
    // Two nouns would join by the class rules, as 学生生活 does above, so a split here can come only
    // from the length of the second.
    wide.Add(u8"学", 57);
    wide.Add(Repeat(u8"ア", 65), 57);
    ASSERT_EQ(DivideMorphs(s, wide.List()), 0);
    const SentenceWork& w = s->tparam->work;
    ASSERT_EQ(w.bunsetsu_count, 2);
    EXPECT_EQ(w.bunsetsu[1].start, 1);
    EXPECT_EQ(w.bunsetsu[1].morph_count, 1);
    // After 31 morphs a bunsetsu ends.
    HandList many;
    // The same nouns would all join by class; 32 of them are one more than a bunsetsu takes.
    for (int k = 0; k < 32; ++k) many.Add(u8"学", 57);
    ASSERT_EQ(DivideMorphs(s, many.List()), 0);
    ASSERT_EQ(w.bunsetsu_count, 2);
    EXPECT_EQ(w.bunsetsu[0].morph_count, 31);
    // The morphs are one character long, so 31 is the start in characters and in morphs alike.
    EXPECT_EQ(w.bunsetsu[1].start, 31);
    // Record 2 held text in earlier cases. The zero shows that the division closes its table
    // behind the last record in use.
    EXPECT_EQ(w.bunsetsu[2].codes[0], 0);
    // The 63rd bunsetsu takes the rest; one more needed fails.
    HandList symbols;
    // Each symbol asks for a bunsetsu of its own. The first 62 get one and the last takes the
    // remaining 8, since 62 + 8 = 70.
    for (int k = 0; k < 70; ++k) symbols.Add(u8"、", 95);
    ASSERT_EQ(DivideMorphs(s, symbols.List()), 0);
    EXPECT_EQ(w.bunsetsu_count, 63);
    EXPECT_EQ(w.bunsetsu[62].morph_count, 8);
    // Added to the same list, these would bring the last bunsetsu to 8 + 31 = 39 morphs, over its
    // 31, with no further record to go on to.
    for (int k = 0; k < 31; ++k) symbols.Add(u8"学", 57);
    EXPECT_EQ(DivideMorphs(s, symbols.List()), SENT_TOO_LONG);
    // More than 256 characters.
    HandList longText;
    // 5 times 60 is 300 characters, while each morph stays below the 65 that were tried above, so
    // the total length is what fails.
    for (int k = 0; k < 5; ++k) longText.Add(Repeat(u8"ア", 60), 57);
    EXPECT_EQ(DivideMorphs(s, longText.List()), SENT_TOO_LONG);

    // An erroneous word: one item of rule 4 at twice its position.
    HandList wrong;
    wrong.Add(u8"学生", 57);
    wrong.Add(u8"は", 55);
    wrong.Add(u8"間違", 57, 1);
    // item_count is read below, so it has to start from zero after the earlier divisions.
    s->tparam->work.ClearCounts();
    ASSERT_EQ(DivideMorphs(s, wrong.List()), 0);
    ASSERT_EQ(w.item_count, 1);
    // Offset and length are in bytes: 学生は is three double-byte characters, which gives 6, and 間違
    // is two, which gives 4.
    EXPECT_EQ(w.items[0].offset, 6);
    EXPECT_EQ(w.items[0].length, 4);
    EXPECT_EQ(w.items[0].rule, 4);
    EXPECT_EQ(std::string(w.items[0].text), Sjis(u8"間違"));
    // A kanji after hiragana starts a bunsetsu, so 間違 is the first morph of the second one, and
    // its flag has to reach the table.
    EXPECT_EQ(w.bunsetsu[1].morphs[0].flags, 1);
}

// Start and length count characters of the piece, and the replacement is what the variant has
// there. Where one side would be empty, a neighbour is taken in: ひか to ひかり shares ひか and only adds
// り, so か at 1 becomes かり. With nothing in front, as in かり to ひかり, the character behind is taken:
// か at 0 becomes ひか.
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
        // Beyond this line a difference that was found is known to have a replacement to compare
        // with.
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

// Rule 4 stands at offsets 2, 4 and 12 and the other rules at 0, 4 and 8. Each group is already
// sorted, so the merge has only to interleave the two and link the records.
TEST(SentenceTest, MergeOrder) {
    SharedSession shared;
    ASSERT_NE(shared.s, nullptr);
    SentenceWork& w = shared.s->tparam->work;
    // Offset and rule, each group in the order of the text.
    const std::pair<int, int> records[] = {{2, 4}, {0, 1}, {4, 4}, {4, 1}, {12, 4}, {8, 2}};
    for (size_t k = 0; k < std::size(records); ++k) {
        // Resets the whole slot, so that no link or text from an earlier use stays in it.
        w.corrections[k] = kvo_correction_rec{};
        w.corrections[k].offset = records[k].first;
        w.corrections[k].rule = uint8_t(records[k].second);
    }
    kvo_correction_rec* list = nullptr;
    ASSERT_EQ(MergeAndLink(w, int(std::size(records)), &list), 0);
    std::vector<std::pair<int, int>> order;
    // Follows the links rather than the array, whose order need not be that of the text.
    for (kvo_correction_rec* r = list; r; r = r->next) order.emplace_back(r->offset, r->rule);
    // Equal offsets: the other rule first.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                         {0, 1}, {2, 4}, {4, 1}, {4, 4}, {8, 2}, {12, 4}}));
    // list still holds the head of the merge above, so the null below must have been written by
    // this call.
    EXPECT_EQ(MergeAndLink(w, 0, &list), 0);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace kelva::kvo

namespace kelva::kvo {
namespace {

using pavo::testing::Sjis;
using testing::Analyse;
using testing::SharedSession;

// The sample files with homonym-flagged words (機 with 84 one-character
// homonyms, 会 with two) and an erroneous word.
pavo::testing::KernelFiles ProofFiles() {
    pavo::testing::KernelFiles f = pavo::testing::SampleKernelFiles();
    std::vector<std::string> many;
    // The second byte runs from 0xA0 to 0xF3, which gives 84 different two-byte codes.
    for (int k = 0; k < 84; ++k) many.push_back(std::string{char(0x88), char(0xA0 + k)});
    // The sixth value is the entry's flags, 2 for homonyms and 1 for an erroneous word, and the
    // last is the homonym list.
    f.words.push_back({Sjis(u8"機"), 1, 1, 81, 57, 2, "", many});
    f.words.push_back({Sjis(u8"会"), 1, 1, 81, 57, 2, "", {Sjis(u8"回"), Sjis(u8"界")}});
    f.words.push_back({Sjis(u8"間違"), 1, 1, 81, 57, 1, "", {}});
    return f;
}

// The arcs of a lattice as "kind from-to text cost".
std::vector<std::string> Arcs(const kvo_lattice& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.count; ++i) {
        const kvo_lattice_arc& a = l.arcs[i];
        std::string text;
        // A zero code ends the text early. The closing arc starts with one, which is why it
        // appears as two spaces in the expected strings.
        for (int k = 0; k < a.count && a.codes[k]; ++k) AppendCode(text, a.codes[k]);
        out.push_back(std::to_string(a.kind) + " " + std::to_string(a.from) + "-" +
                      std::to_string(a.to) + " " + text + " " + std::to_string(a.cost));
    }
    return out;
}

// The callers read the list after the local buffer is gone, so they rely on it not pointing into
// the text.
kvo_morph AnalyseList(kvo_session s, const char8_t* text) {
    std::string buffer = Sjis(text);
    kvo_morph list = nullptr;
    EXPECT_EQ(kvo_analyze_string(s, buffer.data(), 1024, &list), 0);
    return list;
}

TEST(SentenceTest, CandidateLattices) {
    SharedSession shared(ProofFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    auto set = std::make_unique<kvo_bunsetsu_set>();
    auto lattice = std::make_unique<kvo_lattice>();

    // An unknown word: its kanji get their variants (付 and 附 cost 3).
    ASSERT_EQ(kvo_get_bunsetsu(s, AnalyseList(s, u8"寄付"), set.get()), 0);
    ASSERT_EQ(set->count, 1);
    ASSERT_EQ(kvo_make_lattice_from_bunsetsu(s, &set->records[0], lattice.get()), 0);
    // The characters as written remain as arcs of kind 0 at no cost, so the original can still be
    // read; the variant lies beside 付 on the span 1-2. The last arc, 2-3, carries no text.
    EXPECT_EQ(Arcs(*lattice), (std::vector<std::string>{
                                  "0 0-1 " + Sjis(u8"寄") + " 0", "0 1-2 " + Sjis(u8"付") + " 0",
                                  "34 1-2 " + Sjis(u8"附") + " 3", "0 2-3  0"}));
    kvo_morph morphs = nullptr;
    ASSERT_EQ(kvo_analyze_lattice(s, lattice.get(), &morphs), 0);
    ASSERT_NE(morphs, nullptr);
    // Homonyms of a flagged morph, over its span, at the homonym cost.
    ASSERT_EQ(kvo_get_bunsetsu(s, AnalyseList(s, u8"学会"), set.get()), 0);
    ASSERT_EQ(set->count, 1);
    EXPECT_EQ(set->records[0].morph_count, 2);
    EXPECT_EQ(set->records[0].morphs[1].flags, 2);
    ASSERT_EQ(kvo_make_lattice_from_bunsetsu(s, &set->records[0], lattice.get()), 0);
    // The same lattice object is filled again, so comparing the whole list also shows that no arc
    // of 寄付 is left.
    EXPECT_EQ(Arcs(*lattice), (std::vector<std::string>{
                                  "0 0-1 " + Sjis(u8"学") + " 0", "0 1-2 " + Sjis(u8"会") + " 0",
                                  "1 1-2 " + Sjis(u8"回") + " 10", "1 1-2 " + Sjis(u8"界") + " 10",
                                  "0 2-3  0"}));
    // A single homonym morph is not expanded.
    ASSERT_EQ(kvo_get_bunsetsu(s, AnalyseList(s, u8"会"), set.get()), 0);
    EXPECT_EQ(CheckTenkai(s, set->records[0]), 3);

    // Three 機: three characters, 252 homonyms and the closing arc make
    // 256 arcs, which the count holds; a fourth fails.
    ASSERT_EQ(kvo_get_bunsetsu(s, AnalyseList(s, u8"機"), set.get()), 0);
    // A copy that is widened by hand: its one code and morph are repeated up to four times, and
    // length and morph_count then decide how many of them count.
    kvo_bunsetsu ki = set->records[0];
    ASSERT_EQ(ki.morphs[0].flags, 2);
    for (int k = 1; k < 4; ++k) {
        ki.codes[k] = ki.codes[0];
        ki.morphs[k] = ki.morphs[0];
    }
    ki.length = 3;
    ki.morph_count = 3;
    ASSERT_EQ(kvo_make_lattice_from_bunsetsu(s, &ki, lattice.get()), 0);
    EXPECT_EQ(lattice->count, 256);
    EXPECT_EQ(lattice->arcs[255].codes[0], 0);
    ASSERT_EQ(kvo_analyze_lattice(s, lattice.get(), &morphs), 0);
    std::string read;
    for (kvo_morph m = morphs; m; kvo_get_next_morph_list(s, m, &m)) {
        char lex[512];
        int length = 0;
        kvo_morph_lex(s, m, lex, &length);
        read += lex;
    }
    // Whichever homonyms are chosen, the reading covers three double-byte characters, which makes
    // 6 bytes.
    EXPECT_EQ(read.size(), 6u);
    // Four would need 4 + 4 * 84 + 1 = 341 arcs.
    ki.length = 4;
    ki.morph_count = 4;
    EXPECT_EQ(kvo_make_lattice_from_bunsetsu(s, &ki, lattice.get()),
              KVO_CAT_ANALYSIS | SENT_LATTICE_FULL);

    // With "カタカナ想定単語長" 4, a katakana run of 6 in two morphs is
    // expanded, in one morph it is not.
    kvo_bunsetsu b{};
    const std::string kata = Sjis(u8"ヴァイオリン");
    for (int k = 0; k < 6; ++k) b.codes[k] = CodeAt(kata.data(), size_t(k));
    b.length = 6;
    b.morph_count = 2;
    b.morphs[0] = {57, 3, 0, 0, 0};
    b.morphs[1] = {57, 3, 0, 0, 0};
    ASSERT_EQ(kvo_make_lattice_from_bunsetsu(s, &b, lattice.get()), 0);
    // Six characters and the closing arc make 7, so a larger count means that variants were added.
    EXPECT_GT(lattice->count, 7);
    b.morph_count = 1;
    b.morphs[0] = {57, 6, 0, 0, 0};
    ASSERT_EQ(kvo_make_lattice_from_bunsetsu(s, &b, lattice.get()), 0);
    EXPECT_EQ(lattice->count, 7);
}

// The records of a list as "offset length text rule".
std::vector<std::string> Records(kvo_session s, kvo_correction_rec* list) {
    std::vector<std::string> out;
    kvo_correction_rec* r = nullptr;
    // Starts and steps through the exports. A null list has to give no records, since that is what
    // a refused text leaves.
    for (kvo_get_first_correction(s, list, &r); r; kvo_get_next_correction_list(s, r, &r)) {
        int offset = 0, length = 0, textLength = 0, rule = 0;
        char* text = nullptr;
        kvo_correction(s, r, &offset, &length, &text, &textLength, &rule);
        EXPECT_EQ(size_t(textLength), std::strlen(text));
        out.push_back(std::to_string(offset) + " " + std::to_string(length) + " " + text + " " +
                      std::to_string(rule));
    }
    return out;
}

// A refused text also comes back as an empty vector, so a test that expects no records should look
// at the status as well.
std::vector<std::string> Correct(kvo_session s, const char8_t* text, int* status = nullptr) {
    std::string buffer = Sjis(text);
    kvo_correction_rec* list = nullptr;
    int r = kvo_correct_string(s, buffer.data(), 1024, &list);
    if (status) *status = r;
    EXPECT_TRUE(r == 0 || list == nullptr);
    return Records(s, list);
}

TEST(SentenceTest, Proofreading) {
    SharedSession shared(ProofFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    // Starts at a value other than 0, so that the success must come from the call.
    int status = -1;
    EXPECT_TRUE(Correct(s, u8"。、。", &status).empty());
    EXPECT_EQ(status, 0);
    // An erroneous word at byte 10 of the second chunk, which starts at 6.
    EXPECT_EQ(Correct(s, u8"学生、東京に行く間違"),
              std::vector<std::string>{"16 4 " + Sjis(u8"間違") + " 4"});
    // お where を fits: a hiragana variant covering the morph.
    EXPECT_EQ(Correct(s, u8"学生お"), std::vector<std::string>{"4 2 " + Sjis(u8"を") + " 2"});
    // A protected range of 4 bytes at the start shifts every record by 4.
    std::string text = Sjis(u8"本人学生お");
    // Ranges are in bytes. 本人 is 4 bytes and 学生 another 4, so お is found at 8.
    const kvo_protected_range first{0, 4};
    kvo_correction_rec* list = nullptr;
    ASSERT_EQ(kvo_correct_protected_string(s, text.data(), int(text.size()), &first, 1, &list), 0);
    EXPECT_EQ(Records(s, list), std::vector<std::string>{"8 2 " + Sjis(u8"を") + " 2"});
    // Ranges that touch, or reach past the text.
    const kvo_protected_range touching[] = {{4, 2}, {0, 4}};
    EXPECT_EQ(kvo_correct_protected_string(s, text.data(), int(text.size()), touching, 2, &list),
              0x2102);
    // The text is five characters, 10 bytes, and this range would end at 12.
    const kvo_protected_range outside{8, 4};
    EXPECT_EQ(kvo_correct_protected_string(s, text.data(), int(text.size()), &outside, 1, &list),
              0x2102);
    const kvo_protected_range all{0, int(text.size())};
    EXPECT_EQ(kvo_correct_protected_string(s, text.data(), int(text.size()), &all, 1, &list), 0);
    EXPECT_EQ(list, nullptr);

    // The morph-list form: a protected morph's bunsetsu is left as it is.
    kvo_morph morphs = AnalyseList(s, u8"学生お");
    EXPECT_EQ(kvo_correct_morph_list(s, morphs, &list), 0);
    EXPECT_EQ(Records(s, list), std::vector<std::string>{"4 2 " + Sjis(u8"を") + " 2"});
    morphs = AnalyseList(s, u8"学生お");
    kvo_morph second = nullptr;
    kvo_get_next_morph_list(s, morphs, &second);
    ASSERT_NE(second, nullptr);
    // The mark on one morph shields its bunsetsu: the record that the same text gave just above is
    // gone.
    EXPECT_EQ(kvo_morph_dont_amend(s, second), 0);
    EXPECT_EQ(kvo_correct_morph_list(s, morphs, &list), 0);
    EXPECT_TRUE(Records(s, list).empty());

    // The analysis and the records together.
    std::string both = Sjis(u8"東京に行く間違");
    kvo_morph analysed = nullptr;
    ASSERT_EQ(kvo_analyze_correct_string(s, both.data(), 1024, &analysed, &list), 0);
    EXPECT_EQ(Records(s, list), std::vector<std::string>{"10 4 " + Sjis(u8"間違") + " 4"});
    // The sentence-begin morph comes first, then the first word.
    ASSERT_NE(analysed, nullptr);
    char lex[64] = {};
    // Starts at -1, so the 0 below shows that the length was written.
    int lexLength = -1;
    kvo_morph_lex(s, analysed, lex, &lexLength);
    EXPECT_EQ(lexLength, 0);
    kvo_morph firstWord = nullptr;
    kvo_get_next_morph_list(s, analysed, &firstWord);
    ASSERT_NE(firstWord, nullptr);
    int pos = 0;
    kvo_morph_pos_code(s, firstWord, &pos);
    // 73 is the code of a place noun, here 東京.
    EXPECT_EQ(pos, 73);
    // Its list proofreads as the analysis of the same text does.
    EXPECT_EQ(kvo_correct_morph_list(s, analysed, &list), 0);
    EXPECT_EQ(Records(s, list), std::vector<std::string>{"10 4 " + Sjis(u8"間違") + " 4"});
    // A text the analysis refuses.
    std::string wide(600, '\0');
    for (size_t k = 0; k < 300; ++k) wide.replace(2 * k, 2, Sjis(u8"ア"));
    kvo_correction_rec* none = nullptr;
    EXPECT_EQ(kvo_correct_string(s, wide.data(), 1024, &none) & 0xF000, KVO_CAT_ANALYSIS);
    EXPECT_EQ(none, nullptr);
}

// GoogleTest allows one capture of stdout at a time, so the function passed in must not start
// another.
std::string Printed(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

TEST(SentenceTest, DiagnosticPrinting) {
    SharedSession shared(ProofFiles());
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    auto lattice = std::make_unique<kvo_lattice>();
    lattice->count = 2;
    // The kind is printed in decimal, 0x22 as 34, ahead of the span, the character count, the text
    // and the cost.
    lattice->arcs[0] = kvo_lattice_arc{0, 1, {0x8A77}, 1, 0x22, 3};
    lattice->arcs[1] = kvo_lattice_arc{1, 2, {0}, 1, 0, 0};
    EXPECT_EQ(Printed([&] { kvo_print_lattice(lattice.get()); }),
              "34\t0-1:1\t" + Sjis(u8"学") + ":3\n");
    lattice->arcs[0].codes[0] = 0;
    EXPECT_EQ(Printed([&] { kvo_print_lattice(lattice.get()); }), "");

    auto set = std::make_unique<kvo_bunsetsu_set>();
    ASSERT_EQ(kvo_get_bunsetsu(s, AnalyseList(s, u8"学生は東京"), set.get()), 0);
    // Each line gives start and length, the text, and the number of morphs; then each morph's
    // code, length and flags. 東京 starts at 3 because 学生は has three characters.
    EXPECT_EQ(Printed([&] { kvo_print_bunsetsu(set.get()); }),
              "0-3\t" + Sjis(u8"学生は") + "\t2:57-2:0/55-1:0/\n3-2\t" + Sjis(u8"東京") +
                  "\t1:73-2:0/\n");

    kvo_correction_rec records[2] = {};
    std::strcpy(records[0].text, Sjis(u8"を").c_str());
    records[0].offset = 4;
    records[0].length = 2;
    records[0].rule = 2;
    // Only the first record is passed, so the second is reached through this link; its own null
    // link ends the list.
    records[0].next = &records[1];
    std::strcpy(records[1].text, "x");
    records[1].rule = 0x32;
    EXPECT_EQ(Printed([&] { kvo_print_correction_list(nullptr, records); }),
              Sjis(u8"\t訂正結果: を: offset=4 length=2 rule = 平仮名表記揺れ(2)\n"
                   u8"\t訂正結果: x: "));

    // The expanding analysis prints each bunsetsu's morphs and a blank
    // line; a method it does not know is refused.
    std::string text = Sjis(u8"学生は東京");
    const std::string out = Printed([&] {
        EXPECT_EQ(kvo_analyze_zivadav_with_tenkai(s, text.data(), 0, 1), 0);
    });
    EXPECT_NE(out.find(Sjis(u8"東京")), std::string::npos);
    EXPECT_NE(out.find(" *\n"), std::string::npos);
    // Two bunsetsu, each with at least one line of morphs and a blank line, make four line ends.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') >= 4, true);
    EXPECT_EQ(kvo_analyze_zivadav_with_tenkai(s, text.data(), 9, 1),
              KVO_CAT_ANALYSIS | pavo::PVL_E_METHOD);
}

}  // namespace
}  // namespace kelva::kvo
