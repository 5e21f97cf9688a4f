// The unit walk's reading rules over scripted morphs: numerals and the
// counters after them, native counters, whole-word days and counts, place
// names, weekdays, readings that depend on the neighbours, and the cap on
// candidates; the numeral tables alone; walks of small reading lattices.
#include "reading_rules.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "reading_lattice.h"

namespace kelva::hconv::test {
namespace {

std::vector<uint16_t> Chars(const std::string& text) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint16_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])));
    return out;
}

TEST(NumeralTables, DigitsAndSplits) {
    struct {
        std::string numeral, digits;
        bool splits;
    } cases[] = {
        {"三千", "３０００", false},     {"一万二千", "１まん２０００", false},
        {"二〇二四", "２０２４", false},  // digits alone: one for one
        {"百万", "１００まん", false},   {"十", "１０", false},
        {"二十五", "２５", false},       {"三億五千万", "３おく５０００まん", false},
        {"３万", "３まん", false},       {"千百", "１１００", false},
        {"五六", "５６", false},     // digits alone never split
        {"十十", "２０", true},      // a position unit not below the last
        {"二三十", "２３０", true},  // two digits before a position unit
        {"十五六", "６６", true},    // two digits after a position unit
        {"一十", "１０", true},          {"一百", "１００", true},
        {"万一", "まん１", true},  // a big unit first
        {"億万", "おくまん", true},
    };
    for (const auto& c : cases) {
        const std::vector<uint16_t> chars = Chars(c.numeral);
        std::string digits;
        ASSERT_TRUE(NumeralDigits(chars.data(), chars.size(), digits)) << c.numeral;
        EXPECT_EQ(digits, c.digits) << c.numeral;
        EXPECT_EQ(NumeralSplits(chars.data(), chars.size()), c.splits) << c.numeral;
    }
    const std::vector<uint16_t> word = Chars("三本");
    std::string digits;
    EXPECT_FALSE(NumeralDigits(word.data(), word.size(), digits));
}

class ReadingRules : public EngineTest {
  protected:
    void Numeral(const std::string& s) { fake_.AddWord(s, 10, 17, 97, 72, {}); }
    void Counter(const std::string& s, const std::string& reading) {
        fake_.AddWord(s, 88, 1, 81, 84, Data({Entry(0x84, {reading})}));
    }
    void Noun(const std::string& s, std::vector<std::string> readings, uint8_t category = 1) {
        fake_.AddWord(s, 1, 1, 81, 57, Data({Entry(category, readings)}));
    }
    void Place(const std::string& s, const std::string& reading) {
        fake_.AddWord(s, 7, 12, 92, 73, Data({Entry(2, {reading})}));
    }
    // "surface/reading,reading…" of each record, grades left out.
    std::string Readings(const std::string& text) {
        std::string buffer = text + '\0';
        HConvPhrase* r = nullptr;
        if (HConvConvert(buffer.data(), 0, 0, &r) != 1)
            return "failed " + std::to_string(HConvGetError());
        std::string out;
        for (; r; r = r->next) {
            out += (out.empty() ? "" : " ") + std::string(r->surface) + "/";
            for (unsigned i = 0; i < r->readingCount; ++i)
                out += (i ? "," : "") + std::string(r->readings[i]);
        }
        return out;
    }
};

