#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "latin_reading.h"
#include "lgproc_fixture.h"
#include "number_segments.h"
#include "platform/cp932.h"
#include "sjis_char.h"

namespace kelva::lgproc {
namespace {

using testing::ContextTest;

// Digits, numerals, counters with their sound-change classes, currency
// signs, dots and dashes, and the characters of the katakana and letter
// runs the tests read.
class NumberTest : public ContextTest {
  protected:
    wordlist::Dictionary MakeDictionary() override {
        auto d = ContextTest::MakeDictionary();
        wordlist::AddNumberWords(d);
        return d;
    }

    // The katakana of the phonetic string: what is read, without marks.
    std::string Reading() const {
        std::string out;
        for (size_t i = 0; i + 1 < result_.size(); i += 2) {
            const SjisChar c = CharAt(result_, i);
            if ((c >= 0x8340 && c <= 0x8396) || c == 0x815B) AppendChar(out, c);
        }
        return out;
    }
    int Count(const char* mark) const {
        int n = 0;
        for (size_t at = result_.find(mark); at != std::string::npos;
             at = result_.find(mark, at + 1))
            n += at % 2 == 0;
        return n;
    }
    void SetNumeric(unsigned short mode) { ASSERT_EQ(LNG_setNumeric(context_, mode), 0); }

