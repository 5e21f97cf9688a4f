#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "pavo/search.h"
#include "pavo/vell_paths.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::KernelFiles;
using testing::Sjis;

// The words of an analysis with the symbols of their parts of speech.
std::string Words(Core& core, const char8_t* text, int* result = nullptr) {
    testing::Analysis a = testing::AnalyseText(core, Sjis(text));
    if (result) *result = a.result;
    return a.Words(core);
}

TEST(AnalysisTest, GoldenSentences) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    struct Case {
        const char8_t* text;
        const char8_t* words;
    } cases[] = {
        // Dictionary words: a place name and its suffix, a verb stem and ending.
        {u8"東京都に行く", u8"東京/PLACE 都/SUF_PLACE に/P 行/V_K5S く/E_K5S"},
        // Two segmentations with the same word costs: the connection cost
        // table makes で before a noun dearer than では.
        {u8"ここではきものをぬぐ", u8"ここ/PRON では/P きもの/N を/P ぬ/V_K5 ぐ/E_K5"},
        // Unknown katakana, kanji and letter runs.
        {u8"ガラパゴスを見る", u8"ガラパゴス/UNDEF を/P 見/V_1 る/E_1"},
        {u8"猫町に行く", u8"猫町/UNDEF に/P 行/V_K5S く/E_K5S"},
        {u8"ＡＢＣを見る", u8"ＡＢＣ/UNDEF を/P 見/V_1 る/E_1"},
        {u8"東京でＡ４を見る", u8"東京/PLACE で/P Ａ４/UNDEF を/P 見/V_1 る/E_1"},
        // Numerals in digits and in kanji, before counters.
        {u8"１２３本", u8"１２３/NNUM 本/COUNTER"},
        {u8"三百人", u8"三百/NNUM 人/COUNTER"},
        // A hiragana run no dictionary knows.
        {u8"もふもふを見る", u8"もふもふ/UNDEF を/P 見/V_1 る/E_1"},
        // Symbols.
        {u8"東京、京都。", u8"東京/PLACE 、/SYM 京都/PLACE 。/SYM"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(reinterpret_cast<const char*>(k.text));
        int result = -1;
        EXPECT_EQ(Words(*core, k.text, &result), Sjis(k.words));
        EXPECT_EQ(result, PARSE_OK);
    }
}

TEST(AnalysisTest, ConnectionCostsAloneChooseTheSegmentation) {
    // The same words; only the cost table differs.
    kelva::testing::TempFolder dir("pavo");
    KernelFiles files = testing::SampleKernelFiles();
    files.cct = "NOUN 35 40\n";  // では before a noun is now the dearer one
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, files), 0);
    EXPECT_EQ(Words(core, u8"ここではきものをぬぐ"),
              Sjis(u8"ここ/PRON で/P はきもの/N を/P ぬ/V_K5 ぐ/E_K5"));
}

TEST(AnalysisTest, PathHandsOutBeginWordsAndEnd) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    testing::Analysis a = testing::AnalyseText(*core, Sjis(u8"東京都"));
    ASSERT_EQ(a.result, PARSE_OK);
    ASSERT_EQ(a.morphs.size(), 4u);
    EXPECT_EQ(a.morphs.front()->dict_id, DICT_VIRTUAL);
    EXPECT_EQ(a.morphs.front()->x, 0);
    EXPECT_EQ(a.morphs.back()->dict_id, DICT_VIRTUAL);
    EXPECT_EQ(a.morphs.back()->x, 4);
    const Morph& tokyo = *a.morphs[1];
    EXPECT_EQ(tokyo.x, 1);
    EXPECT_EQ(tokyo.y, 1);
    EXPECT_EQ(tokyo.dict_id, 0);
    // Begin to 東京: independent 60; 東京 to 都: its sc names 都's lc, -11
    // + dependent 12; 都 to the end: dependent 12.
    EXPECT_EQ(tokyo.total_cost, 60);
    EXPECT_EQ(a.morphs[2]->total_cost, 61);
    EXPECT_EQ(a.morphs[3]->total_cost, 73);

    // An empty lattice: the two virtual morphs only.
    testing::Analysis empty = testing::AnalyseText(*core, "");
    EXPECT_EQ(empty.result, PARSE_OK);
    EXPECT_EQ(empty.morphs.size(), 2u);
}

