// Roman letters: both spelling tables, long vowels, っ, ん, particles and
// capitals, the buffer-size protocol, the option setters and the phrase
// accessors over a converted chain.
#include <cctype>
#include <cstring>

#include "engine.h"
#include "engine_fixture.h"

namespace kelva::hconv::test {
namespace {

using RomanLetters = EngineTest;

using Options = std::array<unsigned char, 8>;
// The tests spell kana under eight option bytes that stay set in the engine until the next setter
// call, so they are set before anything is spelled. Single strings go through Rome(); whole texts
// go through HConvConvert and then the accessors on the chain it returns. In this set, byte 0 = 1
// picks spellings such as "si" and "tu", and byte 1 = 2 writes ー by repeating the vowel.
constexpr Options kDefaults = {1, 2, 1, 3, 1, 1, 0, 0};

// A result other than 0 becomes text, so a refusal can stand in the same table as a spelling: 漢 is
// no kana and gives "result -1".
std::string Rome(const std::string& kana, const Options& options, int capitals = 0) {
    HConvPhraseRomeEnv(options.data());
    char buffer[256];
    const int r = HConvGetRomeString(kana.c_str(), capitals, buffer, sizeof buffer);
    return r == 0 ? buffer : "result " + std::to_string(r);
}

// Changes are pairs of byte position and value over kDefaults: {{6, 1}, {1, 3}} gives {1, 3, 1, 3,
// 1, 1, 1, 0}. Positions must stay within 0 to 7, since nothing checks them.
Options With(std::initializer_list<std::pair<int, unsigned char>> changes) {
    Options o = kDefaults;
    for (auto [i, v] : changes) o[size_t(i)] = v;
    return o;
}

// Byte 1 always applies to ー, but to a vowel written in kana only when byte 6 is 1: がっこう is
// "gakkou" with byte 6 = 0, and with 1 it becomes "gakkoo" or "gakko-" as byte 1 is 2 or 3.
TEST_F(RomanLetters, SpellingRules) {
    Start();
    // Byte 0 = 3 turns "sya" into "sha" and "mattya" into "matcha"; the value 2 in the cases below
    // also writes ん as "m" before b and p.
    const Options second = With({{0, 3}});
    struct {
        std::string kana;
        Options options;
        std::string want;
    } cases[] = {
        {"しゃしん", kDefaults, "syasin"},
        {"しゃしん", second, "shashin"},
        {"がっこう", kDefaults, "gakkou"},
        {"がっこう", With({{6, 1}, {1, 3}}), "gakko-"},
        {"がっこう", With({{6, 1}, {1, 2}}), "gakkoo"},
        {"とおり", With({{6, 1}, {1, 5}}), "tohri"},
        {"まっちゃ", kDefaults, "mattya"},
        {"まっちゃ", second, "matcha"},
        {"しんぶん", With({{0, 2}}), "shimbun"},
        {"しんぶん", kDefaults, "sinbun"},
        {"さんぽ", With({{0, 2}}), "sampo"},
        {"きんえん", kDefaults, "kin-en"},
        {"こんや", kDefaults, "kon-ya"},
        {"でんわ", kDefaults, "den-wa"},
        {"ラーメン", kDefaults, "raamen"},
        {"ラーメン", With({{1, 3}}), "ra-men"},
        {"ラーメン", With({{1, 0}}), "ramen"},
        {"ヴァイオリン", kDefaults, "vaiorin"},
        {"ヴ", kDefaults, "vu"},
        {"ふじ", kDefaults, "huzi"},
        {"ふじ", second, "fuji"},
        {"つづく", second, "tsuzuku"},
        {"ちぢむ", kDefaults, "tizimu"},
        {"ティー", kDefaults, "thii"},
        {"てゅ", kDefaults, "teyu"},  // no first spelling: kana by kana
        {"てゅ", second, "tyu"},
        {"ファン", kDefaults, "fan"},
        {"ヶ", kDefaults, "ga"},
        {"あっ", kDefaults, "a'"},
        {"っっか", kDefaults, "tukka"},
        {"ｶﾞｯｺｳ", kDefaults, "gakkou"},  // half-width kana made full-width first
        {"ＡＢＣ、あ。", kDefaults, "ABC,a."},
        {"を", kDefaults, "o"},
        {"漢", kDefaults, "result -1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rome(c.kana, c.options), c.want) << c.kana;
    // Capitals 2 leaves the extent to option byte 2: 1 raises the first letter, 2 the whole
    // string. Capitals 1 raises nothing here.
    EXPECT_EQ(Rome("とうきょう", kDefaults, 2), "Toukyou");
    EXPECT_EQ(Rome("とうきょう", With({{2, 2}}), 2), "TOUKYOU");
    EXPECT_EQ(Rome("とうきょう", kDefaults, 1), "toukyou");
}

// Random kana under random options: letters only or -1, never a crash.
TEST_F(RomanLetters, RandomKanaUnderAnyOptions) {
    Start();
    // The fixed seed makes a failing round repeatable, and the unsigned arithmetic wraps by
    // definition.
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 5000; ++i) {
        Options options;
        for (auto& b : options) b = uint8_t(next() % 6);
        HConvPhraseRomeEnv(options.data());
        std::string kana;
        for (uint32_t n = next() % 10; n > 0; --n) {
            // Six picks in ten are hiragana (0x829F to 0x82F1), three are katakana (0x8340 to
            // 0x8396) and one is ー. The katakana range passes over 0x837F, which is no
            // code-page-932 character.
            const uint32_t pick = next() % 10;
            const uint16_t code = pick < 6   ? uint16_t(0x829F + next() % 83)
                                  : pick < 9 ? uint16_t(0x8340 + next() % 87)
                                             : uint16_t(0x815B);
            kana += char(code >> 8);
            kana += char(code & 0xFF);
        }
        char buffer[128];
        const int r = HConvGetRomeString(kana.c_str(), int(next() % 3), buffer, sizeof buffer);
        // A positive result would ask for a larger buffer, so this also requires that nine kana at
        // most fit in 128 bytes.
        ASSERT_TRUE(r == 0 || r == -1) << i;
        if (r != 0) continue;
        // The cast matters because isalpha is undefined for a negative char.
        for (const char* c = buffer; *c; ++c)
            ASSERT_TRUE(std::isalpha(uint8_t(*c)) || *c == '-' || *c == '\'') << i << " " << buffer;
    }
}

TEST_F(RomanLetters, BufferSizesAndOptionSetters) {
    Start();
    char buffer[8];
    // The filler shows whether a refused call wrote anything. "kana" needs five bytes with its
    // terminator: size 4 returns 5 both times, and size 5 is just enough.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(HConvGetRomeString("かな", 0, buffer, 4), 5) << "length + 1";
    EXPECT_EQ(HConvGetRomeString("かな", 0, buffer, 4), 5);
    EXPECT_EQ(buffer[0], '#') << "a buffer too small stays unwritten";
    EXPECT_EQ(HConvGetRomeString("かな", 0, buffer, 5), 0);
    EXPECT_STREQ(buffer, "kana");

    const unsigned char four[4] = {2, 3, 1, 2};
    ASSERT_EQ(HConvSetRomeEnv(four), 1);
    // The pointer is fetched once and read again after the second setter, so the check there
    // relies on the options being changed in place.
    const uint8_t* env = Engine::Instance().Areas().FindOrCreate()->romeEnv;
    EXPECT_EQ(std::vector<uint8_t>(env, env + 9),
              (std::vector<uint8_t>{2, 3, 1, 2, 1, 1, 3, 0, 0}));
    // Values beyond those used elsewhere are stored as given, and the ninth byte stays 0.
    const unsigned char eight[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(HConvPhraseRomeEnv(eight), 1);
    EXPECT_EQ(std::vector<uint8_t>(env, env + 9),
              (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 0}));
}

class RomanPhrases : public RomanLetters {
  protected:
    void SetUp() override {
        RomanLetters::SetUp();
        fake_.AddWord("写真", 1, 1, 81, 57, Data({Entry(1, {"しゃしん"})}));
        fake_.AddWord("は", 35, 35, 0, 55, {});
        fake_.AddWord("こんにちは", 19, 25, 105, 13, {});
        fake_.AddWord("漢字", 1, 1, 81, 57, Data({Entry(1, {"かんじ"})}));
        fake_.AddWord("へ", 33, 34, 0, 55, {});
        Start();
        HConvPhraseRomeEnv(kDefaults.data());
    }
    // The text lives in a member so that it outlasts the call; the next Convert overwrites it. A
    // failed conversion is only recorded, so the returned pointer may be null.
    HConvPhrase* Convert(const std::string& text, int flags) {
        buffer_ = text + '\0';
        HConvPhrase* first = nullptr;
        EXPECT_EQ(HConvConvert(buffer_.data(), 0, flags, &first), 1);
        return first;
    }
    std::string buffer_;
};

TEST_F(RomanPhrases, PhrasesParticlesAndResultStrings) {
    // Flags 3: every word a record of its own, as roman letters want.
    HConvPhrase* first = Convert("写真は漢字へ", 3);
    ASSERT_NE(first, nullptr);
    std::vector<std::string> phrases;
    char buffer[64];
    // HConvPhraseNext steps by phrase, not by record: the four words of this text come out as two
    // strings.
    for (HConvPhrase* p = first; p; p = HConvPhraseNext(p)) {
        ASSERT_EQ(HConvPhraseRome(p, buffer, sizeof buffer), 0);
        phrases.push_back(buffer);
    }
    // A capital at the text's start; は and へ as particles, each in the
    // phrase of its word ("-" after ん before w).
    EXPECT_EQ(phrases, (std::vector<std::string>{"Syasin-wa", "kanzie"}));
    // After flags 3 the result string is in roman letters with a space after each phrase, the last
    // included; after flags 0, below, it is the kana reading without spaces.
    ASSERT_EQ(HConvGetResultString(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Syasin-wa kanzie ");

    // Words with their particles: two words of plain nouns make one
    // phrase, "-" between them (option byte 3 = 3).
    first = Convert("写真は漢字へ", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HConvPhraseNext(first), nullptr);
    ASSERT_EQ(HConvPhraseRome(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Syasinha-kanzihe") << "は and へ inside a word are no particles";
    EXPECT_EQ(HConvPhraseGradeMax(first), 10) << "写真 is in no filter level";
    ASSERT_EQ(HConvPhraseHyouki(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "写真は漢字へ");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(HConvPhraseHyouki(first, buffer, 12), 13) << "exactly the length: needs one more";
    EXPECT_EQ(buffer[0], '#');

    ASSERT_EQ(HConvGetResultString(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "しゃしんはかんじへ");
    // Nine kana of two bytes each and the terminator make 19.
    EXPECT_EQ(HConvGetResultString(first, buffer, 4), int(std::strlen("しゃしんはかんじへ") + 1));

    first = Convert("こんにちは", 3);
    // The word is one dictionary entry, yet its final は is spelled "wa", unlike the は within the
    // joined record above.
    ASSERT_EQ(HConvPhraseRome(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Konnitiwa");
}

// こんにちは was added without readings. With option byte 7 = 1 its phrase succeeds with an empty
// string, and the "#" put in the buffer beforehand proves that the terminator was written.
TEST_F(RomanPhrases, WithoutReadingsAPhraseOfItsOwnSpellsNothing) {
    const Options own = With({{7, 1}});
    HConvPhraseRomeEnv(own.data());
    HConvPhrase* first = Convert("こんにちは", 0);
    char buffer[16] = "#";
    EXPECT_EQ(HConvPhraseRome(first, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
}  // namespace kelva::hconv::test
