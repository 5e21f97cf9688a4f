/*
 * Checks the rules a word must pass before it is stored or searched for. NormaliseWord brings
 * surface and reading into one form, cuts the ending its type calls for and puts a numeric code in
 * its place; WordTypeOfCode and EndingOfCode lead back from that code to the type and the ending.
 * Registering demands an ending that fits, while searching accepts a partial word.
 * CheckPronounceable and SpokenReading cover what a reading may contain and how it is spoken.
 * Negative results tell which rule was broken.
 */
#include "word_check.h"

#include <gtest/gtest.h>

#include <string>

#include "sjis_char.h"

namespace kelva::lgproc {
namespace {

// The 16-bit units hold Shift-JIS codes, not Unicode, so they are turned back into bytes by
// AppendChar.
std::string Text(const std::u16string& chars) {
    std::string out;
    for (SjisChar c : chars) AppendChar(out, c);
    return out;
}

struct Registration {
    const char* surface;
    const char* reading;
    int type;
    int result;
    // The stored texts and the code are compared only when result is 0.
    const char* storedSurface;
    const char* storedReading;
    int code;
};

TEST(WordCheck, RegistrationNormalisesAndCutsEndings) {
    // 書く, カク with type 11 loses く and ク and becomes 書, カ with code 91. The type matters as well as
    // the ending: る gives 98 for type 11 but 99 for type 12. A surface without a fitting ending is
    // -9, and a reading that does not match the surface's ending is -10. ｶﾞｽ shrinks from three
    // characters to two because the voicing mark joins its kana.
    const Registration cases[] = {
        {"書く", "カク", 11, 0, "書", "カ", 91},
        {"書く", "かく", 11, 0, "書", "カ", 91},  // hiragana readings become katakana
        {"泳ぐ", "オヨグ", 11, 0, "泳", "オヨ", 92},
        {"帰る", "カエル", 11, 0, "帰", "カエ", 98},
        {"買ウ", "カウ", 11, 0, "買", "カ", 90},  // a katakana ending fits too
        {"見る", "ミル", 12, 0, "見", "ミ", 99},
        {"勉強する", "ベンキョースル", 13, 0, "勉強", "ベンキョー", 116},
        {"論ずる", "ロンズル", 13, 0, "論", "ロン", 117},
        {"赤い", "アカイ", 14, 0, "赤", "アカ", 126},
        {"静かだ", "シズカダ", 15, 0, "静か", "シズカ", 127},
        {" 東 京　", "ト ウキョウ", 4, 0, "東京", "トウキョウ", 8},  // spaces are skipped
        {"ab", "エービー", 16, 0, "ＡＢ", "エービー", 532},          // full width, capitals
        {"ｶﾞｽ", "ガス", 1, 0, "ガス", "ガス", 1},
        {"山田", "ヤマダ", 2, 0, "山田", "ヤマダ", 5},
        {"書き", "カキ", 11, -9, "", "", 0},
        {"書く", "カキ", 11, -10, "", "", 0},
        {"する", "スルスル", 13, -7, "", "", 0},  // nothing left before the ending
        {"", "ア", 1, -7, "", "", 0},
        {"雨", "アメ", 0, -11, "", "", 0},
        {"雨", "アメ", 17, -11, "", "", 0},
        {"雨", "", 1, -12, "", "", 0},
    };
    for (const Registration& c : cases) {
        SCOPED_TRACE(std::string(c.surface) + "," + c.reading + "," + std::to_string(c.type));
        NormalWord w;
        ASSERT_EQ(NormaliseWord(c.surface, c.reading, c.type, WordMode::kRegister, w), c.result);
        if (c.result) continue;
        EXPECT_EQ(Text(w.surface), c.storedSurface);
        EXPECT_EQ(Text(w.reading), c.storedReading);
        EXPECT_EQ(w.code, c.code);
        EXPECT_EQ(WordTypeOfCode(w.code), c.type);
    }
}

TEST(WordCheck, LengthLimits) {
    NormalWord w;
    std::string surface;
    for (int i = 0; i < 127; ++i) surface += "字";
    // Type 1 has no ending to cut, so the limits of 127 and 32 characters apply to the texts as
    // given. An overlong surface shares -7 with an empty one.
    EXPECT_EQ(NormaliseWord(surface, "ア", 1, WordMode::kRegister, w), 0);
    EXPECT_EQ(NormaliseWord(surface + "字", "ア", 1, WordMode::kRegister, w), -7);
    std::string reading;
    for (int i = 0; i < 32; ++i) reading += "ア";
    EXPECT_EQ(NormaliseWord("字", reading, 1, WordMode::kRegister, w), 0);
    EXPECT_EQ(NormaliseWord("字", reading + "ア", 1, WordMode::kRegister, w), -8);
}

TEST(WordCheck, SearchModeKeepsClassCodesWhenTheEndingDoesNotFit) {
    NormalWord w;
    // Type 0, refused when registering, is allowed in a search and gives code 0.
    ASSERT_EQ(NormaliseWord("", "", 0, WordMode::kSearch, w), 0);
    EXPECT_EQ(w.code, 0);
    ASSERT_EQ(NormaliseWord("書", "", 11, WordMode::kSearch, w), 0);
    // No ending of type 11 fits 書, so the surface stays whole and the code stands for the type in
    // general. With 書く the ending fits and the exact code 91 is used.
    EXPECT_EQ(w.code, 1000);
    EXPECT_EQ(Text(w.surface), "書");
    ASSERT_EQ(NormaliseWord("書く", "", 11, WordMode::kSearch, w), 0);
    EXPECT_EQ(w.code, 91);
    EXPECT_EQ(Text(w.surface), "書");
    EXPECT_EQ(NormaliseWord("書", "", 17, WordMode::kSearch, w), -11);
    // 98 belongs to type 11 and 117 to type 13, which the class codes 1000 and 1002 cover. 1001 is
    // another class, and an ordinary code such as 5 does not cover a different one.
    EXPECT_TRUE(SearchCodeCovers(1000, 98));
    EXPECT_TRUE(SearchCodeCovers(1002, 117));
    EXPECT_FALSE(SearchCodeCovers(1001, 98));
    EXPECT_FALSE(SearchCodeCovers(5, 6));
}

TEST(WordCheck, Pronounceability) {
    // ＿ splits a reading into groups, and the rules for a beginning hold again after it: ッ or Ｑ
    // there is -15, ー is -16, and an accent mark or an empty group is -12. A second accent in one
    // group is -13, characters that cannot be spoken or mixed are -14, and ー right after ッ is -17.
    const std::pair<const char*, int> cases[] = {
        {"ガッコー", 0},
        {"ア’メ", 0},
        {"ア”メ＿フ＊ル", 0},  // one accent in each group
        {"ＳＨＩＮＢＵＮ", 0},
        {"ＫＡ’ＳＩ", 0},
        {"カ゜ッコ", 0},
        {"ヒ％ト", 0},
        {"ア－", 0},  // "－" counts as "ー"
        {"’", -12},
        {"’アメ", -12},
        {"アメ＿", -12},
        {"＿アメ", -12},
        {"アメ＿＿アメ", -12},
        {"ア’メ’", -13},
        {"アＸ", -14},
        {"漢字", -14},
        {"ッテ", -15},
        {"ア＿Ｑテ", -15},
        {"ーア", -16},
        {"ア＿ーア", -16},
        {"アッー", -17},
    };
    for (const auto& [reading, result] : cases) {
        SCOPED_TRACE(reading);
        EXPECT_EQ(CheckPronounceable(ToChars(reading)), result);
    }
}

TEST(WordCheck, RomanSpellingsAndAccentMarksAreSpokenAsKatakana) {
    // ＊ and ” both become ’, and ％ is kept. ＆ changes the kana before it: ＧＡ＆ is spoken as カ゜, not
    // ガ with a mark.
    const std::pair<const char*, const char*> cases[] = {
        {"ＳＨＩＮＢＵＮ", "シンブン"}, {"ＫＡ＊ＳＩ", "カ’シ"},  {"ア”メ", "ア’メ"},
        {"ＴＳＵＫＩ％", "ツキ％"},     {"ＧＡ＆ＫＵ", "カ゜ク"}, {"ＹＡＭＡ", "ヤマ"},
        {"ＫＡＫＥ", "カケ"},           {"ＷＡ", "ワ"},           {"アメ", "アメ"},
    };
    for (const auto& [reading, spoken] : cases)
        EXPECT_EQ(SpokenReading(reading), spoken) << reading;
}

TEST(WordCheck, EndingsComeBackInBothScripts) {
    // True asks for the hiragana form, as used in a surface, and false for the katakana form of a
    // reading. Together with the stored 書 and カ, code 91 thus gives back 書く and カク.
    EXPECT_EQ(Text(EndingOfCode(91, true)), "く");
    EXPECT_EQ(Text(EndingOfCode(91, false)), "ク");
    EXPECT_EQ(Text(EndingOfCode(117, true)), "ずる");
    EXPECT_EQ(Text(EndingOfCode(98, true)), "る");
    EXPECT_EQ(Text(EndingOfCode(127, false)), "ダ");
    // Code 1 has no ending, so nothing is added to such a word.
    EXPECT_TRUE(EndingOfCode(1, true).empty());
}

}  // namespace
}  // namespace kelva::lgproc