TEST(AnalysisTest, AlternativeArcsCarryTheirRecognitionCost) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    CoreScope scope(*core);
    core->lattice.Reset();
    // 東 京 都, and an expansion arc 東京 over the first two positions.
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    const char8_t* chars[] = {u8"東", u8"京", u8"都"};
    vell_arc* arc = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(vell_add_arc(v, i, i + 1, &arc), VELL_OK);
        vell_arc_set_codes_from_string(arc, Sjis(chars[i]).c_str());
    }
    ASSERT_EQ(vell_add_arc(v, 0, 2, &arc), VELL_OK);
    vell_arc_set_codes_from_string(arc, Sjis(u8"東京").c_str());
    vell_arc_set_value(arc, 3);
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    testing::Analysis a = testing::Analyse(*core, v, 3);
    ASSERT_EQ(a.result, PARSE_OK);
    EXPECT_EQ(a.Words(*core), Sjis(u8"東京/PLACE 都/SUF_PLACE"));
    EXPECT_EQ(a.morphs[1]->hit->arc_count, 2);
    EXPECT_EQ(a.morphs[1]->cost, 0);
    // Made dearer, the chain of characters gives way to the single arc.
    v->nodes[0].arcs->next->value = -3;
    a = testing::Analyse(*core, v, 3);
    ASSERT_EQ(a.result, PARSE_OK);
    EXPECT_EQ(a.morphs[1]->hit->arc_count, 1);
    EXPECT_EQ(a.morphs[1]->cost, -3);
    // The length must be the lattice's.
    EXPECT_EQ(testing::Analyse(*core, v, 2).result, PARSE_ERROR);

    // Characters no word may start with, and an arc over two of them that
    // comes first: only the one-character unknown word over that arc starts
    // the text, and the path still reaches the end.
    core->lattice.Reset();
    ASSERT_EQ(vell_create(&v), VELL_OK);
    ASSERT_EQ(vell_add_arc(v, 0, 2, &arc), VELL_OK);
    vell_arc_set_codes_from_string(arc, Sjis(u8"ーー").c_str());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(vell_add_arc(v, i, i + 1, &arc), VELL_OK);
        vell_arc_set_codes_from_string(arc, Sjis(u8"ー").c_str());
    }
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    a = testing::Analyse(*core, v, 2);
    EXPECT_EQ(a.result, PARSE_OK);
    EXPECT_EQ(a.Words(*core), Sjis(u8"ーー/UNDEF"));
}

TEST(AnalysisTest, EqualCostsPreferTheHigherDictionary) {
    kelva::testing::TempFolder dir("pavo");
    KernelFiles files = testing::SampleKernelFiles();
    files.userWords = {{Sjis(u8"東京"), 7, 12, 92, 73, 0, "", {}}};
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, files), 0);
    testing::Analysis a = testing::AnalyseText(core, Sjis(u8"東京"));
    ASSERT_EQ(a.morphs.size(), 3u);
    EXPECT_EQ(a.morphs[1]->dict_id, 1);
    // Cut out, the user dictionary gives way to the system's.
    vell* v = testing::TextLattice(core, Sjis(u8"東京"));
    a = testing::Analyse(core, v, 2, SEARCH_BEST, 0, 1 << 1);
    ASSERT_EQ(a.morphs.size(), 3u);
    EXPECT_EQ(a.morphs[1]->dict_id, 0);
}

TEST(AnalysisTest, ALaterNounOfItsSpellingGivesWayToTheFirst) {
    // 猫町 as a common noun and as a place name, written in either order:
    // the noun after another noun of the block pays the cost, in the
    // system dictionary only.
    struct Case {
        bool placeFirst;
        int laterCost;
        bool inUserDictionary;
        const char8_t* words;
    } cases[] = {
        {false, 10, false, u8"猫町/N"},
        {true, 10, false, u8"猫町/PLACE"},
        // Without it, the equal costs go to the later record.
        {false, 0, false, u8"猫町/PLACE"},
        {true, 0, false, u8"猫町/N"},
        {true, 10, true, u8"猫町/N"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.placeFirst << " " << k.laterCost << " "
                                          << k.inUserDictionary);
        kelva::testing::TempFolder dir("pavo");
        KernelFiles files = testing::SampleKernelFiles();
        testing::FixtureWord noun{Sjis(u8"猫町"), 1, 1, 81, 57, 0, "", {}};
        testing::FixtureWord place{Sjis(u8"猫町"), 7, 12, 92, 73, 0, "", {}};
        auto& words = k.inUserDictionary ? files.userWords : files.words;
        words.push_back(k.placeFirst ? place : noun);
        words.push_back(k.placeFirst ? noun : place);
        Core core;
        ASSERT_EQ(testing::OpenKernelCore(core, dir, files), 0);
        core.costs.later_entry_cost = k.laterCost;
        EXPECT_EQ(Words(core, u8"猫町"), Sjis(k.words));
    }
}

