/*
 * Tests how words missing from the dictionary are proposed and what words cost, together with the
 * character classes, connection codes and boundary marks used for this. Candidates turns a text
 * into a lattice, runs lattice_lookup into the CYK table and copies the resulting cells; Of keeps
 * those of one dictionary id and formats them, and Want converts the expected list to the same
 * Shift-JIS form. Most expectations depend on the costs and codes of the sample core, so a change
 * to that sample changes the numbers here.
 */
#include "pavo/unknown.h"

#include <gtest/gtest.h>

#include "pavo/search.h"
#include "pavo/vell_paths.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;

struct Candidate {
    // x is the start position counted from 1, and y is the number of characters after the first:
    // "2:1" covers characters 2 and 3.
    int x, y;
    std::string surface;
    int dict_id;
    int cost;
};

// Fills the CYK table for the text and lists its candidates by position,
// extent and list order (newest first).
std::vector<Candidate> Candidates(Core& core, const std::string& text) {
    std::vector<Candidate> out;
    vell* v = testing::TextLattice(core, text);
    if (!v) return out;
    CoreScope scope(core);
    // The returned list holds copies of the surface, id and cost, so it stays valid when a later
    // call resets the arena again.
    core.arena.Reset();
    // Two bytes a character: the texts must be all double-byte, as a single-byte character would
    // make the length wrong.
    const int length = int(text.size() / 2);
    if (cyk_table_initialize(core, length + 2) || lattice_lookup(core, v, length, 0)) return out;
    // A word must end inside the text, hence x + y <= length. This nesting also fixes the order in
    // which the expected lists are written.
    for (int x = 1; x <= length; ++x)
        for (int y = 0; x + y <= length; ++y)
            for (MorphCell* c = core.analysis.table.Cell(x, y); c; c = c->next)
                out.push_back({x, y, MorphSurface(*c->morph), c->morph->dict_id, c->morph->cost});
    return out;
}

// The candidates of one kind, as "x:y surface cost".
std::vector<std::string> Of(const std::vector<Candidate>& all, int dictId) {
    std::vector<std::string> out;
    for (const Candidate& c : all)
        if (c.dict_id == dictId)
            out.push_back(std::to_string(c.x) + ":" + std::to_string(c.y) + " " + c.surface + " " +
                          std::to_string(c.cost));
    return out;
}

std::vector<std::string> Want(std::initializer_list<const char8_t*> items) {
    std::vector<std::string> out;
    for (const char8_t* i : items) out.push_back(Sjis(i));
    return out;
}

TEST(CharTablesTest, FlagsAndClasses) {
    struct Case {
        const char8_t* ch;
        uint16_t flags;
        int cls;
    } cases[] = {
        {u8"亜", 0x41, 1},   {u8"々", 0x441, 1},  {u8"ぁ", 0x442, 2}, {u8"が", 0x242, 2},
        {u8"を", 0xE42, 2},  {u8"ー", 0x544, 3},  {u8"ヶ", 0x444, 3}, {u8"三", 0x49, 4},
        {u8"〇", 0x48, 4},   {u8"Ａ", 0x50, 5},   {u8"ｚ", 0x50, 5},  {u8"０", 0x60, 6},
        {u8"―", 0x1440, 7},  {u8"－", 0x1040, 8}, {u8"，", 0x40, 9},  {u8"．", 0x40, 9},
        {u8"　", 0x440, 10}, {u8"「", 0x440, 10}, {u8"＃", 0x40, 10},
    };
    for (const Case& k : cases) {
        const std::string s = Sjis(k.ch);
        // The lead byte becomes the high byte, the form in which lattice arcs store their codes.
        const uint16_t code = uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
        SCOPED_TRACE(::testing::Message() << std::hex << code);
        EXPECT_EQ(char_flags(code), k.flags);
        EXPECT_EQ(char_class(code), k.cls);
    }
    // These four codes fall outside the tables and have to give 0.
    EXPECT_EQ(char_flags(0x4142), 0);
    EXPECT_EQ(char_class(0x80FF), 0);
    EXPECT_EQ(char_flags(0xFD40), 0);
    EXPECT_EQ(char_class(0xFFFF), 0);
}

