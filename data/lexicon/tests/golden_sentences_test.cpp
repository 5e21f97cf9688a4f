// Everyday sentences read with the language dictionary the build generates
// from the speech lexicon: each phonetic string is compared with the
// golden one byte for byte. After an intended change of the grammar or
// the dictionary, KELVA_UPDATE_GOLDEN=1 rewrites the golden file from the
// current output (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "qd7mlg6.h"

namespace {

struct GoldenLine {
    std::string sentence;  // UTF-8
    std::string phonetic;  // UTF-8
};

std::vector<GoldenLine> ReadGolden(const std::string& path) {
    std::ifstream in(path);
    std::vector<GoldenLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        lines.push_back(
            {line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return lines;
}

// The phonetic string of one sentence (code page 932) as UTF-8; empty
// when the analysis fails.
std::string Read(AnalysisContext* context, const char* cp932) {
    LNG_ANALYZEPARAM p{};
    p.text = cp932;
    p.unitMode = LNG_UNIT_WHOLE;
    if (LNG_analyze(context, &p) != LNG_OK) return {};
    const std::string phonetic = kelva::platform::ToUtf8(std::string(p.result, p.resultLength));
    std::free(p.result);
    return phonetic;
}

TEST(GoldenSentences, ReadAsRecorded) {
    const std::string goldenPath = KELVA_GOLDEN_SENTENCES;
    auto golden = ReadGolden(goldenPath);
    ASSERT_GE(golden.size(), 20u) << goldenPath;

    LNG_INITPARAM init{};
    init.systemDictionary = KELVA_SPEECH_DICTIONARY_FILE;
    AnalysisContext* context = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&context, &init), LNG_OK) << KELVA_SPEECH_DICTIONARY_FILE;
    for (auto& line : golden) {
        const std::string phonetic =
            Read(context, kelva::platform::FromUtf8(line.sentence).c_str());
        ASSERT_FALSE(phonetic.empty()) << line.sentence;
        if (std::getenv("KELVA_UPDATE_GOLDEN"))
            line.phonetic = phonetic;
        else
            EXPECT_EQ(phonetic, line.phonetic) << line.sentence;
    }
    LNG_analyzeEnd(context);

    if (std::getenv("KELVA_UPDATE_GOLDEN")) {
        std::ifstream in(goldenPath);
        std::ostringstream out;
        for (std::string l; std::getline(in, l) && !l.empty() && l[0] == '#';) out << l << "\n";
        for (const auto& line : golden) out << line.sentence << "\t" << line.phonetic << "\n";
        std::ofstream(goldenPath) << out.str();
    }
}

// The kana of a phonetic string: accent, pause and phrase marks dropped.
std::string Kana(const std::string& phonetic) {
    std::string out;
    for (size_t i = 0; i < phonetic.size();) {
        const auto b = uint8_t(phonetic[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::string c = phonetic.substr(i, n);
        i += n;
        // Katakana and the long-vowel mark (U+30A1-U+30FC, E3 82 A1 - E3 83
        // BC) but the middle dot (U+30FB, a phrase mark).
        if (n == 3 && uint8_t(c[0]) == 0xE3 &&
            ((uint8_t(c[1]) == 0x82 && uint8_t(c[2]) >= 0xA1) ||
             (uint8_t(c[1]) == 0x83 && uint8_t(c[2]) != 0xBB)))
            out += c;
    }
    return out;
}

// Words whose spelling has several readings in the lexicon are read as
// the sentence wants: the noun after a particle, the numeral before a
// counter, digits by the numeral rules.
TEST(GoldenSentences, SpellingsOfSeveralReadings) {
    const struct {
        const char* sentence;
        const char* kana;
    } cases[] = {
        {"負の数を指定する。", "マケノカズヲシテースル"},
        {"数種の形状をとる。", "スーシュノケージョーヲトル"},
        {"何週間有効かを示す。", "ナンシューカンユーコーカヲシメス"},
        {"処理が終わった後、結果を表示する。", "ショリガオワッタアトケッカヲヒョージスル"},
        {"スラッシュを後につける。", "スラッシュヲアトニツケル"},
        {"省略した場合は10になります。", "ショーリャクシタバアイワジューニナリマス"},
        {"後のふたつは省略される。", "アトノフタツワショーリャクサレル"},
        {"それぞれの行の終わり。", "ソレゾレノクダリノオワリ"},
        {"信頼できないとして扱います。", "シンライデキナイトシテアツカイマス"},
        {"キー空間の大きさに依存する。", "キークーカンノオーキサニイゾンスル"},
        {"ファイルの長さが0バイト。", "ファイルノナガサガゼロバイト"},
        {"制限を超えても構わない。", "セーゲンヲコエテモカマワナイ"},
        {"または相対位置から開始する。", "マタワソータイイチカラカイシスル"},
        {"順番に並べて指定する必要はない。", "ジュンバンニナラベテシテースルヒツヨーワナイ"},
        {"エラー時には十進の100を返します。", "エラージニワジュッシンノヒャクヲカエシマス"},
        {"ファイルの終わりまで読み込んだ場合。", "ファイルノオワリマデヨミコンダバアイ"},
        {"順番通りに並んでなくても構いません。", "ジュンバンドーリニナランデナクテモカマイマセン"},
        {"情報を人が読みやすい形式で表示する。", "ジョーホーヲヒトガヨミヤスイケーシキデヒョージスル"},
        {"一つ以上の文字を使った。", "ヒトツイジョーノモジヲツカッタ"},
        {"デフォルトはいずれかに一致する。", "デフォルトワイズレカニイッチスル"},
        {"パスワードにするのも避けるべきである。", "パスワードニスルノモサケルベキデアル"},
        {"そのディレクトリをすべて取り込みます。", "ソノディレクトリヲスベテトリコミマス"},
        {"そうでなければ、無様に失敗する。", "ソーデナケレバブザマニシッパイスル"},
        {"必要が無いよう、簡単に思い出せる。", "ヒツヨーガナイヨーカンタンニオモイダセル"},
    };
    LNG_INITPARAM init{};
    init.systemDictionary = KELVA_SPEECH_DICTIONARY_FILE;
    AnalysisContext* context = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&context, &init), LNG_OK) << KELVA_SPEECH_DICTIONARY_FILE;
    for (const auto& c : cases) {
        // The literals are in the execution character set, code page 932.
        const std::string phonetic = Read(context, c.sentence);
        EXPECT_EQ(Kana(phonetic), kelva::platform::ToUtf8(c.kana)) << phonetic;
    }
    LNG_analyzeEnd(context);
}

// Phrases of numbers, dates, times, money, units, symbols and Latin words
// read as a Japanese reader says them; a number, a number with its counter
// or unit, and a decimal fraction are one accent phrase.
TEST(GoldenSentences, NumbersSymbolsAndLatinWords) {
    std::ifstream in(KELVA_NUMBER_PHRASES);
    struct Phrase {
        std::string text, kana, kind;
    };
    std::vector<Phrase> phrases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Phrase p;
        std::getline(fields, p.text, '\t');
        std::getline(fields, p.kana, '\t');
        std::getline(fields, p.kind, '\t');
        phrases.push_back(p);
    }
    ASSERT_GE(phrases.size(), 300u) << KELVA_NUMBER_PHRASES;

    LNG_INITPARAM init{};
    init.systemDictionary = KELVA_SPEECH_DICTIONARY_FILE;
    AnalysisContext* context = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&context, &init), LNG_OK) << KELVA_SPEECH_DICTIONARY_FILE;
    for (const auto& p : phrases) {
        const std::string phonetic = Read(context, kelva::platform::FromUtf8(p.text).c_str());
        EXPECT_EQ(Kana(phonetic), p.kana) << p.text << " read " << phonetic;
        if (p.kind != "number" && p.kind != "counter" && p.kind != "unit" && p.kind != "decimal")
            continue;
        // The marks 　 ・ ／ in UTF-8 (the literals here are code page 932).
        for (const char* mark : {"\xE3\x80\x80", "\xE3\x83\xBB", "\xEF\xBC\x8F"}) {
            EXPECT_EQ(phonetic.find(mark), std::string::npos)
                << p.text << " is cut in accent phrases: " << phonetic;
        }
    }
    LNG_analyzeEnd(context);
}

}  // namespace
