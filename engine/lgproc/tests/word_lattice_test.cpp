#include "word_lattice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_context.h"
#include "best_path.h"
#include "grammar.h"
#include "lgproc_fixture.h"
#include "phrase_table.h"
#include "sentence_scanner.h"

namespace kelva::lgproc {
namespace {

using testing::ContextTest;

class LatticeTest : public ContextTest {
  protected:
    // The surfaces of the chosen path (without start and end node), each
    // followed by "/" and its code.
    std::vector<std::string> PathOf(const char* text,
                                    std::span<const UserDictionaryView* const> users = {}) {
        ScanSettings settings;
        EXPECT_EQ(ScanSentence(text, settings, context_->scanMachine, *context_->arena, scan_), 0);
        LookupSources sources;
        sources.system = &context_->systemDictionary;
        sources.phrases = &context_->phrases;
        sources.userDictionaries = users;
        EXPECT_EQ(LookUpDictionaries(sources, scan_.positions, *context_->arena, lattice_), 0);
        EXPECT_EQ(SelectBestPath(scan_.positions, *context_->arena, lattice_), 0);
        std::vector<std::string> path;
        for (const LatticeNode* n = lattice_.start->next; n && n != lattice_.end; n = n->next)
            path.push_back(std::string(n->word->Surface()) + "/" + std::to_string(n->posCode));
        return path;
    }
    int AnalyzeEx(const char* text) {
        LNG_ANALYZEPARAM p{};
        p.text = text;
        const int r = LNG_analyzeEx(context_, &p, 0, nullptr);
        result_ = p.result ? p.result : "";
        std::free(p.result);
        return r;
    }
    ScanResult scan_;
    Lattice lattice_;
};

TEST_F(LatticeTest, GoldenStringsOfTheBestPath) {
    std::string forbidden, forbiddenRead;
    // Twenty-two flat phrases of two morae, each modifying the next: they
    // merge into one accent phrase up to a phrase pause after every seventh.
    for (int i = 0; i < 22; ++i)
        forbidden += "ぬゑ", forbiddenRead += i == 7 || i == 14 ? "／ヌエ" : "ヌエ";
    forbiddenRead += "，";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        // The longest word at the first position leaves "活" to a fallback;
        // the compound of two flat nouns is accented on the second's first mora.
        {"longest match loses", "大学生活", "ダイガ＆クセ’ーカツ，"},
        {"fallback for an unknown kanji", "鬱", "ウツ，"},
        {"filler for a character without entry", "雨〒雨", "ア’メ　ア＊メ，"},
        {"phrase split into its members", "すみません", "スミ　マセ’ン，"},
        {"honorific prefix merged with stem and ending", "御読みに", "オヨミニ，"},
        {"stem and ending joined before an auxiliary", "書きます", "カキマ’ス，"},
        {"too long a join stays two words", "長きます",
         "ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆ナガ＆キマ’ス，"},
        {"a grammatical stem beats the noun of the same surface", "書く", "カ’ク，"},
        {"a whole word beats stem plus ending", "かく", "カ’ク，"},
        {"equal scores: the larger cost wins", "今", "コ’ン，"},
        {"twenty-two forbidden connections", forbidden, forbiddenRead},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Analyze(k.text.c_str()), 0) << k.what;
        EXPECT_EQ(result_, k.expected) << k.what;
    }
}

TEST_F(LatticeTest, PathsOfTheDecisions) {
    // Stem and ending rather than the noun "書" before an ending.
    EXPECT_EQ(PathOf("書く"), (std::vector<std::string>{"書/91", "く/412"}));
    // The squared length of the left word is taken off only between a stem
    // and its ending: one word of two characters outscores the pair even
    // though the pair carries the larger cost.
    EXPECT_EQ(PathOf("かく"), (std::vector<std::string>{"かく/1"}));
    // The phrase node is whole until it is split.
    EXPECT_EQ(PathOf("すみません"), (std::vector<std::string>{"すみません/999"}));
}

TEST_F(LatticeTest, FreeStandingSpaceStaysOutOfTheScores) {
    auto spaced = PathOf("雨　今日");
    const int64_t withSpace = lattice_.end->bestScore;
    EXPECT_EQ(spaced, (std::vector<std::string>{"雨/1", "　/535", "今日/4"}));
    auto plain = PathOf("雨今日");
    EXPECT_EQ(plain, (std::vector<std::string>{"雨/1", "今日/4"}));
    EXPECT_EQ(lattice_.end->bestScore, withSpace);
    // A space before any other character gets no node.
    EXPECT_EQ(PathOf("　雨"), (std::vector<std::string>{"雨/1"}));
}

TEST_F(LatticeTest, UnitOfSpacesAndUnknownCharactersSaysNothing) {
    // Without a word the unit writes nothing and the next unit is read.
    ASSERT_EQ(Analyze("〒　\n\n今日"), 0);
    EXPECT_EQ(result_, "キョ’ー，");
}