TEST(ConnectInfoTest, NumbersAndSymbols) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    ConnectInfo info;
    // The items are lc, rc and sc in that order, each a number or a symbol: PLACE gives 7, 34 is
    // taken as it is and NONE gives 0.
    ASSERT_EQ(str2connect_info(*core, "PLACE, 34 NONE", &info), 0);
    EXPECT_EQ(info.lc, 7);
    EXPECT_EQ(info.rc, 34);
    EXPECT_EQ(info.sc, 0);
    // Fewer than three items fail, and so does a symbol that is not defined.
    EXPECT_EQ(str2connect_info(*core, "", &info), 1);
    EXPECT_EQ(str2connect_info(*core, "1 2", &info), 1);
    EXPECT_EQ(str2connect_info(*core, "1 NOPE 3", &info), 1);
    // Nothing in this test has set these yet: they were filled in while the sample core was
    // opened.
    EXPECT_EQ(core->analysis.unknownPos, 222);
    EXPECT_EQ(core->analysis.numeralPos, 72);
    EXPECT_EQ(core->analysis.numeralInfo.rc, 17);

    // Missing codes fail the set-up.
    set_field_value(*core, Sjis(u8"未登録語コード").c_str(), "NOPE");
    EXPECT_EQ(init_undefined_word_process(*core), 1);
    // The valid code is put back first, so that the next failure can only come from the connection
    // field.
    set_field_value(*core, Sjis(u8"未登録語コード").c_str(), "UNDEF");
    set_field_value(*core, Sjis(u8"未登録数詞接続情報").c_str(), "");
    EXPECT_EQ(init_undefined_word_process(*core), 1);
}

TEST(BoundaryMarksTest, ClassesBeforeEachBoundary) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    CoreScope scope(*core);
    core->lattice.Reset();
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    vell_arc* a = nullptr;
    // 0 -Ａ- 1 -１ｂ- 2 -(none)- 3, and 0 -漢字- 3.
    ASSERT_EQ(vell_add_arc(v, 0, 1, &a), VELL_OK);
    vell_arc_set_codes_from_string(a, Sjis(u8"Ａ").c_str());
    ASSERT_EQ(vell_add_arc(v, 1, 2, &a), VELL_OK);
    vell_arc_set_codes_from_string(a, Sjis(u8"１ｂ").c_str());
    ASSERT_EQ(vell_add_arc(v, 2, 3, &a), VELL_OK);
    ASSERT_EQ(vell_add_arc(v, 0, 3, &a), VELL_OK);
    vell_arc_set_codes_from_string(a, Sjis(u8"漢字").c_str());
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    // Each mark has the bit of the class of the text on an arc ending at that node, and several
    // arcs are combined with OR.
    const uint16_t* marks = v->node_work[0];
    // No arc ends at the start node, and it has all bits set.
    EXPECT_EQ(marks[0], 0xFFFF);
    EXPECT_EQ(marks[1], 1 << 5);
    // １ and ｂ are of classes 6 and 5, and this mixed arc gives bit 10.
    EXPECT_EQ(marks[2], 0x0400);
    // Bit 10 comes from the arc without codes and bit 1 from 漢字, whose characters are both of
    // class 1.
    EXPECT_EQ(marks[3], 0x0400 | 1 << 1);
}

TEST(UnknownWordsTest, RunsOfEachScript) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    // Katakana: a word ends after every character; one character 55,
    // below the long length 42.
    EXPECT_EQ(
        Of(Candidates(*core, Sjis(u8"カタカナ")), DICT_UNKNOWN),
        Want({u8"1:0 カ 55", u8"1:1 カタ 42", u8"1:2 カタカ 42", u8"1:3 カタカナ 42", u8"2:0 タ 55",
              u8"2:1 タカ 42", u8"2:2 タカナ 42", u8"3:0 カ 55", u8"3:1 カナ 42", u8"4:0 ナ 55"}));
    // Eight katakana are long: 150 - 16 + 16.
    auto eight = Candidates(*core, Sjis(u8"カタカナカタカナ"));
    // Index 7 is the eighth word starting at position 1, as each extent from 0 to 7 gives one. Its
    // text is 16 bytes long, which is the last term of the sum.
    EXPECT_EQ(Of(eight, DICT_UNKNOWN)[7], Sjis(u8"1:7 カタカナカタカナ 150"));
    // Letters at the end of the lattice: one word over the run, none
    // starting inside it.
    EXPECT_EQ(
        Of(Candidates(*core, Sjis(u8"ＡＢ１２")), DICT_UNKNOWN),
        Want({u8"1:0 Ａ 42", u8"1:3 ＡＢ１２ 42", u8"2:0 Ｂ 42", u8"3:0 １ 42", u8"4:0 ２ 42"}));
    // Numerals: over the digits only, never one digit alone.
    auto digits = Candidates(*core, Sjis(u8"１２３が"));
    // ２３ is not listed either: inside the run of digits no second number starts.
    EXPECT_EQ(Of(digits, DICT_NUMERAL), Want({u8"1:2 １２３ 0"}));
    EXPECT_TRUE(Of(Candidates(*core, Sjis(u8"１が")), DICT_NUMERAL).empty());
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"三百人")), DICT_NUMERAL), Want({u8"1:1 三百 0"}));
    // Kanji: three characters and more are long words.
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"猫町村")), DICT_UNKNOWN),
              Want({u8"1:0 猫 42", u8"1:1 猫町 42", u8"1:2 猫町村 1008", u8"2:0 町 42",
                    u8"2:1 町村 42", u8"3:0 村 42"}));
}

