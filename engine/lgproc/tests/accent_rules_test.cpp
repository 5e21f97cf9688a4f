// Accent nuclei, accent phrases and pauses of whole sentences analysed
// with the fixture dictionary.
#include "accent_rules.h"

#include "analysis_context.h"
#include "lgproc_fixture.h"

namespace kelva::lgproc::testing {
namespace {

class AccentTest : public ContextTest {
  protected:
    wordlist::Dictionary MakeDictionary() override {
        auto d = ContextTest::MakeDictionary();
        wordlist::AddNumberWords(d);
        auto words = wordlist::ParseWordList(
            "東京,トーキョー,8,0\n駅,エキ,1,1\n英,エー,1,1\n語,ゴ,1,0\n"
            "の,ノ,149,0\nが,ガ,140,0\n「,,530\n」,,530\n？,,534\n"
            "花,ハナ,1,2\n島,シマ,1,2\n"
            "東京大学生活協同組合連合,トーキョーダイガクセーカツキョードークミアイレンゴー,1,5\n"
            "行,イ,91,0\nまし,マシ,252,1\nしかし,シカシ,25,2\nその,ソノ,73,0\n猫,ネコ,1,1\n"
            "日本,ニホン,8,2\n都,ト,1,1\nふ,フ,1,0\nぁ,ァ,1,0\n生活協同,セーカツキョードー,1,0\n");
        for (auto& w : words) {
            // Compound rules: 駅 puts the nucleus on the left part's last
            // mora (C3), 語 makes the compound flat (C4).
            if (w.surface == "駅") w.accentPair = 12;
            if (w.surface == "語") w.accentPair = 13;
            if (w.surface == "まし") w.accentPair = 7, w.extra = 7;
        }
        d.words.insert(d.words.end(), words.begin(), words.end());
        return d;
    }
};

TEST_F(AccentTest, GoldenSentences) {
    const struct {
        const char* what;
        const char* text;
        const char* phonetic;
    } cases[] = {
        // Two flat nouns: the nucleus goes to the right word's first mora.
        {"compound of flat nouns", "東京大学", "トーキョーダ’イガ＆ク，"},
        {"compound rule C3, moved off the long vowel", "東京駅", "トーキョ’ーエキ，"},
        {"compound rule C4", "英語", "エーゴ，"},
        {"verb and auxiliary (F4@1)", "読みます", "ヨミマ’ス，"},
        {"copula after a flat noun (F2@1)", "学校です", "ガッコーデ’ス，"},
        {"copula after an accented noun keeps its nucleus", "雨です", "ア’メデス，"},
        {"noun and particle chain stays flat", "学校には", "ガッコーニワ，"},
        {"numeral and counter", "三本", "サンボン，"},
        {"short accented number before a pause", "七冊。", "ナ＊ナサツ％．"},
        {"counter with a sound change", "四分。", "ヨ＊ンプン．"},
        {"a number in a sentence keeps the plain mark", "七冊の雨", "ナ’ナサツノ　ア＊メ，"},
        {"list with a middle dot", "学校・大学", "ガッコー・ダイガ＆ク，"},
        {"question", "雨？", "ア’メ？"},
        // The comma's phrase has no word left; the stretch starts after it.
        {"comma inside a sentence", "学校には、明日は雨が鏡に花が島に",
         "ガッコーニワ，アシ％タ’ワ　ア＊メガ＆　カガ＆ミ＊ニ　ハナ＊ガ＆　シマ＊ニ，"},
        // The particle left after the quote modifies the next flat phrase.
        {"quotes and brackets", "「雨」は花", "ア’メ，ワハナ，"},
        {"accented phrase after an accented one", "雨が大学生", "ア’メガ＆　ダイガ＆＊ク％セー，"},
        {"a short modifier with の takes the noun's accent", "雨の大学生",
         "アメノダイガ＆’ク％セー，"},
        {"an adnominal before its noun", "その猫", "ソノネ’コ，"},
        {"two flat phrases of one link are one accent phrase", "学校に行く", "ガッコーニイク，"},
        {"an accented phrase keeps its own", "雨に行く", "ア’メニ　イク，"},
        {"verb and auxiliaries", "読みました", "ヨミマ’シ％タ，"},
        {"pause after a conjunction", "しかし雨", "シ％カ’シ・ア’メ，"},
        {"short kanji word after a short kanji head stays flat", "東京都", "トーキョート，"},
        {"place name and language", "日本語", "ニホンゴ，"},
        {"a flat kanji compound keeps the compound flat", "東京生活協同",
         "トーキョーセーカツ％キョードー，"},
        {"a reading in parts is one accent phrase per part",
         "<発音:東京大学:トーキョー＿ダ’イガク>です", "トーキョー　ダ’イガ＆クデス，"},
        {"a lone small kana joins the kana before it", "ふぁ", "ファ，"},
        {"a number that a number follows, then its counter", "五・六人", "ゴー・ロクニ＊ン，"},
        // More than 13 morae since the last pause and a head far away: a
        // short pause; the の link binds too tightly for one.
        {"long sentence gets a pause", "東京大学の学校には明日は雨が鏡に花が島に",
         "トーキョーダ’イガ＆クノ　ガッコーニワ・アシ％タ’ワ　ア＊メガ＆　カガ＆ミ＊ニ　ハナ＊ガ＆"
         "　"
         "シマ＊ニ，"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Analyze(k.text), 0) << k.what;
        EXPECT_EQ(result_, k.phonetic) << k.what;
    }
}

// Rules that words of the fixture dictionary do not reach, on words made
// by hand: all of one phrase unless the case says otherwise.
PhoneticWord Word(const char* reading, int category, int accent, int code = 0) {
    PhoneticWord w;
    w.reading = ToChars(reading);
    w.category = uint8_t(category);
    w.accentType = w.accentPosition = accent;
    w.posCode = code;
    w.phrase = 0;
    return w;
}

PhoneticWord WithRule(PhoneticWord w, int slot, int type, int offset) {
    w.accentAttributes[2 + 2 * slot] = uint8_t(type);
    w.accentAttributes[3 + 2 * slot] = uint8_t(offset);
    return w;
}

PhoneticWord InPhrase(PhoneticWord w, int phrase) {
    w.phrase = phrase;
    return w;
}

// Each phrase but the last modifies the next with the given link kind.
std::string Accented(std::vector<PhoneticWord> words, int linkKind = 0) {
    UnitToWrite unit;
    unit.words = std::move(words);
    unit.words.back().boundary = kBoundaryComma;
    unit.phrases.assign(size_t(unit.words.back().phrase + 1), PhraseLink{});
    if (linkKind)
        for (size_t p = 0; p + 1 < unit.phrases.size(); ++p)
            unit.phrases[p] = PhraseLink{int(p) + 1, linkKind};
    MoraBuffer morae;
    StringBuffer out(4096, 4096);
    EXPECT_TRUE(ApplyAccentRules(unit, morae));
    EXPECT_EQ(WritePhoneticString(unit, morae, out), 0);
    return std::string(out.Text());
}

TEST(AccentRules, CompoundRulesOnHandMadeWords) {
    PhoneticWord unit = Word("オク", 14, 0, 18);
    unit.boundary = kBoundaryAccentPhrase;
    PhoneticWord suffix = Word("サ", 12, 0);
    suffix.subcategory = 1;
    const struct {
        const char* what;
        std::vector<PhoneticWord> words;
        const char* phonetic;
    } cases[] = {
        // A rule that would move a nucleus already placed, inside a run of
        // auxiliaries, starts a new part marked "”".
        {"long run of auxiliaries",
         {Word("ヨミ", 6, 0), WithRule(Word("マセ", 10, 1, 252), 1, 5, 1),
          WithRule(Word("ラレ", 10, 0, 278), 1, 5, 1)},
         "ヨミマ’セ　ラ”レ，"},
        {"a stem's nucleus on the ending after it",
         {Word("カン", 6, 3, 116), Word("スル", 13, 0, 118)},
         "カンス’ル，"},
        {"no nucleus on the second half of ai",
         {Word("ア", 1, 0), WithRule(Word("カイ", 1, 0), 0, 5, 2)},
         "アカ’イ，"},
        {"two-mora adjective before a suffix", {Word("タカ", 7, 2), suffix}, "タ’カサ，"},
        {"final particle of code 214 after a flat part",
         {Word("ガッコー", 1, 0), Word("カシラ", 9, 0, 214), Word("ネ", 9, 0, 201)},
         "ガッコーカシラ’ネ，"},
        // The negative ん keeps the nucleus of ツギ (type 1) but flattens
        // a longer noun's final accent (type 2).
        {"ん after ツギ",
         {Word("ツギ", 1, 2), WithRule(Word("ン", 10, 0, 251), 0, 2, 0)},
         "ツギ＆’ン，"},
        {"ん after a longer noun",
         {Word("アタマ", 1, 3), WithRule(Word("ン", 10, 0, 251), 0, 2, 0)},
         "アタマン，"},
        // A unit word that ends a number another number follows, far from
        // the last break, takes a phrase break instead of its accent
        // phrase boundary; near, it keeps that boundary.
        {"unit word far from the last break",
         {Word("ナガナガナガナガナガナガナ", 1, 0), Word("イチ", 14, 0, 12), unit,
          Word("ニ", 14, 0, 12)},
         "ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆ナイチオ’ク／ニ，"},
        {"unit word near the last break",
         {Word("イチ", 14, 0, 12), unit, Word("ニ", 14, 0, 12)},
         "イチオ’ク　ニ，"},
    };
    for (const auto& k : cases) EXPECT_EQ(Accented(k.words), k.phonetic) << k.what;
}

TEST(AccentRules, JoinedVerbCombinesAsAVerb) {
    // A godan stem joined with its continuative ending (a noun by its
    // code) before ます: the rule after verbs puts the nucleus on マ.
    PhoneticWord joined = Word("ナリ", 1, 2, 1);
    joined.subcategory = 8;
    joined.joinedCategory = 6;
    const PhoneticWord masu = WithRule(Word("マス", 10, 1, 252), 1, 5, 1);
    EXPECT_EQ(Accented({joined, masu}), "ナリマ’ス，");
    // The same word as a noun keeps its own nucleus.
    joined.joinedCategory = 0;
    EXPECT_EQ(Accented({joined, masu}), "ナリ’マス，");
}

TEST(AccentRules, FlatPhrasesMergeOnlyBeforeAShortWholePhrase) {
    const PhoneticWord noun = Word("ガッコー", 1, 0), ni = Word("ニ", 9, 0, 142);
    PhoneticWord suru = InPhrase(Word("スル", 6, 0), 1);
    suru.accentAttributes[0] = 1;  // begins an accent phrase
    const struct {
        const char* what;
        std::vector<PhoneticWord> words;
        const char* phonetic;
    } cases[] = {
        {"a short phrase joins the flat phrase that modifies it",
         {noun, ni, InPhrase(Word("イク", 6, 0), 1)},
         "ガッコーニイク，"},
        {"a longer flat phrase keeps its own rise",
         {noun, ni, InPhrase(Word("アツメル", 6, 0), 1)},
         "ガッコーニ　アツメル，"},
        // する begins an accent phrase of its own inside its phrase: the
        // verbal noun before it is no short whole phrase.
        {"a short accent phrase that is part of a longer phrase",
         {noun, ni, InPhrase(Word("イドー", 1, 0), 1), suru},
         "ガッコーニ　イドー　スル，"},
    };
    for (const auto& k : cases) EXPECT_EQ(Accented(k.words, 1), k.phonetic) << k.what;
}

TEST_F(AccentTest, MiddleDotIsAPauseOrReadBySignMode) {
    const struct {
        const char* text;
        const char* modeOne;
        const char* modeTwo;
    } cases[] = {
        // Between letters the dot is a silent space in either mode.
        {"Ａ・Ｂ", "エー・ビー，", "エー・ビー，"},
        // A dash that is not read is a comma before a content word, and
        // nothing before a particle once the sign readings left it there.
        {"雨－花", "ア’メ，ハナ，", "ア’メ，ハナ，"},
        {"雨－の", "ア’メ，ノ，", "ア’メ　ノ，"},
        // Read in sign mode 2, with its pause after it.
        {"学校・大学", "ガッコー・ダイガ＆ク，", "ガッコー　チュ’ーテン・ダイガ＆ク，"},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(LNG_setSign(context_, 1), 0);
        EXPECT_EQ(Analyze(k.text), 0);
        EXPECT_EQ(result_, k.modeOne) << k.text;
        ASSERT_EQ(LNG_setSign(context_, 2), 0);
        EXPECT_EQ(Analyze(k.text), 0);
        EXPECT_EQ(result_, k.modeTwo) << k.text;
    }
}

TEST_F(AccentTest, NoAccentPhraseExceeds32Morae) {
    // Forty morae of one-character nouns without punctuation.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "あ";
    ASSERT_EQ(Analyze(text.c_str()), 0);
    int run = 0, longest = 0;
    for (size_t i = 0; i + 1 < result_.size(); i += 2) {
        if (result_.compare(i, 2, "ア") == 0)
            longest = std::max(longest, ++run);
        else
            run = 0;
    }
    EXPECT_EQ(longest, 32);
}

TEST_F(AccentTest, AUnitSpeaksAtMost512Words) {
    // Forty words of a reading in sixteen parts make 640 words to speak.
    std::string reading;
    for (const char* part : {"ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ",
                             "ス", "セ", "ソ", "タ"})
        reading += std::string(reading.empty() ? "" : "＿") + part;
    ASSERT_EQ(context_->lexicon.Add({ToChars("ぬ"), ToChars(reading), 1}), 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "ぬ";
    LNG_ANALYZEPARAM p{};
    p.text = text.c_str();
    ASSERT_EQ(LNG_analyzeEx(context_, &p, 0, nullptr), 0);
    const std::string result = p.result ? p.result : "";
    std::free(p.result);
    int morae = 0;
    for (size_t i = 0; i + 1 < result.size(); i += 2) morae += result.compare(i, 2, "　") != 0;
    // 512 morae and the closing comma.
    EXPECT_EQ(morae, 513);
    EXPECT_EQ(result.substr(result.size() - 8), "ソ　タ，");
}

class DumpTest : public AccentTest {
  protected:
    std::string Dump(const char* text) {
        LNG_ANALYZEPARAM p{};
        p.text = text;
        char* dump = nullptr;
        EXPECT_EQ(LNG_analyzeWithDPR(context_, &p, &dump), 0);
        std::free(p.result);
        std::string lines = dump ? dump : "";
        EXPECT_EQ(LNG_DpResultFree(dump), 0);
        return lines;
    }
};

TEST_F(DumpTest, GoldenLines) {
    // Columns: surface (20), origin (9), surface length, reading (24),
    // morae, accent, three spaces, code, cost.
    EXPECT_EQ(
        Dump("今日は晴れ。"),
        "今日                           2 キョー                    2  1       4        \r\n"
        "は                             1 ワ                        1  0     160        \r\n"
        "晴れ                           2 ハレ                      2  2       1        \r\n"
        "。                             1                           0  0     534        \r\n");
    // An unknown kanji is marked; a surface over ten characters is cut.
    EXPECT_EQ(
        Dump("鬱東京大学生活協同組合連合"),
        "鬱                   (未知語)  1 ウツ                      2  0       1        \r\n"
        "東京大学生活協同組合          12 トーキョーダイガクセーカ 14  5       1        \r\n");
    EXPECT_EQ(Dump(""), "");
}

}  // namespace
}  // namespace kelva::lgproc::testing