TEST_F(LatticeTest, LexiconWinsOverTheSystemDictionaryOnlyWhenAsked) {
    context_->lexicon.Add({ToChars("今日"), ToChars("コンニチ"), 4});
    ASSERT_EQ(AnalyzeEx("今日は晴れ。"), 0);
    // The flat phrase merges with the short phrase it modifies.
    EXPECT_EQ(result_, "コンニチワハレ．");
    ASSERT_EQ(Analyze("今日は晴れ。"), 0);
    EXPECT_EQ(result_, "キョ’ーワ　ハレ．");
}

// One compiled user dictionary of the given words, in one bucket.
std::vector<uint8_t> CompiledWords(
    const std::vector<std::tuple<std::string, std::string, int>>& words) {
    std::vector<uint8_t> bytes;
    for (const auto& [surface, reading, code] : words) {
        const size_t length = 6 + surface.size() + reading.size();
        bytes.push_back(uint8_t(length)), bytes.push_back(uint8_t(length >> 8));
        bytes.push_back(uint8_t(code)), bytes.push_back(uint8_t(code >> 8));
        bytes.push_back(uint8_t(surface.size() / 2)), bytes.push_back(uint8_t(reading.size() / 2));
        bytes.insert(bytes.end(), surface.begin(), surface.end());
        bytes.insert(bytes.end(), reading.begin(), reading.end());
    }
    return bytes;
}

TEST_F(LatticeTest, UserDictionaryWordsAndSymbolReadings) {
    const auto bytes = CompiledWords({{"＠", "アット", 532}, {"雨", "ウ", 1}});
    UserDictionaryView view;
    view.words = bytes;
    view.bucketCount = 1;
    view.firstChars[0] = 0x8140;
    view.starts[1] = uint32_t(bytes.size());
    context_->userDictionaries[3] = &view;
    // The user's "雨" wins over the system's; the system's "＠" symbol
    // takes the user's reading and the user's own "＠" leaves the lattice.
    ASSERT_EQ(Analyze("雨＠"), 0);
    EXPECT_EQ(result_, "ウ　アット，");
    context_->userDictionaries[3] = nullptr;

    // A word in two user dictionaries gives a node from each; at "＠" the
    // system symbol and its copy with the user's reading stay, the user's
    // own symbols go.
    const UserDictionaryView* both[] = {&view, nullptr, &view};
    PathOf("雨＠", both);
    auto nodesAt = [this](int position) {
        std::vector<std::string> found;
        for (const LatticeNode* n = scan_.positions.items[position].firstStarting; n;
             n = n->nextStarting)
            found.push_back(std::string(n->word->Reading()) + "/" + std::to_string(n->word->kind));
        return found;
    };
    EXPECT_EQ(nodesAt(1), (std::vector<std::string>{"アメ/2", "ウ/4", "ウ/4"}));
    EXPECT_EQ(nodesAt(2), (std::vector<std::string>{"/2", "アット/4"}));
}

TEST(LatticeExtra, ExtraDictionaryWordsWinTies) {
    testing::TempFolder folder;
    const auto system = folder.Write("system.dic", wordlist::Build(wordlist::Standard()));
    wordlist::Dictionary extra;
    extra.kind = 4;
    extra.words = wordlist::ParseWordList("雨,アマ,1,1\n");
    const auto extraPath = folder.Write("extra.dic", wordlist::Build(extra));
    LNG_INITPARAM init{};
    init.systemDictionary = system.c_str();
    init.extraDictionaries[2] = extraPath.c_str();
    AnalysisContext* c = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&c, &init), 0);
    LNG_ANALYZEPARAM p{};
    p.text = "雨です";
    ASSERT_EQ(LNG_analyze(c, &p), 0);
    EXPECT_STREQ(p.result, "ア’マデス，");
    std::free(p.result);
    EXPECT_EQ(LNG_analyzeEnd(c), 0);
}

TEST(Grammar, MatrixHoldsEveryIndexTheFormulaMakes) {
    EXPECT_EQ(grammar::kMatrixSize, 84940u);
    EXPECT_LT(grammar::MatrixIndex(220, 386), grammar::kMatrixSize);
    EXPECT_EQ(grammar::ConnectionType(221, 1), 0);
    EXPECT_EQ(grammar::ConnectionType(1, 387), 0);
    // Codes the rules name have rows; free codes have none.
    for (int code : {1,   2,   12,  15,  80,  81,  90,  98,  99,  100, 116, 117, 126,
                     127, 251, 256, 402, 465, 467, 472, 529, 535, 536, 549, 632, 722})
        EXPECT_NE(grammar::RowOf(code), nullptr) << code;
    for (int code : {0, 60, 125, 798, 999}) EXPECT_EQ(grammar::RowOf(code), nullptr) << code;
}

TEST(Grammar, StemsConnectToTheirEndingsOnly) {
    auto type = [](int left, int right) {
        return grammar::ConnectionType(grammar::RowOf(right)->leftClass,
                                       grammar::RowOf(left)->rightClass);
    };
    EXPECT_EQ(type(91, 410), '2');
    EXPECT_EQ(type(90, 410), '/');
    EXPECT_EQ(type(1, 410), '/');
    EXPECT_EQ(type(536, 549), '2');
    EXPECT_EQ(type(1, 140), 30);
    EXPECT_EQ(type(140, 1), ',');
}