TEST(UnknownWordsTest, HiraganaRuns) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    // The run stops before を. Every character also has its one-character
    // unknown word (a dictionary word over it does not prevent that one).
    auto gakuwo = Of(Candidates(*core, Sjis(u8"がくを")), DICT_UNKNOWN);
    // がく has a particle at one end and costs 13600. が alone is both the first and the last
    // character, so it costs 13700 like a word with particles at both ends; く is no particle and
    // costs 42.
    EXPECT_EQ(gakuwo,
              Want({u8"1:0 が 13700", u8"1:1 がく 13600", u8"2:0 く 42", u8"3:0 を 13700"}));
    // A particle at one end, at both ends.
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"はな")), DICT_UNKNOWN),
              Want({u8"1:0 は 13700", u8"1:1 はな 13600", u8"2:0 な 42"}));
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"はのは")), DICT_UNKNOWN),
              Want({u8"1:0 は 13700", u8"1:1 はの 13700", u8"1:2 はのは 13700", u8"2:0 の 13700",
                    u8"2:1 のは 13700", u8"3:0 は 13700"}));
    // A span that holds a dictionary word is left to it, unless the check
    // is off.
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"きもの")), DICT_UNKNOWN),
              Want({u8"1:0 き 42", u8"1:1 きも 13600", u8"2:0 も 13700", u8"2:1 もの 13700",
                    u8"3:0 の 13700"}));
    // The span missing above is 1:2, the whole of きもの. With the check off, all 3 + 2 + 1 spans
    // appear. The setting is changed on the same core between calls, so the order of these steps
    // matters.
    core->costs.unknown_registered_check = 2;
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"きもの")), DICT_UNKNOWN).size(), 6u);
    // Checked by the arcs covered: over plain characters the same spans.
    core->costs.unknown_registered_check = 1;
    EXPECT_EQ(Of(Candidates(*core, Sjis(u8"きもの")), DICT_UNKNOWN),
              Want({u8"1:0 き 42", u8"1:1 きも 13600", u8"2:0 も 13700", u8"2:1 もの 13700",
                    u8"3:0 の 13700"}));
}

TEST(UnknownWordsTest, LongRunIsCutAndANewWordStartsAtTheCut) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    std::string text;
    for (int i = 0; i < 35; ++i) text += Sjis(u8"Ａ");
    std::vector<std::string> words;
    for (const Candidate& c : Candidates(*core, text))
        if (c.dict_id == DICT_UNKNOWN && c.y > 0)
            words.push_back(std::to_string(c.x) + ":" + std::to_string(c.y));
    // The first word covers characters 1 to 31 and the second 32 to 35, which makes 35 in all.
    // One-character words were filtered out above by y > 0.
    EXPECT_EQ(words, (std::vector<std::string>{"1:30", "32:3"}));
}

TEST(WordCostTest, RegisteredWords) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    // A hand-made arc and hit replace a real lookup. The arc keeps one code while code_count is
    // set separately for each case, so long words can be tested without storing their text.
    vell_arc arc{};
    arc.count = 1;
    // Points into the arc itself, so writing in_place[0] in the loop changes the code that the
    // cost function sees.
    arc.codes = arc.in_place;
    const vell_arc* arcs[] = {&arc};
    LatticeHit hit{};
    hit.arcs = arcs;
    hit.arc_count = 1;
    Morph m{};
    m.hit = &hit;
    // x is the start position, with 1 the beginning of the input. The length surcharge starts at
    // 64 bytes: 31 codes (62 bytes) cost 0, 32 codes cost 35 - 64 + 64 = 35.
    struct Case {
        const char8_t* ch;
        int codes, pos, x, cost;
    } cases[] = {
        {u8"堺", 1, 73, 2, 17},   // one-character proper noun
        {u8"カ", 1, 73, 2, 0},    // one katakana character
        {u8"Ａ", 1, 57, 2, 0},    //
        {u8"本", 1, 84, 2, 11},   // one-character counter
        {u8"学", 1, 57, 2, 0},    //
        {u8"学", 40, 57, 2, 51},  // 80 bytes: 35 - 64 + 80
        {u8"学", 31, 57, 2, 0},   //
        {u8"学", 32, 57, 2, 35},  //
        {u8"に", 1, 55, 1, 5},    // a particle starting the input
        {u8"に", 1, 55, 2, 0},    //
        {u8"学", 2, 129, 1, 5},   // an ending starting the input
    };
    for (const Case& k : cases) {
        const std::string s = Sjis(k.ch);
        arc.in_place[0] = uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
        hit.code_count = uint16_t(k.codes);
        m.pos = k.pos;
        SCOPED_TRACE(::testing::Message() << k.codes << " " << k.pos);
        EXPECT_EQ(dict_word_cost(*core, m, k.x), k.cost);
    }
}

}  // namespace
}  // namespace kelva::pavo