TEST(AnalysisTest, CutMaskLeavesOutSlotsAndErroneousEntries) {
    kelva::testing::TempFolder dir("pavo");
    KernelFiles files = testing::SampleKernelFiles();
    files.words.push_back({Sjis(u8"猫町"), 7, 12, 92, 73, ENTRY_ERRONEOUS, "", {}});
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, files), 0);
    auto dictIds = [&](uint16_t mask) {
        vell* v = testing::TextLattice(core, Sjis(u8"猫町"));
        testing::Analysis a = testing::Analyse(core, v, 2, SEARCH_BEST, 0, mask);
        return a.Words(core) + " " + std::to_string(a.morphs[1]->dict_id);
    };
    EXPECT_EQ(dictIds(0), Sjis(u8"猫町/PLACE 0"));
    EXPECT_EQ(dictIds(0x8000), Sjis(u8"猫町/UNDEF -1"));
    EXPECT_EQ(dictIds(0x0001), Sjis(u8"猫町/UNDEF -1"));
}

TEST(AnalysisTest, NoCompletePathIsReportedWithThePartThatWasReached) {
    kelva::testing::TempFolder dir("pavo");
    // Nothing may end the sentence after 京都 or after a one-character
    // unknown word (rc 12 and rc 1 before the end's lc 31).
    KernelFiles files = testing::SampleKernelFiles();
    files.sct = "31 12 0\n31 1 0\n";
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, files), 0);
    int result = -1;
    EXPECT_EQ(Words(core, u8"京都", &result), Sjis(u8"京都/PLACE"));
    EXPECT_EQ(result, PARSE_NO_PATH);
    EXPECT_EQ(Words(core, u8"京都に行く", &result), Sjis(u8"京都/PLACE に/P 行/V_K5S く/E_K5S"));
    EXPECT_EQ(result, PARSE_OK);
    // A threshold above the default connection cost allows every
    // connection (the kernel's relaxed retry).
    core.costs.forbidden_connect_cost = core.costs.default_connect_cost + 1;
    EXPECT_EQ(Words(core, u8"京都", &result), Sjis(u8"京都/PLACE"));
    EXPECT_EQ(result, PARSE_OK);

    // Nothing can follow the sentence begin: the longest candidate at the
    // start is handed out alone.
    files.sct = "7 31 0\n1 31 0\n";
    kelva::testing::TempFolder dir2("pavo");
    Core core2;
    ASSERT_EQ(testing::OpenKernelCore(core2, dir2, files), 0);
    testing::Analysis a = testing::AnalyseText(core2, Sjis(u8"京都"));
    EXPECT_EQ(a.result, PARSE_NO_PATH);
    EXPECT_EQ(a.Words(core2), Sjis(u8"京都/PLACE"));
    EXPECT_EQ(a.morphs.size(), 1u);
}

TEST(AnalysisTest, FailuresAreReportedNotFatal) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    vell* v = testing::TextLattice(*core, Sjis(u8"東京"));
    // An unknown method does nothing and says so.
    testing::Analysis a = testing::Analyse(*core, v, 2, 7);
    EXPECT_EQ(a.result, PARSE_BAD_METHOD);
    EXPECT_TRUE(a.morphs.empty());
    a = testing::Analyse(*core, v, 2, -1);
    EXPECT_EQ(a.result, PARSE_BAD_METHOD);
    // A length beyond the lattice.
    EXPECT_EQ(testing::Analyse(*core, v, 3).result, PARSE_ERROR);
    // A cost no path can hold.
    core->costs.morph_cost_weight = 100000000;
    EXPECT_EQ(testing::AnalyseText(*core, Sjis(u8"猫町")).result, PARSE_ERROR);
    core->costs.morph_cost_weight = 1;
    // Memory running out at the start, and while the table of a long
    // kanji text fills.
    std::string text;
    for (int i = 0; i < 250; ++i) text += Sjis(i % 2 ? u8"猫" : u8"町");
    v = testing::TextLattice(*core, text);
    for (int nth : {1, 3}) {
        core->arena.FailNthBlock(nth);
        EXPECT_EQ(testing::Analyse(*core, v, 250).result, PARSE_ERROR) << nth;
    }
    core->arena.FailNthBlock(0);
    EXPECT_EQ(testing::Analyse(*core, v, 250).result, PARSE_OK);
}

