/*
 * Small rule tables written inline as CP932 text go through the table readers into a
 * VariantTables, and generate_variants then rewrites a text by them. The entries it returns are
 * joined and compared with literals in which each variant reads as its cost, a colon, the text and
 * a space. Table formats and loading from files are checked apart from generation.
 */
#include "variants.h"

#include <gtest/gtest.h>

#include "pavo_fixture.h"

namespace kelva::kvo {
namespace {

using pavo::testing::Sjis;

// Tables from CP932 texts (A shared as B); an empty text leaves the table
// out.
VariantTables Tables(const char8_t* a, const char8_t* c = u8"", const char8_t* d = u8"",
                     const char8_t* e = u8"") {
    VariantTables t;
    t.bSharesA = true;
    auto two = [](const char8_t* text, std::optional<TwoColumnTable>& out) {
        TwoColumnTable rows;
        EXPECT_EQ(ReadTwoColumnTable(Sjis(text), rows), 0);
        out = rows;
    };
    auto rules = [](const char8_t* text, std::optional<RuleTable>& out) {
        RuleTable rows;
        EXPECT_EQ(ReadRuleTable(Sjis(text), rows), 0);
        out = rows;
    };
    two(a, t.a);
    rules(c, t.c);
    rules(d, t.d);
    rules(e, t.e);
    return t;
}

// Entries are joined with nothing between them, so the spaces in the expected strings come from
// the entries themselves. With the default max of 31, at most 30 entries come back.
std::string Variants(const VariantTables& t, const char8_t* text, int mode = 7, size_t max = 31) {
    std::vector<std::string> entries;
    EXPECT_EQ(generate_variants(Sjis(text), mode, max, t, entries), 0);
    std::string out;
    for (const std::string& e : entries) out += e;
    return out;
}

TEST(VariantsTest, KatakanaThroughThePhonologicalTable) {
    VariantTables t = Tables(u8"バ a\nヴァ a\n");
    EXPECT_EQ(Variants(t, u8"ヴァイオリン"), Sjis(u8"0:バイオリン "));
    EXPECT_EQ(Variants(t, u8"バイオリン"), Sjis(u8"0:ヴァイオリン "));
    // "#a" writes the byte a and is not looked up again.
    VariantTables hash = Tables(u8"ヴ #a\n");
    EXPECT_EQ(Variants(hash, u8"ヴ"), "0:a ");
    // Mode 0 returns the text as it is, without a cost or a trailing space.
    EXPECT_EQ(Variants(t, u8"ヴァイオリン", 0), Sjis(u8"ヴァイオリン"));
    std::vector<std::string> entries;
    EXPECT_EQ(generate_variants("", 7, 31, t, entries), VARIANT_EMPTY);
}

TEST(VariantsTest, RuleRowsCostsAndAlternatives) {
    // An item without a cost counts 10; with 5 on both items the result is 5, not their sum. Items
    // after ";" replace those before it but are not replaced themselves, "@" is the empty text,
    // and (^) and ($) tie an item to the start or end of the text.
    struct Case {
        const char8_t* rules;
        const char8_t* text;
        const char8_t* expected;
    } cases[] = {
        {u8"ア イ\n", u8"アカ", u8"10:イカ "},
        {u8"5:ア 5:イ\n", u8"アカ", u8"5:イカ "},
        {u8"ア ; イ ウ\n", u8"アカ", u8"10:イカ 10:ウカ "},
        {u8"ア ; イ ウ\n", u8"イカ", u8""},
        {u8"ア イ ;\n", u8"イカ", u8"10:アカ "},
        {u8"ア @\n", u8"アカ", u8"10:カ "},
        {u8"(^)ア イ\n", u8"カア", u8""},
        {u8"(^)ア イ\n", u8"アカ", u8"10:イカ "},
        {u8"ア($) イ\n", u8"カア", u8"10:カイ "},
        {u8"ア($) イ\n", u8"アカ", u8""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.rules));
        VariantTables t = Tables(u8"", c.rules);
        EXPECT_EQ(Variants(t, c.text), Sjis(c.expected));
    }
    // One rule is applied per entry, so no result has both 附 and お. Passing VARIANT_KANJI as the
    // mode drops the を entry.
    VariantTables kanji = Tables(u8"", u8"", u8"3:付 附\n", u8"2:を お\n");
    EXPECT_EQ(Variants(kanji, u8"寄付をする"), Sjis(u8"2:寄付おする 3:寄附をする "));
    EXPECT_EQ(Variants(kanji, u8"寄付をする", VARIANT_KANJI), Sjis(u8"3:寄附をする "));
}

TEST(VariantsTest, LongRunsAndTheResultLimit) {
    // Runs far beyond the old fixed buffers: 64 katakana and 64 kanji.
    std::u8string kata, kanji;
    for (int i = 0; i < 64; ++i) kata += u8"ア", kanji += u8"付";
    VariantTables t = Tables(u8"ア a\n", u8"ア イ\n", u8"付 附\n");
    std::vector<std::string> entries;
    ASSERT_EQ(generate_variants(Sjis((kata + kanji).c_str()), 7, 31, t, entries), 0);
    // Each variant takes one rule application: one 附 in each place, the
    // copy made last nearest the front.
    ASSERT_EQ(entries.size(), 30u);
    // substr(3) removes one 付, three bytes in UTF-8, so this expects the last of the 64 places
    // changed. The other places follow until the limit of 30.
    EXPECT_EQ(entries[0], "10:" + Sjis((kata + kanji.substr(3) + u8"附").c_str()) + " ");
    // Many alternatives: at most max - 1 entries.
    VariantTables wide = Tables(u8"", u8"", u8"付 一 二 三 四 五 六 七 八 九\n");
    // 64 places with nine alternatives each would give 576 entries; a max of 5 stops at four.
    ASSERT_EQ(generate_variants(Sjis(kanji.c_str()), 7, 5, wide, entries), 0);
    EXPECT_EQ(entries.size(), 4u);
}

TEST(VariantsTest, FileFormatsAndLoading) {
    RuleTable rules;
    // Refused here are a number without its colon, an unclosed parenthesis and an item of six
    // kana.
    EXPECT_EQ(ReadRuleTable(Sjis(u8"12ア\n"), rules), VARIANT_FORMAT);
    EXPECT_EQ(ReadRuleTable(Sjis(u8"(ア イ\n"), rules), VARIANT_FORMAT);
    EXPECT_EQ(ReadRuleTable(Sjis(u8"アイウエオカ イ\n"), rules), VARIANT_FORMAT);
    EXPECT_EQ(ReadRuleTable(Sjis(u8"# comment\n\n  ア イ # rest\n"), rules), 0);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].items.size(), 2u);
    TwoColumnTable rows;
    EXPECT_EQ(ReadTwoColumnTable(Sjis(u8"ヴァ\n"), rows), VARIANT_FORMAT);
    EXPECT_EQ(ReadTwoColumnTable(Sjis(u8"ヴ b\n#x\n\nヴァ a\nバ \n"), rows), 0);
    ASSERT_EQ(rows.size(), 3u);
    // ヴァ comes second in the file but first in the table: were its prefix ヴ ahead of it, a search
    // taking the first match would never reach it.
    EXPECT_EQ(rows[0].pattern, Sjis(u8"ヴァ"));
    EXPECT_EQ(rows[2].code, "");

    kelva::testing::TempFolder dir("variants");
    dir.Write("morph", Sjis(u8"ヴァ a\n"));
    dir.Write("rules", Sjis(u8"ア イ\n"));
    VariantTables t;
    // "-" as the second name makes B use the table of A, so B() points into t itself; an empty
    // name leaves its table out.
    EXPECT_EQ(rule_tables_load({dir.File("morph"), "-", dir.File("rules"), "", ""}, t), 0);
    EXPECT_TRUE(t.bSharesA);
    EXPECT_EQ(t.B(), &*t.a);
    EXPECT_FALSE(t.d.has_value());
    EXPECT_EQ(rule_tables_free(t), 0);
    EXPECT_EQ(rule_tables_load({dir.File("morph"), "", dir.File("none"), "", ""}, t), VARIANT_OPEN);
    // After the failed load there is nothing to free, which is reported as 1 instead of 0.
    EXPECT_EQ(rule_tables_free(t), 1);
}

}  // namespace
}  // namespace kelva::kvo