    struct ReadingCase {
        const char* text;
        unsigned short numericMode;
        const char* reading;
    };
    void ExpectReadings(const std::vector<ReadingCase>& cases) {
        for (const auto& k : cases) {
            SetNumeric(k.numericMode);
            EXPECT_EQ(Analyze(k.text), 0) << k.text;
            EXPECT_EQ(Reading(), k.reading) << k.text << " in numeric mode " << k.numericMode;
        }
    }
};

TEST_F(NumberTest, DigitStringsByNumericMode) {
    std::string ones, onesRead;
    for (int i = 0; i < 30; ++i) ones += "１", onesRead += "イチ";
    const std::vector<ReadingCase> cases = {
        {"１２３４５", 1, "イチマンニセンサンビャクヨンジューゴ"},
        {"１２３４５", 2, "イチマンニセンサンビャクヨンジューゴ"},
        {"１２３４５", 3, "イチニサンヨンゴ"},
        {"１００１", 1, "センイチ"},
        {"1,000", 1, "セン"},
        {"1,000", 3, "イチゼロゼロゼロ"},
        {"１，２３４，５６７", 1, "ヒャクニジューサンマンヨンセンゴヒャクロクジューナナ"},
        {"００７", 1, "ゼロゼロナナ"},
        {"０", 1, "ゼロ"},
        {ones.c_str(), 1, onesRead.c_str()},
        // Large numbers: the lowest group drops a leading one, higher groups keep it.
        {"１２万", 1, "ジューニマン"},
        {"３億", 1, "サンオク"},
        {"１兆", 1, "イッチョー"},
        {"１００万", 1, "ヒャクマン"},
        {"５０００万", 1, "ゴセンマン"},
        {"１２３４５６７８", 1, "イッセンニヒャクサンジューヨンマンゴセンロッピャクナナジューハチ"},
        {"１００００", 1, "イチマン"},
        // Decimals and dotted sequences.
        {"３．１４", 1, "サンテンイチヨン"},
        {"３．１４", 2, "サンテンイチヨン"},
        {"０．０５", 1, "ゼロテンゼロゴ"},
        {"１９２．１６８．０．１", 1, "イチキューニテンイチロクハチテンゼロテンイチ"},
        {"１９２．１６８．０．１", 2,
         "ヒャクキュージューニテンヒャクロクジューハチテンゼロテンイチ"},
        // The digit commands decide whatever the mode.
        {"＜棒読み：１２３＞", 1, "イチニサン"},
        {"＜桁読み：１２３＞", 3, "ヒャクニジューサン"},
        {"＜棒読み：１２３＞４５", 1, "イチニサンヨンジューゴ"},
        {"４５＜桁読み：１２３＞", 3, "ヨンゴヒャクニジューサン"},
    };
    ExpectReadings(cases);
}

TEST_F(NumberTest, SoundChangesOfNumeralsAndCounters) {
    const std::vector<ReadingCase> cases = {
        {"一本", 1, "イッポン"},
        {"二本", 1, "ニホン"},
        {"三本", 1, "サンボン"},
        {"六本", 1, "ロッポン"},
        {"八本", 1, "ハッポン"},
        {"十本", 1, "ジュッポン"},
        {"何本", 1, "ナンボン"},
        {"１０００本", 1, "センボン"},
        {"３０分", 1, "サンジュップン"},
        {"１１人", 1, "ジューイチニン"},
        {"２０人", 1, "ニジューニン"},
        {"１６００", 1, "センロッピャク"},
        {"３００本", 1, "サンビャッポン"},
        {"３００", 1, "サンビャク"},
        {"６００", 1, "ロッピャク"},
        {"８００", 1, "ハッピャク"},
        {"３０００", 1, "サンゼン"},
        {"８０００", 1, "ハッセン"},
        {"六百", 1, "ロッピャク"},
        {"八百", 1, "ハッピャク"},
        {"三千", 1, "サンゼン"},
        {"一分", 1, "イップン"},
        {"三分", 1, "サンプン"},
        {"四分", 1, "ヨンプン"},
        {"六分", 1, "ロップン"},
        {"三階", 1, "サンガイ"},
        {"六個", 1, "ロッコ"},
        {"六冊", 1, "ロクサツ"},
        {"八冊", 1, "ハッサツ"},
        // Native counters.
        {"一人", 1, "ヒトリ"},
        {"二人", 1, "フタリ"},
        {"四人", 1, "ヨニン"},
        {"２人", 1, "フタリ"},
        {"１２人", 1, "ジューニニン"},
        {"１０袋", 1, "ジュップクロ"},
        {"三袋", 1, "ミフクロ"},
        {"三つ", 1, "ミッツ"},
        {"１０つ", 1, "トー"},
        {"４日", 1, "ヨッカ"},
        {"２０日", 1, "ハツカ"},
        {"二十日", 1, "ハツカ"},
        {"一日", 1, "イチニチ"},
        {"５月１日", 1, "ゴガツツイタチ"},
        {"１４日", 1, "ジューヨッカ"},
        {"２４日", 1, "ニジューヨッカ"},
        {"２５日", 1, "ニジューゴニチ"},
        {"１０日", 1, "トーカ"},
        // Dates, times, money, percent, fractions.
        {"１２月２５日", 1, "ジューニガツニジューゴニチ"},
        {"４月", 1, "シガツ"},
        {"７月", 1, "シチガツ"},
        {"９月", 1, "クガツ"},
        {"４時", 1, "ヨジ"},
        {"９時", 1, "クジ"},
        {"１０時３０分", 1, "ジュージサンジュップン"},
        {"２０２６年", 1, "ニセンニジューロクネン"},
        {"￥１００", 1, "ヒャクエン"},
        {"￥1,000", 1, "センエン"},
        {"＄５", 1, "ゴドル"},
        {"$5", 1, "ゴドル"},
        {"１００￥", 1, "ヒャクエン"},
        {"5$", 1, "ゴドル"},
        {"１００円", 1, "ヒャクエン"},
        {"４円", 1, "ヨエン"},
        {"５０％", 1, "ゴジュッパーセント"},
        {"１％", 1, "イッパーセント"},
        {"３分の１", 1, "サンブンノイチ"},
        {"五・六人", 1, "ゴーロクニン"},
        {"１７日", 1, "ジューシチニチ"},
        {"２９日", 1, "ニジュークニチ"},
        {"１．５", 1, "イッテンゴ"},
        {"１０．５", 1, "ジュッテンゴ"},
        {"８．５", 1, "ハッテンゴ"},
    };
    ExpectReadings(cases);
}

// A number is one accent phrase whatever its digits: no boundary after a
// place or unit word, nor at a decimal point, nor before the counter of a
// fraction; two numbers side by side stay apart.
TEST_F(NumberTest, NumbersAreOneAccentPhrase) {
    for (const char* text : {"十五日", "１５日", "１００１", "１０１５", "１５００", "１１０",
                             "１５０００", "２５．５", "３．１４", "２．５個", "０．５"}) {
        EXPECT_EQ(Analyze(text), 0) << text;
        EXPECT_EQ(Count("　"), 0) << text << " read " << kelva::platform::ToUtf8(result_);
    }
    EXPECT_EQ(Analyze("五・六人"), 0);
    EXPECT_EQ(Count("・"), 1);
}

TEST_F(NumberTest, DigitRunsReadOneByOneWithPausesAtHyphens) {
    struct Case {
        const char* text;
        unsigned short numericMode;
        const char* reading;
        int pauses;
    } cases[] = {
        {"０３－１２３４", 3, "ゼロサンイチニサンヨン", 1},
        {"０３－１２３４－５６７８", 1, "ゼロサンイチニサンヨンゴロクナナハチ", 2},
        {"１２３－４５６７", 3, "イチニサンヨンゴロクナナ", 1},
    };
    for (const auto& k : cases) {
        SetNumeric(k.numericMode);
        EXPECT_EQ(Analyze(k.text), 0) << k.text;
        EXPECT_EQ(Reading(), k.reading) << k.text;
        // The unit's own end is a pause too.
        EXPECT_EQ(Count("，"), k.pauses + 1) << k.text;
    }
}

// A decimal point is read テン inside the sentence; it ends no sentence.
TEST_F(NumberTest, DecimalPointsEndNoSentence) {
    for (const char* text : {"３．１４", "１９２．１６８．０．１", "3.14"}) {
        EXPECT_EQ(Analyze(text), 0) << text;
        EXPECT_EQ(Count("．"), 0) << text;
    }
    // A period after the number still ends the sentence.
    EXPECT_EQ(Analyze("３．１４．"), 0);
    EXPECT_EQ(Count("．"), 1);
}

TEST_F(NumberTest, CurrencySignWithoutNumberIsAWord) {
    EXPECT_EQ(Analyze("￥"), 0);
    EXPECT_EQ(Reading(), "エン");
    // In sign mode 2 the sign stays before the number.
    ASSERT_EQ(LNG_setSign(context_, 2), 0);
    EXPECT_EQ(Analyze("￥１００"), 0);
    EXPECT_EQ(Reading(), "エンヒャク");
}

TEST_F(NumberTest, KatakanaRunsBecomeOneLoanword) {
    struct Case {
        const char* text;
        const char* phonetic;
    } cases[] = {
        // A dictionary word and fallback characters: broken and joined, with
        // the accent on the third mora from the end, moved back over "ー".
        {"コンピューター", "コンピュ’ーター，"},
        // Only fallback characters: joined as well.
        {"コンピュータ", "コンピュ’ータ，"},
        {"ジョン・スミス", "ジョ’ン・ス’ミス，"},
        // Letters stay letters, read as one compound; a dictionary word
        // among them is spelled out.
        {"ＡＢＣ", "エービーシ’ー，"},
        {"ＡＢ", "エービ’ー，"},
        // Dots that are no decimal points are symbols: a pause, not read.
        {"コン．", "コ’ン．"},
        {"コン・", "コ’ン，"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Analyze(k.text), 0) << k.text;
        EXPECT_EQ(result_, k.phonetic) << k.text;
    }
}

// A word of Latin letters the dictionary does not know: written in lower
// case (or with only its first letter capital) it is read by the
// letter-to-kana rule, in capitals it is spelled out; a known word keeps its
// dictionary reading whatever its case.
class LatinWordTest : public NumberTest {
  protected:
    wordlist::Dictionary MakeDictionary() override {
        auto d = NumberTest::MakeDictionary();
        auto words = wordlist::ParseWordList(
            "Ｗ,ダブリュー,0\nＥ,イー,0\nＴ,ティー,0\nＳ,エス,0\nＣＡＴ,キャット,1,1\n"
            "ＳＩ,エスアイ,0\nＧＮ,ジーエヌ,0\nＭＹ,マイ,0\nＳＥＬＦ,セルフ,0\nＭＡＩＬ,メール,0\n");
        d.words.insert(d.words.end(), words.begin(), words.end());
        return d;
    }
};

TEST_F(LatinWordTest, LowerCaseWordsReadByTheRuleCapitalsSpelledOut) {
    struct Case {
        const char* text;
        const char* reading;
    } cases[] = {
        {"web", "ウェブ"},
        {"ｗｅｂ", "ウェブ"},  // full-width lower case
        {"Web", "ウェブ"},     // only the first letter capital
        {"webで", "ウェブデ"},
        {"test web", "テストウェブ"},
        {"sets", "セッツ"},
        // Capitals, or a capital after the first letter: spelled out.
        {"WEB", "ダブリューイービー"},
        {"ＷＥＢ", "ダブリューイービー"},
        {"wEB", "ダブリューイービー"},
        {"weB", "ダブリューイービー"},
        // A word the rule cannot read (no vowel) is spelled out too.
        {"www", "ダブリューダブリューダブリュー"},
        // Spelled in part (the dictionary's ＡＢ between letters, a letter
        // before it): the rule reads it; a letter before a word is left as
        // it is.
        {"tabs", "タブス"},
        {"wab", "ワブ"},
        {"email", "イーメール"},
        // Abbreviations only, each spelled letter by letter (SI + GN): the
        // rule reads it; short words that are words (MY + SELF) stay.
        {"sign", "サイン"},
        {"SIGN", "エスアイジーエヌ"},
        {"myself", "マイセルフ"},
        // A known word reads as the dictionary says, in any case.
        {"cat", "キャット"},
        {"Cat", "キャット"},
        {"CAT", "キャット"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Analyze(k.text), 0) << k.text;
        EXPECT_EQ(Reading(), k.reading) << k.text;
    }
    // The rule's word is one loanword with its accent on the third mora
    // from the end.
    EXPECT_EQ(Analyze("test"), 0);
    EXPECT_EQ(result_, "テ’ス％ト，");  // ス devoiced
}

TEST(LatinWordReading, TheLetterRule) {
    struct Case {
        const char* word;
        const char* reading;  // "" : spelled out
    } cases[] = {
        // Consonant and vowel to one kana; a final consonant takes the u
        // (t, d: o) column.
        {"web", "ウェブ"},
        {"test", "テスト"},
        {"blog", "ブログ"},
        {"print", "プリント"},
        {"video", "ビデオ"},
        {"taxi", "タクシー"},  // a final i after two consonants is long
        {"mini", "ミニ"},
        // Consonant pairs and soft c.
        {"shop", "ショップ"},
        {"check", "チェック"},
        {"think", "シンク"},
        {"click", "クリック"},
        {"quick", "クイック"},
        {"space", "スペース"},
        // Vowel pairs, a vowel before r, a closed u, y as a vowel.
        {"free", "フリー"},
        {"cloud", "クラウド"},
        {"download", "ダウンロード"},
        {"show", "ショー"},
        {"server", "サーバー"},
        {"number", "ナンバー"},
        {"happy", "ハッピー"},
        // igh and a final ign: a long i, the g silent.
        {"light", "ライト"},
        {"high", "ハイ"},
        {"align", "アライン"},
        // A silent final e; the vowel before one consonant says its name.
        {"game", "ゲーム"},
        {"code", "コード"},
        {"time", "タイム"},
        {"mobile", "モバイル"},
        {"online", "オンライン"},
        {"page", "ページ"},
        {"five", "ファイブ"},
        {"simple", "シンプル"},
        // u saying its name: ユー, but ウー after r, l, j, s, sh, ch.
        {"cute", "キュート"},
        {"tune", "チューン"},
        {"menu", "メニュー"},
        {"rule", "ルール"},
        {"flute", "フルート"},
        {"guru", "グルー"},
        // A short vowel before a final stop or a doubled one: ッ.
        {"chat", "チャット"},
        {"box", "ボックス"},
        {"dash", "ダッシュ"},
        {"summer", "サマー"},
        // Spelled out: no vowel, four consonants in a row, q without u,
        // three letters that are not consonant-vowel-consonant, too short.
        {"http", ""},
        {"html", ""},
        {"www", ""},
        {"strengths", ""},
        {"qatar", ""},
        {"api", ""},
        {"usb", ""},
        {"ab", ""},
        {"abcdefghijklmnopqrstu", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(LatinWordReading(k.word), k.reading) << k.word;
}

TEST(LoanwordAccent, ThirdMoraFromTheEnd) {
    struct Case {
        const char* reading;
        int accent;
    } cases[] = {
        {"パ", 0},       {"パン", 1},       {"テレビ", 1},   {"コンピューター", 3},
        {"ガッコー", 1}, {"マッサージ", 3}, {"ロンドン", 1}, {"アメリカ", 2},
    };
    for (const auto& k : cases) EXPECT_EQ(LoanwordAccent(k.reading), k.accent) << k.reading;
}

// Analyses with division and returns the pieces as (text, flags).
class DivisionTest : public NumberTest {
  protected:
    std::vector<std::pair<std::string, int>> Divide(const char* text, unsigned division = 3) {
        LNG_ANALYZEPARAM p{};
        p.text = text;
        LNG_DIVIDEDTEXT* chain = nullptr;
        EXPECT_EQ(LNG_analyzeEx(context_, &p, division, &chain), 0) << text;
        result_ = p.result ? p.result : "";
        std::free(p.result);
        std::vector<std::pair<std::string, int>> pieces;
        for (LNG_DIVIDEDTEXT* n = chain; n; n = n->next) pieces.push_back({n->text, n->flags});
        EXPECT_EQ(LNG_DividedTextFree(chain), 0);
        return pieces;
    }
};

using Pieces = std::vector<std::pair<std::string, int>>;

TEST_F(DivisionTest, PiecesAreTheCallersOwnText) {
    struct Case {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"今日は晴れ。明日は雨。", {{"今日は", 2}, {"晴れ。", 3}, {"明日は", 2}, {"雨。", 3}}},
        // Half-width katakana, ASCII digits and a thousands comma that the
        // analysis removed come back as given.
        {"ｺﾝﾋﾟｭｰﾀｰは1,000円。", {{"ｺﾝﾋﾟｭｰﾀｰは", 2}, {"1,000円。", 3}}},
        // A katakana run of a dictionary word and fallbacks is one piece.
        {"コンピューターは", {{"コンピューターは", 3}}},
        // The currency sign moved behind its number ends the number's piece.
        {"￥１００です", {{"￥１００です", 3}}},
        {"ＡＢＣは", {{"ＡＢＣは", 3}}},
        // Lower-case letters and line breaks inside the unit.
        {"abcは\r\n晴れ", {{"abcは\r\n", 2}, {"晴れ", 3}}},
        // A long-vowel mark the scanning dropped is in the piece.
        {"ーコン", {{"ーコン", 3}}},
        // Words whose text cannot be found (a pronunciation command): the
        // rest of the unit is one piece.
        {"＜発音：今日：キョ’ー＞は晴れ", {{"＜発音：今日：キョ’ー＞は晴れ", 3}}},
        // A unit of spaces has no words and no piece.
        {"雨。　", {{"雨。", 3}}},
    };
    for (const auto& k : cases) EXPECT_EQ(Divide(k.text), k.pieces) << k.text;
}

TEST_F(DivisionTest, MarksInThePhoneticString) {
    Divide("今日は晴れ。", 3);
    EXPECT_EQ(result_, "キョ’ーワ　＄Ｗハレ．＄Ｗ＄Ｓ");
    Divide("今日は晴れ。", 2);
    EXPECT_EQ(result_, "キョ’ーワ　＄Ｗハレ．＄Ｗ");
    Divide("今日は晴れ。", 1);
    EXPECT_EQ(result_, "キョ’ーワ　ハレ．＄Ｓ");
    // The moved currency sign carries the marks of the number.
    const Pieces money = {{"￥１００", 2}, {"今日", 3}};
    EXPECT_EQ(Divide("￥１００今日", 2), money);
    EXPECT_NE(result_.find("ヒャクエン＄Ｗキョ"), std::string::npos) << result_;
    // Without division nothing is handed out.
    LNG_ANALYZEPARAM p{};
    p.text = "今日は晴れ。";
    LNG_DIVIDEDTEXT* chain = reinterpret_cast<LNG_DIVIDEDTEXT*>(8);
    EXPECT_EQ(LNG_analyzeEx(context_, &p, 0, &chain), 0);
    EXPECT_EQ(chain, nullptr);
    std::free(p.result);
}

TEST_F(DivisionTest, PiecesOfSeveralUnitsFollowEachOther) {
    const Pieces pieces = Divide("雨。\n\n晴れ！");
    // The blank line is a unit of its own without words; the line break
    // after it opens the next unit.
    const Pieces expected = {{"雨。", 3}, {"\n晴れ！", 3}};
    EXPECT_EQ(pieces, expected);
}

}  // namespace
}  // namespace kelva::lgproc

namespace kelva::lgproc {
namespace {

// Random texts of numbers, counters, signs, dots, dashes, katakana and
// letters, in every numeric and sign mode: the analysis succeeds and the
// pieces put together give back the caller's text byte for byte.
TEST_F(DivisionTest, RandomTextsComeBackWhole) {
    const char* const parts[] = {"１", "２",   "０",     "3",  "7",    ",",    "，", "．",
                                 ".",  "・",   "－",     "-",  "十",   "百",   "万", "億",
                                 "本", "人",   "日",     "袋", "月",   "円",   "￥", "$",
                                 "％", "コン", "ピュー", "ｺﾝ", "ﾋﾟｭｰ", "ター", "Ａ", "b",
                                 "Ｃ", "は",   "今日",   "（", "）",   "、",   "。", "！"};
    std::mt19937 random(kelva::testing::TestSeed());
    std::uniform_int_distribution<size_t> pick(0, std::size(parts) - 1), length(1, 24);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // A unit of nothing but spaces and line breaks has no words and no
        // piece: none is made (after a sentence end, a line break or a
        // command, and at the end of the text).
        std::string_view prev = "。";
        for (size_t n = length(random); n > 0; --n) {
            std::string_view part;
            do {
                part = parts[pick(random)];
            } while ((part == "　" || part == "\r\n") &&
                     (n == 1 || prev == "。" || prev == "！" || prev == "\r\n" ||
                      prev.ends_with(">") || prev.ends_with("＞")));
            text += part;
            prev = part;
        }
        SetNumeric(static_cast<unsigned short>(1 + round % 3));
        ASSERT_EQ(LNG_setSign(context_, static_cast<unsigned short>(1 + round / 3 % 2)), 0);
        std::string joined;
        for (const auto& [piece, flags] : Divide(text.c_str())) {
            joined += piece;
            EXPECT_TRUE(flags >= 1 && flags <= 3) << text;
        }
        EXPECT_EQ(joined, text) << "seed " << kelva::testing::TestSeed() << " round " << round;
    }
}

}  // namespace
}  // namespace kelva::lgproc