TEST(AnalysisTest, RandomLatticesGiveAWholePathOrSayWhy) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    std::mt19937 random(kelva::testing::TestSeed());
    // Characters of every class, some from the dictionary, and codes
    // outside the tables.
    const std::string pool =
        Sjis(u8"東京都にでをはきものここ行く見る本人三百一ＡＢ１２カタナ－，ー々　。、");
    std::vector<uint16_t> codes;
    for (size_t i = 0; i + 1 < pool.size(); i += 2)
        codes.push_back(uint16_t(uint8_t(pool[i]) << 8 | uint8_t(pool[i + 1])));
    codes.push_back(0x4142);
    codes.push_back(0xFD40);
    for (int round = 0; round < 150; ++round) {
        CoreScope scope(*core);
        core->lattice.Reset();
        vell* v = nullptr;
        ASSERT_EQ(vell_create(&v), VELL_OK);
        const int length = 1 + int(random() % (round < 140 ? 12 : 255));
        auto addArc = [&](int from, int to) {
            vell_arc* arc = nullptr;
            ASSERT_EQ(vell_add_arc(v, from, to, &arc), VELL_OK);
            uint16_t text[4];
            const int count = 1 + int(random() % 3);
            for (int i = 0; i < count; ++i) text[i] = codes[random() % codes.size()];
            vell_arc_set_codes(arc, text, count);
            vell_arc_set_value(arc, int(random() % 20));
        };
        for (int i = 0; i < length; ++i) addArc(i, i + 1);
        for (int extra = int(random() % 6); extra > 0; --extra) {
            const int from = int(random() % unsigned(length));
            addArc(from, from + 1 + int(random() % unsigned(std::min(4, length - from))));
        }
        ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
        for (int method : {SEARCH_BEST, SEARCH_BEST_RANKS}) {
            std::FILE* sink = std::tmpfile();
            core->analysis.nbestOut = sink;
            testing::Analysis a = testing::Analyse(*core, v, length, method, 3);
            core->analysis.nbestOut = nullptr;
            std::fclose(sink);
            ASSERT_EQ(a.result, PARSE_OK) << round;
            if (method != SEARCH_BEST) continue;
            // Begin, words that meet end to start, end.
            ASSERT_GE(a.morphs.size(), 3u);
            int boundary = 0;
            for (size_t i = 1; i + 1 < a.morphs.size(); ++i) {
                EXPECT_EQ(a.morphs[i]->x - 1, boundary) << round;
                boundary = a.morphs[i]->x + a.morphs[i]->y;
            }
            EXPECT_EQ(boundary, length) << round;
        }
    }
}

// The N-best text of one analysis.
std::string NBest(Core& core, const char8_t* text, int method, int n, int* result) {
    std::FILE* out = std::tmpfile();
    core.analysis.nbestOut = out;
    testing::Analysis a = testing::AnalyseText(core, Sjis(text), method, n);
    core.analysis.nbestOut = nullptr;
    *result = a.morphs.empty() ? a.result : -2;
    std::string s(size_t(std::ftell(out)), '\0');
    std::rewind(out);
    s.resize(std::fread(s.data(), 1, s.size(), out));
    std::fclose(out);
    return s;
}

TEST(NBestTest, RanksAndCostLimit) {
    kelva::testing::TempFolder dir("pavo");
    auto core = testing::OpenSampleCore(dir);
    int result = -1;
    // The two best ranks, written as text; no morphs are handed out.
    const std::string two = NBest(*core, u8"ここではきものをぬぐ", SEARCH_BEST_RANKS, 2, &result);
    EXPECT_EQ(result, PARSE_OK);
    const std::string line = Sjis(u8" 35  35   0 助詞     格助詞         では\n");
    EXPECT_EQ(two.find(Sjis(u8"  1  13  93 名詞     代名詞         ここ\n") + line), 0u);
    EXPECT_NE(two.find("cost:222[1(1)]\n"), std::string::npos);
    EXPECT_NE(two.find("cost:239[2(2)]\n"), std::string::npos);
    EXPECT_EQ(two.find("[3("), std::string::npos);
    // Paths of the best rank up to a cost.
    EXPECT_EQ(NBest(*core, u8"東京都", SEARCH_BEST_UP_TO, 73, &result),
              Sjis(u8"  7  12  92 名詞     地域           東京\n"
                   u8" 92   1  81 名詞     接尾地域       都\n"
                   u8"cost:73[1(1)]\n"));
    EXPECT_EQ(NBest(*core, u8"東京都", SEARCH_BEST_UP_TO, 72, &result), "");
    EXPECT_EQ(result, PARSE_OK);
    // A queue that cannot grow ends the enumeration with an error.
    core->analysis.nbestNodeLimit = 3;
    NBest(*core, u8"ここではきものをぬぐ", SEARCH_BEST_RANKS, 100, &result);
    EXPECT_EQ(result, PARSE_ERROR);
}

}  // namespace
}  // namespace kelva::pavo
