// The lexicon reader on small files written here in the packaged
// lexicon's form, the mapping of entries onto dictionary words, and the
// generated dictionary read back by the language library.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "dictionary_file.h"
#include "dictionary_tables.h"
#include "platform/cp932.h"
#include "speech_dictionary.h"
#include "synthetic_sys_dic.h"
#include "sys_dic_reader.h"
#include "unit_arena.h"

namespace kelva::data {
namespace {

using testing::BuildSysDic;
using testing::SyntheticToken;

std::string ReadSource(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LexiconMapper Mapper() {
    return LexiconMapper(AccentConnections(ReadSource(KELVA_GRAMMAR_DIR "/accent_connections.txt")),
                         ReadCounterClasses(ReadSource(KELVA_COUNTERS_FILE)));
}

// A word as UTF-8 text: surface/reading/code/accent/set/pair/extra.
std::string Describe(const kelva::lgproc::DictionaryWord& w) {
    std::string surface, reading;
    for (char16_t c : w.surface) surface += {char(c >> 8), char(c & 0xFF)};
    for (uint8_t code : w.reading) reading += kelva::lgproc::BuiltInTables().syllables[code];
    std::ostringstream out;
    out << kelva::platform::ToUtf8(surface) << "/" << kelva::platform::ToUtf8(reading) << "/"
        << w.posCode << "/" << w.accent << "/" << w.attributeSet << "/" << w.accentPair << "/"
        << w.extra;
    return out.str();
}

std::string Describe(const MappedEntry& e) {
    if (e.words.empty()) return "refused: " + e.refused;
    std::string out;
    for (const auto& w : e.words) out += (out.empty() ? "" : " + ") + Describe(w.word);
    return out;
}

TEST(SysDicReader, WalksEveryKeyAndToken) {
    const std::vector<SyntheticToken> tokens = {
        {"東京", "a", 10}, {"東", "b", -5}, {"東京都", "c", 3}, {"東", "d", 7}, {"あ", "e", 0}};
    const auto bytes = BuildSysDic(tokens);
    SysDicReader reader(bytes);
    EXPECT_EQ(reader.Charset(), "UTF-8");
    std::vector<std::string> seen;
    const size_t n = reader.ForEach([&](const LexiconToken& t) {
        seen.push_back(std::string(t.surface) + ":" + std::string(t.features) + ":" +
                       std::to_string(t.cost));
    });
    EXPECT_EQ(n, 5u);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"あ:e:0", "東:b:-5", "東:d:7", "東京:a:10", "東京都:c:3"}));
}

TEST(SysDicReader, RefusesBrokenFiles) {
    const auto good = BuildSysDic({{"東", "feature", 1}});
    auto shorter = good;
    shorter.resize(shorter.size() - 3);  // the feature section runs past the end
    EXPECT_THROW(SysDicReader{shorter}, LexiconFileError);
    EXPECT_THROW(SysDicReader(std::span<const uint8_t>(good.data(), 40)), LexiconFileError);
    auto unterminated = good;
    unterminated.back() = 'x';  // the feature string has no NUL
    SysDicReader reader(unterminated);
    EXPECT_THROW(reader.ForEach([](const LexiconToken&) {}), LexiconFileError);
    auto badToken = good;
    // The key's value names tokens beyond the token section.
    size_t units = 0;
    std::memcpy(&units, &good[24], 4);
    for (size_t u = 0; u < units / 8; ++u) {
        int32_t base;
        std::memcpy(&base, &badToken[72 + u * 8], 4);
        if (base < 0) {
            const int32_t value = (5 << 8 | 1);
            const int32_t broken = -value - 1;
            std::memcpy(&badToken[72 + u * 8], &broken, 4);
        }
    }
    SysDicReader bad(badToken);
    EXPECT_THROW(bad.ForEach([](const LexiconToken&) {}), LexiconFileError);
}