TEST_F(ReadingRules, NumbersCountersPlacesAndNeighbours) {
    for (const char* n :
         {"一", "二", "三", "四", "五", "六", "八", "十", "何", "三千", "五六", "二十", "〇", "壱"})
        Numeral(n);
    // 百 as the analyser gives it after a digit: a numeral that continues the word.
    fake_.AddWord("百", 10, 17, 97, 72, Data({Entry(0x84, {"ひゃく"})}));
    Counter("本", "ほん");
    Counter("杯", "はい");
    Counter("分", "ふん");
    Counter("回", "かい");
    Counter("円", "えん");
    Counter("皿", "さら");
    Counter("つ", "つ");
    Counter("日", "にち");
    Counter("日間", "にちかん");
    Counter("人", "にん");
    Counter("戸", "こ");
    Counter("万", "まん");
    Noun("三重", {"さんじゅう"});
    Noun("月", {"つき"});
    fake_.AddWord("（", 31, 31, 0, 95, {});
    fake_.AddWord("）", 31, 31, 0, 95, {});
    fake_.AddWord("を", 36, 44, 0, 55, {});
    fake_.AddWord("の", 33, 33, 0, 55, {});
    fake_.AddWord("調査", 1, 3, 83, 74, Data({Entry(0x44, {"ちょうさ"})}));
    fake_.AddWord("行", 15, 63, 77, 118, Data({Entry(0x30, {"い"})}));
    fake_.AddWord("っ", 77, 63, 76, 119, {});
    fake_.AddWord("た", 76, 48, 0, 17, {});
    Place("愛知", "あいち");
    Place("東京", "とうきょう");
    Place("鳥取", "とっとり");
    Place("豊田", "とよた");
    fake_.AddWord("県", 92, 1, 81, 91, Data({Entry(0x82, {"けん"})}));
    fake_.AddWord("都", 92, 1, 81, 91, Data({Entry(0x82, {"と"})}));
    fake_.AddWord("町", 92, 1, 81, 91, Data({Entry(0x82, {"まち"})}));
    fake_.AddWord("村", 92, 1, 81, 91, Data({Entry(0x82, {"むら"})}));
    Noun("大字", {"おおあざ"});
    Noun("山田", {"やまだ"});
    Noun("字", {"じ"});
    Noun("人目", {"ひとめ"});
    Noun("お客様", {"おきゃくさま"});
    Noun("気", {"き"});
    Start();
    struct {
        std::string text, want;
    } cases[] = {
        // Counters whose first sound changes.
        {"三本", "三本/３ぼん"},
        {"一本", "一本/１ぽん"},
        {"四本", "四本/４ほん"},
        {"六百本", "六百本/６ぴゃっぽん"},
        {"何本", "何本/なんぼん"},
        {"三千本", "三千本/３０００ぼん"},
        {"三杯", "三杯/３ばい"},
        {"四分", "四分/４ぷん"},
        {"五分", "五分/５ふん"},
        {"百万", "百万/ひゃくまん"},  // before 万 the numeral keeps its reading
        // The class table: 百 joins only before a counter of its class.
        {"百回", "百回/ひゃっかい"},
        {"百円", "百円/ひゃくえん"},
        // Native counters, whole words.
        {"二皿", "二皿/ふたさら"},
        {"六皿", "六皿/６さら"},
        {"一つ", "一つ/ひとつ"},
        {"二日", "二日/ふつか"},
        {"十日", "十日/とおか"},
        {"二十日", "二十日/はつか"},
        {"〇日", "〇日/０にち"},  // zero counts nothing
        {"壱つ", "壱つ/ひとつ"},
        {"一人", "一人/ひとり"},
        {"三人", "三人/３にん"},
        {"三日間", "三日間/みっかかん"},
        // Numbers without a rule, split numerals, 何.
        {"五六人", "五六人/５６にん"},
        {"何を", "何を/なにを"},
        {"何の", "何の/なにの"},
        // Place names.
        {"八戸", "八戸/はちのへ"},
        {"三重", "三重/みえ"},
        {"愛知県豊田町", "愛知県/あいちけん 豊田町/とよたちょう,とよたまち"},
        {"東京都豊田町", "東京都/とうきょうと 豊田町/とよたまち,とよたちょう"},
        {"鳥取県豊田村", "鳥取県/とっとりけん 豊田村/とよたそん,とよたむら"},
        {"豊田町", "豊田町/とよたまち"},  // no prefecture before it
        // Readings that depend on the words around.
        {"（月）", "（/ 月）/げつ）"},
        {"月", "月/つき"},
        {"調査を行った", "調査を/ちょうさを 行った/おこなった"},
        {"行った", "行った/いった"},
        {"大字山田字", "大字/おおあざ 山田/やまだ 字/あざ"},
        {"字", "字/じ"},
        {"人目のお客様", "人目の/にんめの お客様/おきゃくさま"},
        {"人目を気", "人目を/ひとめを 気/き"},
    };
    for (const auto& c : cases) EXPECT_EQ(Readings(c.text), c.want) << c.text;

    // The whole place name also becomes a place name for the phrase walk.
    std::string buffer = "三重";
    buffer.push_back('\0');
    HConvPhrase* r = nullptr;
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 0, &r), 1);
    EXPECT_EQ(r->category, 2u);
    EXPECT_EQ(r->codes[0], 7u);
    EXPECT_EQ(r->codes[1], 12u);
    EXPECT_EQ(r->codes[2], uint8_t('\\'));
}

TEST_F(ReadingRules, CandidatesStopAtThirtyTwoOrOne) {
    // Two morphs of six readings each make 36 combinations.
    std::vector<std::string> six = {"あ", "い", "う", "え", "お", "か"};
    Noun("亜", six);
    fake_.AddWord("唖", 81, 1, 0, 81, Data({Entry(0x82, six)}));
    Start();
    std::string buffer = "亜唖";
    buffer.push_back('\0');
    HConvPhrase* r = nullptr;
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 0, &r), 1);
    ASSERT_EQ(r->readingCount, 32u);
    EXPECT_STREQ(r->readings[0], "ああ");
    EXPECT_STREQ(r->readings[6], "いあ") << "the first slot varies slowest";
    EXPECT_STREQ(r->readings[31], "かい");
    HConvSetEnv(3);
    buffer = "亜唖";
    buffer.push_back('\0');
    ASSERT_EQ(HConvConvert(buffer.data(), 0, 0, &r), 1);
    EXPECT_EQ(r->readingCount, 1u);
    HConvSetEnv(4);
}

