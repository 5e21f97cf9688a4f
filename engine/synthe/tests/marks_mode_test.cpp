#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mark_list.h"
#include "mora_durations.h"
#include "phoneme_positions.h"
#include "phonetic/chunk_parser.h"
#include "phonetic/mora_table.h"
#include "phonetic/phonetic_reader.h"
#include "qd7mjt5.h"
#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "synthesis_instance.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "testing/test_support.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;

namespace {

std::vector<TimelinePhoneme> Timeline(
    std::initializer_list<std::pair<const char*, uint32_t>> list) {
    std::vector<TimelinePhoneme> t;
    for (auto& [name, ms] : list) t.push_back({name, ms});
    return t;
}

TEST(CharacterDurations, LinesSpellingsUpWithPhonemes) {
    struct Case {
        const char* notation;
        std::vector<TimelinePhoneme> timeline;
        std::vector<int> durations;
    };
    const Case cases[] = {
        {"カ．＄Ｗ", Timeline({{"k", 50}, {"A", 100}, {"Q", 800}}), {150, 800, 0, 0}},
        // A long vowel stands for whatever vowel it lengthens, E and O too.
        {"ケーコー",
         Timeline({{"k", 40}, {"E", 90}, {"E", 80}, {"k", 40}, {"O", 90}, {"O", 80}}),
         {130, 80, 130, 80}},
        // Devoiced vowels: spelled with "％" or voiced again by the synthesis.
        {"キ％ク", Timeline({{"k", 60}, {"i", 40}, {"k", 50}, {"U", 70}}), {100, 0, 120}},
        {"ＫＫＡ", Timeline({{"q", 70}, {"k", 30}, {"A", 90}}), {70, 120, 0}},
        {"ァン", Timeline({{"A", 80}, {"N", 60}}), {80, 60}},
        {"ーッア’", Timeline({{"A", 80}}), {0, 0, 80, 0}},
        {"シャ＿＿ア",
         Timeline({{"sH", 80}, {"A", 60}, {"Q", 100}, {"A", 70}}),
         {140, 0, 100, 0, 70}},
        {"ＳＨＩ", Timeline({{"sH", 80}, {"I", 60}}), {140, 0, 0}},
        // The notation may stop before the chunk's closing silence.
        {"アメ", Timeline({{"A", 80}, {"m", 40}, {"E", 70}, {"Q", 300}}), {80, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        std::optional<std::vector<int>> d = CharacterDurations(c.notation, c.timeline);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, c.durations);
    }
    EXPECT_FALSE(CharacterDurations("カ", Timeline({{"s", 50}, {"A", 90}})).has_value());
    EXPECT_FALSE(CharacterDurations("カ", Timeline({{"k", 50}, {"A", 90}, {"m", 40}})).has_value());
}

// The notation library's text of any chunk lines up with the chunk's
// durations, so marks mode never withholds a chunk that was spoken.
TEST(CharacterDurations, NotationOfEveryChunkLinesUp) {
    std::vector<std::string> texts = {
        "キ％ク’。＄Ｗ",
        "コ’ンニチワ、",
        "カ’ッタ？",
        "ト’ーキョーエ　イ’キマ％ス。＄Ｗ＄Ｓ",
        "ケ’ーコー／ソ’ーオー＠20。",
        "Ｓ５Ｖ３　アメ／／ハ’レ・",
        "ＫＡＴＴＡ．",
        "ガ＆ッコー：",
        "シュ％ッパツ",
        "ヴァイオ’リン　＜ティ”ーシャツ。",
    };
    // And random strings of morae, marks and pauses.
    std::mt19937 rng(kelva::testing::TestSeed());
    auto entries = MoraTable::Get().Entries();
    const char* glue[] = {"", "", "", "’", "　", "／", "／／", "＠30／"};
    const char* ends[] = {"。", "、", "？", "・", "。＄Ｗ", ""};
    for (int n = 0; n < 300; ++n) {
        std::string t;
        int morae = 1 + static_cast<int>(rng() % 12);
        for (int m = 0; m < morae; ++m) {
            t += entries[rng() % entries.size()].text;
            t += glue[rng() % std::size(glue)];
        }
        t += ends[rng() % std::size(ends)];
        texts.push_back(t);
    }
    SynthesisSettings settings(2);
    for (const std::string& text : texts) {
        std::string_view rest = text;
        Chunk chunk;
        while (!rest.empty() && ReadChunk(rest, chunk)) {
            std::string piece(rest.substr(0, chunk.consumed));
            rest.remove_prefix(chunk.consumed);
            size_t first = ApplyVoiceCommands(chunk.codes, settings);
            if (first == chunk.codes.size()) continue;
            Items items = ParseChunk(std::span(chunk.codes).subspan(first));
            UndoDevoicing(items);
            std::vector<TimelinePhoneme> timeline = PhonemeTimeline(ComputeDurations(items, 7.0));
            char* notation = nullptr;
            ASSERT_EQ(PhonemeConvNV2JEITA(piece.c_str(), &notation), 0);
            std::optional<std::vector<int>> d = CharacterDurations(notation, timeline);
            EXPECT_TRUE(d.has_value()) << piece << " -> " << notation;
            if (d) {
                long long planned = 0, given = 0;
                for (const TimelinePhoneme& p : timeline) planned += p.ms;
                for (int ms : *d) given += ms;
                // Only a chunk without a sentence mark may leave its
                // closing silence to no character.
                if (chunk.closedByMark) {
                    EXPECT_EQ(given, planned) << piece;
                } else {
                    EXPECT_LE(given, planned) << piece;
                }
                EXPECT_EQ(d->size(), ReadCodes(notation).size());
            }
            PhonemeConvFree(notation);
        }
    }
}

// Three chunks in the test voice; the second and third start with a vowel,
// so that their speech begins at once.
const char kMarked[] = "カナ。＄Ｗアサ。＄Ｗ＄Ｓオモ。";

struct Generated {
    std::vector<uint8_t> pcm;
    std::vector<int> division, sentence, durations;
    std::string notation;
    std::vector<std::string> pieces;
};

Generated GenerateWithMarks(SynthesisInstance* h, const char* text, LNG_DIVIDEDTEXT* pieces,
                            int bufferSize) {
    Generated g;
    EXPECT_EQ(SYT_PcmGenerateStart(h, text, 0, pieces), SYT_OK);
    std::vector<char> buffer(bufferSize);
    for (int rc = SYT_MORE; rc == SYT_MORE;) {
        int written = 0;
        SYT_MARKINFO info{};
        rc = SYT_PcmGenerate(h, buffer.data(), bufferSize, &written, &info);
        EXPECT_GE(rc, 0);
        g.pcm.insert(g.pcm.end(), buffer.begin(), buffer.begin() + written);
        g.division.insert(g.division.end(), info.divisionMarkPositions,
                          info.divisionMarkPositions + info.divisionMarkCount);
        g.sentence.insert(g.sentence.end(), info.sentenceMarkPositions,
                          info.sentenceMarkPositions + info.sentenceMarkCount);
        g.durations.insert(g.durations.end(), info.charDurations,
                           info.charDurations + info.charCount);
        if (info.notationText) g.notation += info.notationText;
        for (SYT_MARKPIECE* p = info.pieces; p; p = p->next) g.pieces.push_back(p->text);
        SYT_PcmGenerateFree(&info);
    }
    EXPECT_EQ(SYT_PcmGenerateStop(h), SYT_OK);
    return g;
}

// The PCM bytes of each chunk alone, by plain generation.
std::vector<size_t> ChunkBytes(SynthesisInstance* h, std::initializer_list<const char*> chunks) {
    std::vector<size_t> sizes;
    std::vector<char> buffer(1 << 20);
    for (const char* c : chunks) {
        EXPECT_EQ(SYT_generatePcmStart(h, c, 0), SYT_OK);
        size_t total = 0;
        for (int rc = SYT_MORE; rc == SYT_MORE;) {
            int written = 0;
            rc = SYT_generatePcm(h, buffer.data(), static_cast<int>(buffer.size()), &written);
            total += static_cast<size_t>(written);
        }
        EXPECT_EQ(SYT_generatePcmStop(h), SYT_OK);
        sizes.push_back(total);
    }
    return sizes;
}

class MarksMode : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        path_ = dir_.Write("voice.dic", TestVoiceBytes());
        int error = 1;
        h_ = SYT_syntheInit(path_.c_str(), 1, 1, &error, "");
        ASSERT_NE(h_, nullptr);
    }
    void TearDown() override { SYT_syntheEnd(h_); }
    TempFolder dir_;
    std::string path_;
    SynthesisInstance* h_ = nullptr;
};