TEST(LexiconMapping, EntriesBecomeWordsOrStemsAndEndings) {
    auto mapper = Mapper();
    const struct {
        const char* surface;
        const char* features;
        const char* expected;
    } cases[] = {
        {"東京", "名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー,0/4,C2",
         "東京/トーキョー/8/0/0/11/0"},
        {"食べる", "動詞,自立,*,*,一段,基本形,食べる,タベル,タベル,2/3,*",
         "食べ/タベ/99/2/0/0/0 + る/ル/480/0/0/0/0"},
        {"食べ", "動詞,自立,*,*,一段,連用形,食べる,タベ,タベ,2/2,*", "食べ/タベ/99/2/0/0/0"},
        {"書い", "動詞,自立,*,*,五段・カ行イ音便,連用タ接続,書く,カイ,カイ,1/2,*",
         "書/カ/91/1/0/0/0 + い/イ/411/0/0/0/0"},
        {"言う", "動詞,自立,*,*,五段・ワ行促音便,基本形,言う,イウ,ユー,0/2,*",
         "言/ユ/90/0/0/0/0 + う/ウ/404/0/0/0/0"},
        {"高い", "形容詞,自立,*,*,形容詞・アウオ段,基本形,高い,タカイ,タカイ,2/3,C1",
         "高/タカ/536/2/5/10/0 + い/イ/548/0/3/0/0"},
        {"勉強する",
         "動詞,自立,*,*,サ変・−スル,基本形,勉強する,ベンキョウスル,ベンキョースル,0/5,*",
         "勉強/ベンキョー/116/0/0/0/0 + する/スル/118/0/0/0/0"},
        {"する", "動詞,自立,*,*,サ変・スル,基本形,する,スル,スル,0/2,*", "する/スル/44/0/0/20/0"},
        // Words that begin an accent phrase inside their phrase take pair
        // 20: する after its verbal noun, dependent verbs and nouns.
        {"い", "動詞,非自立,*,*,一段,連用形,いる,イ,イ,0/1,*", "い/イ/101/0/0/20/0"},
        {"こと", "名詞,非自立,一般,*,*,*,こと,コト,コト,2/2,C3", "こと/コト/38/2/0/20/0"},
        // ませ and the nominal ん are a forbidden pair (set 21 before 22).
        {"ませ", "助動詞,*,*,*,特殊・マス,未然形,ます,マセ,マセ,1/2,*", "ませ/マセ/252/1/21/0/0"},
        {"ん", "名詞,非自立,一般,*,*,*,ん,ン,ン,1/1,動詞%F2@0", "ん/ン/38/1/22/20/21"},
        {"れ", "助動詞,*,*,*,文語・ル,連用形,る,レ,レ,1/1,動詞%F4@0", "れ/レ/51/1/0/0/20"},
        // A base form in parts is one word: the ending is its last kana.
        {"ごまんといる", "動詞,自立,*,*,一段,基本形,ごまんと:いる,ゴマント:イル,ゴマント:イル,2/4:0/2,*",
         "ごまんとい/ゴマントイ/99/2/0/0/0 + る/ル/480/0/0/0/0"},
        {"割れっ", "動詞,自立,*,*,一段,基本形-促音便,割る,ワレッ,ワレッ,0/3,*",
         "refused: colloquial ichidan form ending in a small tsu"},
        // 行く conjugates apart from the other verbs of its row.
        {"行っ", "動詞,自立,*,*,五段・カ行促音便,連用タ接続,行く,イッ,イッ,0/2,*",
         "行/イ/636/0/5/0/0 + っ/ッ/674/0/3/0/0"},
        // The stem of くる before an ending is a stem only; its forms
        // without ending kana are whole forms of a code of their own.
        {"来る", "動詞,自立,*,*,カ変・来ル,基本形,来る,クル,クル,1/2,*",
         "来/ク/632/1/5/0/0 + る/ル/644/0/3/0/0"},
        {"来", "動詞,自立,*,*,カ変・来ル,連用形,来る,キ,キ,1/1,*", "来/キ/643/1/5/0/0"},
        {"迄", "助詞,副助詞,*,*,*,*,迄,マデ,マデ,1/2,名詞%F2@1/動詞%F2@1", "迄/マデ/179/1/0/3/18"},
        {"は", "助詞,係助詞,*,*,*,*,は,ハ,ワ,0/1,名詞%F1/動詞%F2@0/形容詞%F2@0",
         "は/ワ/160/0/0/1/16"},
        {"。", "記号,句点,*,*,*,*,。,。,。,*/*,*", "。//534/0/0/0/0"},
        {"？", "記号,一般,*,*,*,*,？,？,？,*/*,*", "？//534/0/0/0/0"},
        {"．", "名詞,数,*,*,*,*,．,．,．,*/*,*", "．//16/0/0/0/0"},
        {"本", "名詞,接尾,助数詞,*,*,*,本,ホン,ホン,1/2,C3", "本/ホン/15/1/12/12/0"},
        {"人", "名詞,接尾,助数詞,*,*,*,人,ニン,ニン,1/2,C3", "人/ニン/15/1/8/12/0"},
        {"分か", "動詞,自立,*,*,五段・ラ行,体言接続特殊２,分かる,ワカ,ワカ,2/2,*",
         "分か/ワカ/98/2/0/0/0"},
        {"𩹉", "名詞,一般,*,*,*,*,𩹉,ナマズ,ナマズ,0/3,C2",
         "refused: surface character without a double-byte code page 932 form"},
        {"あ", "名詞,一般,*,*,*,*,あ,ア,ア", "refused: feature string without eleven fields"},
        {"Ｘ", "名詞,一般,*,*,*,*,Ｘ,ｘ,ｘ,1/1,C1",
         "refused: pronunciation without syllable codes"},
        {"何時", "名詞,代名詞,一般,*,*,*,何時,イツ,イツ,1/2,C3",
         "refused: word spelled as a numeral and its counter"},
        {"往く", "動詞,自立,*,*,五段・カ往促音便,基本形,往く,イク,イク,0/2,*",
         "refused: no code for 動詞 五段・カ往促音便 基本形"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(mapper.Map(c.surface, c.features, 100, 100)), c.expected) << c.surface;
}

// Entries that would crowd out common words in an analysis without word
// costs are left out: rare kana spellings and far rarer readings.
TEST(LexiconMapping, RareSpellingsAndReadingsAreLeftOut) {
    auto mapper = Mapper();
    EXPECT_EQ(Describe(mapper.Map("は", "名詞,一般,*,*,*,*,は,ハ,ハ,1/1,C3", 10224, 3143)),
              "refused: rare content word written in hiragana only");
    EXPECT_EQ(Describe(mapper.Map("は", "助詞,係助詞,*,*,*,*,は,ハ,ワ,0/1,*", 3143, 3143)),
              "は/ワ/160/0/0/0/0");
    // A kana noun that the lexicon rates below the auxiliary it spells.
    EXPECT_EQ(Describe(mapper.Map("ます", "名詞,一般,*,*,*,*,ます,マス,マス,2/2,C3", 6764, 4383,
                                  4383)),
              "refused: rare content word written in hiragana only");
    EXPECT_EQ(Describe(mapper.Map("なり", "名詞,一般,*,*,*,*,なり,ナリ,ナリ,2/2,C4", 5472, 5472,
                                  6086)),
              "なり/ナリ/1/2/0/13/0");
    // A plain kana noun rated below the common ones (い+もの read as 鋳物)
    // goes; もの itself stays.
    EXPECT_EQ(Describe(mapper.Map("いもの", "名詞,一般,*,*,*,*,いもの,イモノ,イモノ,0/3,C2", 7528,
                                  7528)),
              "refused: rare content word written in hiragana only");
    EXPECT_EQ(Describe(mapper.Map("もの", "名詞,一般,*,*,*,*,もの,モノ,モノ,2/2,C4", 7397, 4424)),
              "もの/モノ/1/2/0/13/0");
    // A kana する verb (はいする) goes: its stem took every ending of する
    // and ずる (は+いずれ read as はい+ず+れ).
    EXPECT_EQ(Describe(mapper.Map("はいせ",
                                  "動詞,自立,*,*,サ変・−スル,未然レル接続,はいする,ハイセ,ハイセ,3/3,*",
                                  8251, 8251)),
              "refused: rare content word written in hiragana only");
    // So does a kana verbal noun rated so (無い+よう read as 異様).
    EXPECT_EQ(Describe(mapper.Map("いよう", "名詞,サ変接続,*,*,*,*,いよう,イヨウ,イヨー,2/3,C2",
                                  7606, 7606)),
              "refused: rare content word written in hiragana only");
    // A kanji and が or は as one noun, and the rare particle つ, read across
    // the words they are spelled as (人が, 一つ); common particles stay.
    EXPECT_EQ(Describe(mapper.Map("人が", "名詞,一般,*,*,*,*,人が,ジンガ,ジンガ,1/3,C1", 10607,
                                  10607)),
              "refused: noun spelled as a kanji and a particle");
    // A kana verb whose stem is は or へ, dependent ones too, goes: its stem
    // read the particle after て as ハ (てはいけない); はいる keeps its stem.
    // A name spelled as a kanji numeral and its counter goes: 三本 reads
    // サンボン, not the surname ミモト; 三宅 stays.
    const std::string stemParticle = "refused: verb in kana whose stem is the particle は or へ",
                      numeralName = "refused: name spelled as a numeral and its counter";
    const struct {
        const char *surface, *row;
        std::string expected;
        bool refused;
    } goes[] = {
        {"はる", "動詞,非自立,*,*,五段・ラ行,基本形,はる,ハル,ハル,0/2,*", stemParticle, true},
        {"へり", "動詞,自立,*,*,五段・ラ行,連用形,へる,ヘリ,ヘリ,0/2,*", stemParticle, true},
        {"はいる", "動詞,自立,*,*,五段・ラ行,基本形,はいる,ハイル,ハイル,1/3,*", stemParticle, false},
        {"三本", "名詞,固有名詞,人名,姓,*,*,三本,ミモト,ミモト,1/3,C2", numeralName, true},
        {"十時", "名詞,固有名詞,地域,一般,*,*,十時,トトキ,トトキ,1/3,C1", numeralName, true},
        {"三宅", "名詞,固有名詞,人名,姓,*,*,三宅,ミヤケ,ミヤケ,1/3,C2", numeralName, false},
    };
    for (const auto& g : goes)
        EXPECT_EQ(Describe(mapper.Map(g.surface, g.row, 7000, 7000)) == g.expected, g.refused)
            << g.surface;
    EXPECT_EQ(Describe(mapper.Map("つ", "助詞,格助詞,一般,*,*,*,つ,ツ,ツ,1/1,動詞F4@0", 11250, 8059)),
              "refused: particle of one kana the lexicon rates rare");
    EXPECT_EQ(Describe(mapper.Map("を", "助詞,格助詞,一般,*,*,*,を,ヲ,ヲ,0/1,*", 3914, 3914)),
              "を/ヲ/141/0/0/0/0");
    EXPECT_EQ(Describe(mapper.Map("強い", "名詞,一般,*,*,*,*,強い,ジイ,ジー,1/2,C3", 12451, 3873)),
              "refused: rare reading of a surface that has a far more common entry");
    EXPECT_EQ(
        Describe(mapper.Map("は行", "名詞,サ変接続,*,*,*,*,は行,ハコウ,ハコー,1/3,C1", 7446, 7446)),
        "refused: rare spelling that starts in hiragana and goes on in kanji");
    EXPECT_EQ(Describe(mapper.Map("雨", "名詞,一般,*,*,*,*,雨,アマ,アマ,1/2,C3", 6000, 4134)),
              "雨/アマ/1/1/0/12/0");
    // A kanji counter stays however rare beside its noun; a loanword
    // counter is weighed like any noun.
    EXPECT_EQ(Describe(mapper.Map("週間", "名詞,接尾,助数詞,*,*,*,週間,シュウカン,シューカン,0/4,C2",
                                  8644, 5612)),
              "週間/シューカン/15/0/16/11/0");
    EXPECT_EQ(Describe(mapper.Map("パーセント",
                                  "名詞,接尾,助数詞,*,*,*,パーセント,パーセント,パーセント,3/5,C1",
                                  7856, 3448)),
              "refused: rare reading of a surface that has a far more common entry");
    // Runs of digits are the numeral rules'; one digit is a numeral word.
    EXPECT_EQ(Describe(mapper.Map("１０", "名詞,一般,*,*,*,*,１０,テン,テン,1/2,C3", 8718, 8718)),
              "refused: word spelled in digits");
    EXPECT_EQ(Describe(mapper.Map("１", "名詞,数,*,*,*,*,１,イチ,イチ,2/2,C3", 3000, 3000)),
              "１/イチ/12/2/0/12/0");
}

// Adverbs that take a noun's suffix reading go, and so do adverbs spelled
// as a verb form and て that read otherwise where the verb form is about as
// common, the forms of ichidan verbs spelled without a kana of their common
// spelling, and dependent verbs of a reading their independent verb has
// not; a numeral word ranks below the common noun of its spelling; all are
// counted.
// The words the file holds for a UTF-8 text's start:
// surface/reading/code/accent, sorted.
std::vector<std::string> LookUp(kelva::lgproc::DictionaryFile& file,
                                kelva::lgproc::UnitArena& arena, const char* utf8) {
    const auto text = kelva::lgproc::ToChars(kelva::platform::FromUtf8(utf8));
    std::vector<kelva::lgproc::DictionaryFile::Match> matches;
    EXPECT_EQ(file.Lookup(text, 0, arena, matches), 0);
    std::vector<std::string> found;
    for (const auto& m : matches)
        found.push_back(kelva::platform::ToUtf8(m.word->Surface()) + "/" +
                        kelva::platform::ToUtf8(m.word->Reading()) + "/" +
                        std::to_string(m.word->posCode) + "/" +
                        std::to_string(m.word->accentType));
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SpeechDictionary, WordChoicesAmongSpellingsAreCounted) {
    const std::vector<SyntheticToken> tokens = {
        {"後", "名詞,副詞可能,*,*,*,*,後,アト,アト,1/2,C3", 6289},
        {"後", "名詞,接尾,副詞可能,*,*,*,後,ノチ,ノチ,2/2,C3", 9483},
        {"後に", "副詞,一般,*,*,*,*,後に,ノチニ,ノチニ,2/3,*", 7982},
        {"先", "名詞,一般,*,*,*,*,先,サキ,サキ,0/2,C3", 5000},
        {"先に", "副詞,一般,*,*,*,*,先に,サキニ,サキニ,0/3,*", 5000},
        {"それ", "名詞,代名詞,一般,*,*,*,それ,ソレ,ソレ,0/2,C3", 3000},
        {"それに", "接続詞,*,*,*,*,*,それに,ソレニ,ソレニ,0/3,*", 5000},
        {"数", "名詞,数,*,*,*,*,数,スウ,スー,1/2,C3", 5874},
        {"数", "名詞,一般,*,*,*,*,数,カズ,カズ,1/2,C3", 6320},
        {"並べ", "動詞,自立,*,*,一段,連用形,並べる,ナラベ,ナラベ,0/3,*", 7058},
        {"並べて", "副詞,一般,*,*,*,*,並べて,ナベテ,ナベテ,1/3,*", 4771},
        {"強い", "動詞,自立,*,*,一段,連用形,強いる,シイ,シイ,2/2,*", 7387},
        {"強いて", "副詞,一般,*,*,*,*,強いて,シイテ,シーテ,1/3,*", 5071},
        {"初め", "動詞,自立,*,*,一段,連用形,初める,ソメ,ソメ,0/2,*", 10644},
        {"初めて", "副詞,一般,*,*,*,*,初めて,ハジメテ,ハジメテ,2/4,*", 191},
        {"並べる", "動詞,自立,*,*,一段,基本形,並べる,ナラベル,ナラベル,0/4,*", 6900},
        {"並る", "動詞,自立,*,*,一段,基本形,並る,ナラベル,ナラベル,0/4,*", 8733},
        {"並ん", "動詞,自立,*,*,一段,体言接続特殊,並る,ナラベン,ナラベン,0/4,C2", 8956},
        {"見る", "動詞,自立,*,*,一段,基本形,見る,ミル,ミル,1/2,*", 5000},
        {"見ん", "動詞,自立,*,*,一段,体言接続特殊,見る,ミン,ミン,1/2,*", 8000},
        {"避ける", "動詞,自立,*,*,一段,基本形,避ける,サケル,サケル,2/3,*", 6885},
        {"避ける", "動詞,非自立,*,*,一段,*,避ける,ヨケル,ヨケル,2/3,*", 9563},
        {"避け", "動詞,非自立,*,*,一段,連用形,避ける,ヨケ,ヨケ,2/2,*", 9833},
        {"込む", "動詞,自立,*,*,五段・マ行,基本形,込む,コム,コム,1/2,*", 6000},
        {"込む", "動詞,非自立,*,*,五段・マ行,基本形,込む,コム,コム,1/2,*", 5000},
    };
    const auto bytes = BuildSysDic(tokens);
    SysDicReader reader(bytes);
    std::vector<std::string> found;
    EXPECT_EQ(reader.Find("後", [&](const LexiconToken& t) { found.emplace_back(t.features); }), 2u);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(reader.Find("後で", [](const LexiconToken&) {}), 0u);
    EXPECT_EQ(reader.Find("", [](const LexiconToken&) {}), 0u);

    auto mapper = Mapper();
    GenerationReport report;
    MakeSpeechDictionary(bytes, mapper, report);
    EXPECT_EQ(report.refused.at("adverb read as a noun's suffix reading and a particle"), 1u);
    EXPECT_EQ(report.examples.at("adverb read as a noun's suffix reading and a particle"),
              "後に 副詞,一般,*,*,*,*,後に,ノチニ,ノチニ,2/3,*");
    EXPECT_EQ(report.simplified.at("numeral word ranked below the common noun of its spelling"),
              1u);
    // 強いて sounds as 強い+て does; 初めて is far likelier than 初め ソメ.
    EXPECT_EQ(report.refused.at("adverb spelled as a verb form and a particle, read otherwise"),
              1u);
    EXPECT_EQ(report.examples.at("adverb spelled as a verb form and a particle, read otherwise"),
              "並べて 副詞,一般,*,*,*,*,並べて,ナベテ,ナベテ,1/3,*");
    // 並る (for 並べる) goes with its forms; 見る has no other spelling.
    EXPECT_EQ(report.refused.at(
                  "ichidan verb spelled without the kana before る of its common spelling"),
              2u);
    // 避ける ヨケル goes with its forms; 込む reads as its independent verb.
    EXPECT_EQ(
        report.refused.at("dependent verb of a reading the independent verb has not, rated rare"),
        2u);
}

TEST(LexiconMapping, SimplificationsAreNoted) {
    auto mapper = Mapper();
    const auto joined =
        mapper.Map("ありがとうございました",
                   "感動詞,*,*,*,*,*,ありがとう:ございました,アリガトウ:ゴザイマシタ,アリガトー:"
                   "ゴザイマシタ,2/5:4/6,-1",
                   0, 0);
    EXPECT_EQ(Describe(joined), "ありがとうございました/アリガトーゴザイマシタ/26/2/0/0/0");
    EXPECT_EQ(joined.notes,
              (std::vector<std::string>{"several accent phrases joined into one word",
                                        "accent-connection rule not understood, left out"}));
    const auto offset =
        mapper.Map("た", "助動詞,*,*,*,特殊・タ,基本形,た,タ,タ,0/1,動詞%F2@1/形容詞%F4@-2", 0, 0);
    EXPECT_EQ(Describe(offset), "た/タ/250/0/0/0/18");
    EXPECT_EQ(offset.notes,
              (std::vector<std::string>{"accent rule offset outside -1 to 14 dropped"}));
}

TEST(SpeechDictionary, GeneratedFileIsReadByTheLibrary) {
    const std::vector<SyntheticToken> tokens = {
        {"東京", "名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー,0/4,C2", 3000},
        {"東京", "名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー,0/4,C2", 2000},
        {"東", "名詞,一般,*,*,*,*,東,ヒガシ,ヒガシ,0/3,C1", 5000},
        {"東", "名詞,固有名詞,人名,姓,*,*,東,アズマ,アズマ,1/3,C1", 6000},
        {"書く", "動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク,1/2,*", 100},
        {"書か", "動詞,自立,*,*,五段・カ行イ音便,未然形,書く,カカ,カカ,2/2,*", 100},
        {"気やしい", "形容詞,自立,*,*,形容詞・イ段,基本形,気やすい,キヤシイ,キヤシー,2/4,*", 100},
        {"𩹉", "名詞,一般,*,*,*,*,𩹉,ナマズ,ナマズ,0/3,C2", 0},
        {"。", "記号,句点,*,*,*,*,。,。,。,*/*,*", 0},
        {"必", "副詞,*,*,*,*,*,必,カナラズ,カナラズ,0/4,*", 8095},
    };
    auto mapper = Mapper();
    GenerationReport report;
    auto bytes = MakeSpeechDictionary(BuildSysDic(tokens), mapper, report);
    EXPECT_EQ(report.tokens, 10u);
    EXPECT_EQ(report.mappedTokens, 8u);
    EXPECT_EQ(report.refused.at("surface character without a double-byte code page 932 form"), 1u);
    EXPECT_EQ(report.refused.at("rare adverb of one kanji (kept as the character's fallback)"), 1u);
    EXPECT_NE(FormatReport(report).find("lexicon entries left out: 2"), std::string::npos);

    kelva::lgproc::DictionaryFile file;
    file.Attach(bytes);
    ASSERT_TRUE(file.CheckHeader());
    ASSERT_TRUE(file.IsSystem());
    auto arena = kelva::lgproc::UnitArena::Create();
    ASSERT_TRUE(arena);
    auto lookUp = [&](const char* utf8) { return LookUp(file, *arena, utf8); };
    // The two 東京 entries merge; 東 has a word per reading and a fallback.
    EXPECT_EQ(lookUp("東京"), (std::vector<std::string>{"東/アズマ/5/1", "東/ヒガシ/1/0",
                                                        "東/ヒガシ/1/0", "東京/トーキョー/8/0"}));
    // The stem takes the accent of the dictionary form, once.
    EXPECT_EQ(lookUp("書か"), (std::vector<std::string>{"書/カ/91/1"}));
    // A rare adverb of one kanji is left out but still reads its character.
    EXPECT_EQ(lookUp("必"), (std::vector<std::string>{"必/カナラズ/1/0"}));
    EXPECT_EQ(lookUp("か"), (std::vector<std::string>{"か/カ/1/0", "か/カ/408/0"}));
    // An adjective ending that so few words use is left out.
    EXPECT_EQ(report.rareEndings, 1u);
    EXPECT_EQ(lookUp("しい"), (std::vector<std::string>{"し/シ/1/0"}));
    EXPECT_EQ(lookUp("。"), (std::vector<std::string>{"。//1/0", "。//534/0"}));
}

// Currency signs and units the lexicon reads as a pause or as plain nouns
// come from the project's own table as counters, replacing the lexicon's
// entries of their spelling; named symbols keep the lexicon's name; the
// lexicon's words of three letters or more are looked up in capitals.
TEST(SpeechDictionary, OwnWordsAndSymbolNames) {
    const std::vector<SyntheticToken> tokens = {
        {"＄", "記号,一般,*,*,*,*,＄,、,、,0/0,*", 3000},
        {"＆", "記号,一般,*,*,*,*,＆,アンド,アンド,0/3,*", 3000},
        {"＝", "記号,一般,*,*,*,*,＝,、,、,0/0,*", 3000},
        {"ドル", "名詞,一般,*,*,*,*,ドル,ドル,ドル,1/2,C1", 3000},
        {"ｋｃａｌ", "名詞,接尾,助数詞,*,*,*,ｋｃａｌ,キロカロリー,キロカロリー,3/6,C1", 3000},
        {"Ｉｔ", "名詞,一般,*,*,*,*,Ｉｔ,イット,イット,1/3,C1", 3000},
    };
    const auto own = ReadOwnWords(
        "# currency\ncounter ＄ ドル 1 C3\ncounter ドル ドル 1 C3\nsymbol ＋ プラス 1\n");
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0].features, "名詞,接尾,助数詞,*,*,*,＄,ドル,ドル,1/2,C3");
    EXPECT_EQ(own[2].features, "記号,一般,*,*,*,*,＋,プラス,プラス,1/3,*");
    auto mapper = Mapper();
    GenerationReport report;
    auto bytes = MakeSpeechDictionary(BuildSysDic(tokens), mapper, report, own);
    EXPECT_EQ(report.ownWords, 3u);
    EXPECT_EQ(report.refused.at("spelling the project's own table reads"), 2u);
    EXPECT_NE(FormatReport(report).find("own table (currency signs, units, symbols, Latin words): 3"),
              std::string::npos);

    kelva::lgproc::DictionaryFile file;
    file.Attach(bytes);
    ASSERT_TRUE(file.CheckHeader());
    auto arena = kelva::lgproc::UnitArena::Create();
    ASSERT_TRUE(arena);
    // (A sign with no number reads as a word: its fallback has the name.)
    EXPECT_EQ(LookUp(file, *arena, "＄"),
              (std::vector<std::string>{"＄/ドル/1/1", "＄/ドル/15/1"}));
    EXPECT_EQ(LookUp(file, *arena, "ドル"), (std::vector<std::string>{"ド/ド/1/0", "ドル/ドル/15/1"}));
    EXPECT_EQ(LookUp(file, *arena, "＆"), (std::vector<std::string>{"＆//1/0", "＆/アンド/532/0"}));
    EXPECT_EQ(LookUp(file, *arena, "＋"), (std::vector<std::string>{"＋//1/0", "＋/プラス/532/1"}));
    // A symbol the lexicon names with a pause reads nothing of its own; a
    // named one's character is silent (sign mode 1 reads no symbol).
    EXPECT_EQ(LookUp(file, *arena, "＝"), (std::vector<std::string>{"＝//1/0", "＝//532/0"}));
    EXPECT_EQ(LookUp(file, *arena, "ＫＣＡＬ"),
              (std::vector<std::string>{"ＫＣＡＬ/キロカロリー/15/3"}));
    // (A word of two letters stays as spelled: IT is spelled out.)
    EXPECT_EQ(LookUp(file, *arena, "ＩＴ"), (std::vector<std::string>{}));
}

TEST(SpeechDictionary, MalformedOwnWordsNameTheirLine) {
    for (const char* text : {"counter ＄ ドル\n", "\nverb ＄ ドル 1\n", "counter ＄ ﾄﾞﾙ 1\n",
                             "counter ＄ ドル x\n"}) {
        try {
            ReadOwnWords(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("own_words.txt:"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kelva::data