// A reading lattice built by hand: each position's arcs in the order they
// are added.
class Lattice {
  public:
    explicit Lattice(const std::string& text) : text_(text), nodes_(text.size() / 2 + 1) {
        for (size_t i = 0; i < nodes_.size(); ++i) nodes_[i].index = uint8_t(i);
        lattice_.nodes = nodes_.data();
        lattice_.node_count = uint8_t(nodes_.size());
    }
    Lattice& Arc(size_t from, size_t to, const std::string& reading, uint8_t lc, uint8_t rc,
                 uint8_t sc) {
        ymorph& m = morphs_.emplace_back();
        m.from = &nodes_[from];
        m.to = &nodes_[to];
        m.lc = lc;
        m.rc = rc;
        m.sc = sc;
        ylat_reading& r = readings_.emplace_back();
        std::snprintf(r.text, sizeof r.text, "%s", reading.c_str());
        r.arc = &m;
        r.to = &nodes_[to];
        ylat_reading** tail = &nodes_[from].readings;
        while (*tail) tail = &(*tail)->next;
        *tail = &r;
        return *this;
    }
    // The readings the walk finds, at most limit, joined by ",".
    std::string Walk(uint8_t firstCode = 1, size_t limit = 32) {
        class Sink final : public ReadingSink {
          public:
            explicit Sink(size_t limit) : limit_(limit) {}
            bool Has(const char* r) const override {
                for (const auto& k : got)
                    if (k == r) return true;
                return false;
            }
            bool Add(const char* r, size_t size) override {
                got.emplace_back(r, size);
                return got.size() < limit_;
            }
            size_t Count() const override { return got.size(); }
            std::vector<std::string> got;

          private:
            size_t limit_;
        } sink(limit);
        WalkReadingLattice(lattice_, reinterpret_cast<const uint8_t*>(text_.data()),
                           text_.size() / 2, firstCode, sink);
        std::string out;
        for (const auto& g : sink.got) out += (out.empty() ? "" : ",") + g;
        return out;
    }

  private:
    std::string text_;
    std::vector<ylat_node> nodes_;
    std::deque<ymorph> morphs_;
    std::deque<ylat_reading> readings_;
    ylat lattice_{};
};

TEST(ReadingLattice, PathsAndTheirRefusals) {
    // The first path is taken whatever its words; later ones must connect.
    EXPECT_EQ(Lattice("区丸").Arc(0, 1, "く", 92, 1, 81).Arc(1, 2, "まる", 1, 1, 81).Walk(),
              "くまる");
    // Once a reading exists, a first word of another kind than the
    // analysed word's is refused (the verb's stem, not the noun しょ), and
    // so is a noun after a noun.
    EXPECT_EQ(Lattice("書く")
                  .Arc(0, 1, "か", 15, 62, 65)
                  .Arc(0, 1, "しょ", 1, 1, 81)
                  .Arc(1, 2, "く", 65, 48, 0)
                  .Walk(15),
              "かく");
    EXPECT_EQ(Lattice("日本")
                  .Arc(0, 2, "にほん", 7, 12, 92)
                  .Arc(0, 1, "ひ", 1, 1, 81)
                  .Arc(0, 1, "にち", 1, 1, 81)
                  .Arc(1, 2, "ほん", 1, 1, 81)
                  .Walk(),
              "にほん");
    // The same reading twice in a row at one position is tried once.
    EXPECT_EQ(Lattice("円").Arc(0, 1, "えん", 1, 1, 81).Arc(0, 1, "えん", 88, 1, 81).Walk(),
              "えん");
    // A verb stem asking for "?" is never taken.
    EXPECT_EQ(Lattice("来").Arc(0, 1, "く", 15, '?', 0).Arc(0, 1, "らい", 1, 1, 81).Walk(), "らい");
    // An asterisk alone reads a full-width digit or symbol as itself, but
    // stops the walk on a character of no dictionary.
    EXPECT_EQ(Lattice("１円").Arc(0, 1, "＊", 1, 1, 0x55).Arc(1, 2, "えん", 88, 1, 81).Walk(),
              "１えん");
    EXPECT_EQ(Lattice("倶知").Arc(0, 1, "＊", 1, 1, 0x55).Arc(1, 2, "ち", 1, 1, 81).Walk(), "");
    EXPECT_EQ(Lattice("倶").Arc(0, 1, "＊", 1, 1, 0x55).Arc(0, 1, "ぐ", 1, 1, 81).Walk(), "ぐ");
    // The limit stops the walk.
    EXPECT_EQ(Lattice("間").Arc(0, 1, "ま", 1, 1, 81).Arc(0, 1, "あいだ", 1, 1, 81).Walk(1, 1),
              "ま");
    EXPECT_FALSE(LatticeConnects(0, 1));
    EXPECT_TRUE(LatticeConnects(1, 64));
    EXPECT_FALSE(LatticeConnects(1, 65));
}

}  // namespace
}  // namespace kelva::hconv::test