// Words whose spelling fits in several places stay where they belong.
TEST(Grammar, WordsConnectWhereTheyBelong) {
    const struct {
        int left, right;
        uint8_t type;
        const char* what;
    } cases[] = {
        {531, 37, '/', "no suffix begins a clause (後の)"},
        {534, 30, '/', "nor a sentence"},
        {1, 37, 30, "a suffix follows a noun"},
        {537, 36, 30, "さ makes a noun of an adjective stem (大きさ)"},
        {537, 30, '/', "other suffixes do not follow one"},
        {411, 252, '-', "ます wants the plain continuative (扱います is 扱う)"},
        {403, 283, '-', "so does つつ"},
        {402, 252, 30, "the plain continuative takes ます"},
        {411, 250, 30, "the euphonic form takes た"},
        {410, 250, 30, "the plain one too (話した)"},
        {636, 230, '/', "the stem of 行く is no whole form (行の)"},
        {636, 673, '2', "it takes its endings"},
        {643, 252, 30, "a whole form of 来る is one (来ます)"},
        {632, 252, '/', "the stem of 来る before an ending is not"},
        {741, 82, ',', "a verb prefix binds to no prefix (相対)"},
        {741, 90, 30, "it binds to a verb"},
        {742, 99, ',', "an adjective prefix binds to no verb (超えて)"},
        {742, 536, 30, "it binds to an adjective"},
        {469, 233, '/', "no particle but ば follows a conditional form (はいずれか)"},
        {469, 300, 30, "ば does"},
        {481, 160, '/', "nor after an ichidan one"},
        {470, 233, '/', "nor after an imperative form"},
        {470, 150, 30, "but the quotative と (やめろと)"},
        {470, 200, 30, "and final particles"},
        {531, 273, ',', "no auxiliary attaches to a comma (、無様)"},
        {534, 200, ',', "nor a final particle to the start"},
        {531, 170, ',', "nor an adverbial one"},
        {1, 273, 30, "after a word one does"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grammar::ConnectionType(grammar::RowOf(c.right)->leftClass,
                                          grammar::RowOf(c.left)->rightClass),
                  c.type)
            << c.what;
}

TEST(Grammar, PhraseRecordJoinsFirstLeftAndLastRightSide) {
    std::vector<uint8_t> section;
    auto put = [&section](const std::string& s) {
        section.insert(section.end(), s.begin(), s.end());
    };
    put("2 group\r\n");
    auto record = [&](const std::string& surface, int code) {
        std::string r;
        for (size_t i = 0; i < surface.size(); i += 2) {
            const uint16_t v = EncodePhraseChar(CharAt(surface, i));
            r.push_back(char(v & 0xFF)), r.push_back(char(v >> 8));
        }
        r.resize(40, ' ');
        r += "0";
        r.resize(55, ' ');
        r += std::to_string(code);
        r.resize(79, ' ');
        put(r + "\r\n");
    };
    record("お", 80);
    record("です", 255);
    PhraseTable table;
    ASSERT_TRUE(table.Load(section));
    const WordRecord& phrase = *table.Groups()[0].phrase;
    const uint8_t* r = phrase.Items();
    const auto* first = grammar::RowOf(80);
    const auto* last = grammar::RowOf(255);
    EXPECT_EQ(0, std::memcmp(r, first->attributePair, 3));
    EXPECT_EQ(0, std::memcmp(r + 3, last->attributePair + 3, 3));
    EXPECT_EQ(r[6] << 8 | r[7], first->leftClass);
    EXPECT_EQ(r[8] << 8 | r[9], last->rightClass);
}

// Every part of speech and conjugation of the packaged lexicon maps onto a
// code, and a split entry's stem takes its ending with a stem-ending link.
TEST(Grammar, EveryLexiconContextMaps) {
    std::ifstream in("/var/lib/mecab/dic/open-jtalk/naist-jdic/left-id.def");
    if (!in) GTEST_SKIP() << "the lexicon package is not installed";
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, features;
        fields >> id >> features;
        std::vector<std::string> f;
        std::stringstream parts(features);
        for (std::string part; std::getline(parts, part, ',');) f.push_back(part);
        if (f.size() < 7 || f[0] == "BOS/EOS") continue;
        const std::string pos = f[0] + "," + f[1] + "," + f[2] + "," + f[3];
        const auto codes = grammar::MapLexiconEntry(pos, f[4], f[5], f[6]);
        ASSERT_TRUE(codes.found) << features;
        ASSERT_NE(grammar::RowOf(codes.code), nullptr) << features;
        if (codes.split && codes.endingCode) {
            const auto* stem = grammar::RowOf(codes.code);
            const auto* ending = grammar::RowOf(codes.endingCode);
            ASSERT_NE(ending, nullptr) << features;
            EXPECT_EQ(grammar::ConnectionType(ending->leftClass, stem->rightClass), '2')
                << features;
        }
        ++checked;
    }
    EXPECT_GT(checked, 1300);
}

}  // namespace
}  // namespace kelva::lgproc