int16_t SampleAt(const std::vector<uint8_t>& pcm, size_t byte) {
    return static_cast<int16_t>(pcm[byte] | pcm[byte + 1] << 8);
}

// Marks lie where the PCM really has them: at the end of the speech before
// them, where the next phoneme starts, within one pitch period; in mode 1
// at a slow speed too, where time-scaling changes every chunk's length.
TEST_P(MarksMode, PositionsMatchThePcm) {
    int mode = GetParam();
    ASSERT_EQ(SYT_ModeSet(h_, mode), SYT_OK);
    if (mode == 1) {
        ASSERT_EQ(SYT_SpeedSet(h_, -10), SYT_OK);
        ASSERT_NE(h_->Settings().Snapshot().timeScale, 1.0);
    }
    char a[] = "カナ。", b[] = "アサ。";
    LNG_DIVIDEDTEXT second{b, 1, nullptr};
    LNG_DIVIDEDTEXT first{a, 1, &second};
    Generated g = GenerateWithMarks(h_, kMarked, &first, 1 << 20);
    std::vector<size_t> chunk = ChunkBytes(h_, {"カナ。", "アサ。", "オモ。"});
    ASSERT_EQ(g.pcm.size(), chunk[0] + chunk[1] + chunk[2]);

    ASSERT_EQ(g.division.size(), 2u);
    ASSERT_EQ(g.sentence.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(g.division[0]), chunk[0] - 2);
    EXPECT_EQ(static_cast<size_t>(g.division[1]), chunk[0] + chunk[1] - 2);
    EXPECT_EQ(g.sentence[0], g.division[1]);
    EXPECT_EQ(g.pieces, (std::vector<std::string>{"カナ。", "アサ。"}));
    EXPECT_EQ(g.notation, "カナ．＄Ｗアサ．＄Ｗ＄Ｓオモ．");
    EXPECT_EQ(g.durations.size(), ReadCodes(g.notation).size());

    // Before each mark the chunk's closing pause is silent; after it the
    // vowel starts within one period.
    for (int position : {g.division[0], g.division[1]}) {
        size_t at = static_cast<size_t>(position);
        for (size_t k = at - 200; k <= at; k += 2) ASSERT_EQ(SampleAt(g.pcm, k), 0) << k;
        size_t onset = at + 2;
        while (onset < g.pcm.size() && std::abs(SampleAt(g.pcm, onset)) < 64) onset += 2;
        EXPECT_LE((onset - at) / 2, static_cast<size_t>(kVowelPeriod)) << position;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MarksMode, ::testing::Values(0, 1));

// Small buffers: every call reports the chunks it rendered, and the
// records of all calls together are those of one large call.
TEST_F(MarksMode, RecordsAccumulateAcrossCalls) {
    Generated whole = GenerateWithMarks(h_, kMarked, nullptr, 1 << 20);
    Generated pieces = GenerateWithMarks(h_, kMarked, nullptr, 1000);
    EXPECT_EQ(pieces.pcm, whole.pcm);
    EXPECT_EQ(pieces.division, whole.division);
    EXPECT_EQ(pieces.sentence, whole.sentence);
    EXPECT_EQ(pieces.notation, whole.notation);
    EXPECT_EQ(pieces.durations, whole.durations);
    EXPECT_TRUE(whole.pieces.empty());
}

int FailOnKa(const char* text, char** out) {
    if (std::string_view(text).find("カ") != std::string_view::npos) return -3;
    return PhonemeConvNV2JEITA(text, out);
}

// A chunk the notation library refuses still gives its PCM and moves the
// later marks by its length; its own pieces are dropped, so the next
// chunk's mark still gets the next piece.
TEST(MarksModeFailure, ConversionFailureWithholdsOnlyThatChunk) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes());
    int error = 1;
    auto h = SynthesisInstance::Create(path, true, error, VoiceFileRegistry::Process(), nullptr,
                                       {FailOnKa, PhonemeConvFree});
    ASSERT_TRUE(h);
    char a[] = "one", b[] = "two";
    LNG_DIVIDEDTEXT second{b, 1, nullptr};
    LNG_DIVIDEDTEXT first{a, 1, &second};
    Generated g = GenerateWithMarks(h.get(), kMarked, &first, 1 << 20);
    std::vector<size_t> chunk = ChunkBytes(h.get(), {"カナ。", "アサ。", "オモ。"});
    EXPECT_EQ(g.pcm.size(), chunk[0] + chunk[1] + chunk[2]);
    EXPECT_EQ(g.notation, "アサ．＄Ｗ＄Ｓオモ．");
    ASSERT_EQ(g.division.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(g.division[0]), chunk[0] + chunk[1] - 2);
    EXPECT_EQ(g.pieces, std::vector<std::string>{"two"});

    // Without the library nothing is reported, and nothing leaks when the
    // caller takes no record.
    auto bare = SynthesisInstance::Create(path, true, error);
    ASSERT_TRUE(bare);
    Generated none = GenerateWithMarks(bare.get(), kMarked, &first, 1 << 20);
    EXPECT_EQ(none.pcm.size(), g.pcm.size());
    EXPECT_TRUE(none.notation.empty());
    EXPECT_TRUE(none.division.empty());
    ASSERT_EQ(h->StartWithMarks(kMarked, 0, &first), SYT_OK);
    std::vector<char> buffer(4000);
    int written = 0;
    while (h->Generate(GenerationState::WithMarks, buffer.data(), 4000, &written, nullptr) ==
           SYT_MORE) {
    }
}

}  // namespace
