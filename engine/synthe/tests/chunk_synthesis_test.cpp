/*
 * Checks chunk synthesis at two levels, on test voice files written to a temporary folder.
 * SynthesizeChunk is called directly to compare the planned items, durations and pitch contour,
 * and the SYT_ functions are called to check the PCM that comes out. Planning walks a text by
 * cutting off the consumed bytes after each chunk while one settings object carries voice commands
 * forward. Speaking goes from init through the setters and a start call to repeated generate
 * calls, which go on for as long as they return SYT_MORE.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "qd7msy6.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "testing/test_support.h"
#include "voice_dictionary.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;

namespace {

namespace ic = item_code;

// The members depend on their order: the folder must exist before the file is written, and the
// file before the voice opens it. Destruction runs the other way, so the voice goes before its
// folder.
class ChunkSynthesis : public ::testing::Test {
  protected:
    ChunkSynthesis()
        : path_(dir_.Write("voice.dic", TestVoiceBytes({.tiny = true}))),
          voice_(path_, VoiceFileRegistry::Process()) {}

    TempFolder dir_;
    std::string path_;
    VoiceDictionary voice_;
};

}  // namespace

TEST_F(ChunkSynthesis, ACommandChunkChangesTheSettingsForTheChunksAfterIt) {
    SynthesisSettings settings(voice_.VoiceBits());
    const std::string text = "Ｓ９　・カ。";
    ChunkPlan plan;
    ASSERT_TRUE(SynthesizeChunk(text, settings, voice_, plan));
    // The count is in bytes, not characters, and includes the voice command, so the caller can cut
    // the text there.
    EXPECT_EQ(plan.chunk.consumed, std::string("Ｓ９　・").size());
    EXPECT_EQ(plan.items, (Items{{ic::kEndDot, 10}}));
    // "・" lasts 100 ms at the normal rate, 50 at speed 9 (rate 14).
    EXPECT_EQ(plan.durations, (DurationRecords{{ic::kEndDot, 0, 50}}));
    EXPECT_EQ(plan.settings.speed, 9);
    // The same settings object goes in again, which is how speed 9 reaches this chunk: its sounds
    // last 61 and 69 ms, against 213 and 242 at speed 0.
    ASSERT_TRUE(SynthesizeChunk(std::string_view(text).substr(plan.chunk.consumed), settings,
                                voice_, plan));
    EXPECT_EQ(plan.durations.size(), 4u);
    EXPECT_EQ(plan.durations.back(), (DurationRecord{ic::kEndStop, 0, 400}));
    EXPECT_EQ(PlannedMilliseconds(plan.durations), 61u + 69u + 400u);
    EXPECT_FALSE(SynthesizeChunk("", settings, voice_, plan));

    // In mode 1 the speed command changes nothing and is still removed.
    SynthesisSettings mode1(voice_.VoiceBits());
    ASSERT_EQ(mode1.SetMode(1), 0);
    ASSERT_TRUE(SynthesizeChunk(text, mode1, voice_, plan));
    EXPECT_EQ(plan.items, (Items{{ic::kEndDot, 10}}));
    // The pause keeps its 100 ms, where the same text gave 50 ms above.
    EXPECT_EQ(plan.durations, (DurationRecords{{ic::kEndDot, 0, 100}}));
    EXPECT_EQ(mode1.Speed(), 0);
}

TEST_F(ChunkSynthesis, TheContourCoversTheChunkAtTheVoicesPitchLevel) {
    SynthesisSettings settings(voice_.VoiceBits());
    ASSERT_EQ(settings.SetPitch(5), 0);  // 125 Hz in the test voice
    ASSERT_EQ(settings.SetIntonation(0), 0);
    ChunkPlan plan;
    ASSERT_TRUE(SynthesizeChunk("カ’タナ？", settings, voice_, plan));
    // One frame for each full 8 ms and one more: 530 ms would give 66 + 1 = 67 frames.
    ASSERT_EQ(static_cast<uint64_t>(plan.pitch.frameCount),
              PlannedMilliseconds(plan.durations) / 8 + 1);
    // With intonation 0 the contour is flat, so each frame must hold the same base index.
    EXPECT_EQ(plan.contour, std::vector<uint16_t>(plan.pitch.frameCount, 66));

    // With intonation the question rises above the base at its end.
    ASSERT_EQ(settings.SetIntonation(2), 0);
    ASSERT_TRUE(SynthesizeChunk("カ’タナ？", settings, voice_, plan));
    ASSERT_TRUE(plan.pitch.final);
    EXPECT_GT(plan.pitch.final->amplitude, 0);
    EXPECT_GT(plan.contour.back(), 66);
}

// The synthesis renders each chunk at its planned length, within 10 ms.
TEST_F(ChunkSynthesis, PcmLastsThePlannedDurationAtThreeSpeeds) {
    int error = 0;
    SynthesisInstance* h = SYT_syntheInit(path_.c_str(), 2, 1, &error, "voice");
    ASSERT_NE(h, nullptr);
    struct Case {
        int speed;
        size_t ms;  // "カ。": k, a and the pause of "。"
    } cases[] = {{0, 213 + 242 + 1400}, {6, 97 + 111 + 640}, {9, 61 + 69 + 400}};
    for (const Case& c : cases) {
        ASSERT_EQ(SYT_SpeedSet(h, c.speed), SYT_OK);
        ASSERT_EQ(SYT_generatePcmStart(h, "カ。", 0), SYT_OK);
        // 1 MiB holds over 32 seconds at 32 bytes per ms, so one call is expected to finish with
        // SYT_OK instead of SYT_MORE.
        std::vector<char> buf(1 << 20);
        int written = 0;
        EXPECT_EQ(SYT_generatePcm(h, buf.data(), static_cast<int>(buf.size()), &written), SYT_OK);
        // 16 samples per ms at 2 bytes each: 530 ms should give 16960 bytes, give or take 320.
        EXPECT_NEAR(written, c.ms * 16 * 2, 10 * 16 * 2) << c.speed;
        ASSERT_EQ(SYT_generatePcmStop(h), SYT_OK);
    }
    // A voice command of the text stays in force after it.
    ASSERT_EQ(SYT_generatePcmStart(h, "Ｓ３　・カ。", 0), SYT_OK);
    std::vector<char> buf(1 << 20);
    int written = 0;
    EXPECT_EQ(SYT_generatePcm(h, buf.data(), static_cast<int>(buf.size()), &written), SYT_OK);
    int speed = 0;
    EXPECT_EQ(SYT_SpeedGet(h, &speed), SYT_OK);
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(SYT_syntheEnd(h), SYT_OK);
}

// Random strings of the marks, kana, letters and bytes a phonetic string
// may hold: every chunk is planned, the text is used up, and the plan is
// well formed; the text is spoken at random settings to its end.
TEST_F(ChunkSynthesis, RandomTextsArePlannedWholeAndSpoken) {
    const std::vector<std::string> pieces = {
        "カ", "キ％", "ッ", "ー",   "ン",   "ガ＆", "キ゜ャ", "ア", "’",  "＊",
        "”",  "＜",   "　", "＿",   "／",   "／／", "＠",     "１", "２", "、",
        "。", "？",   "・", "＄Ｗ", "＄Ｓ", "Ｓ",   "Ｋ",     "Ａ", "Ｗ", "Ｙ",
        "Ｅ", "Ｎ",   "Ｖ", "５",   "漢",   "\x01", "\x83",   "ｶﾞ", "a"};
    const uint32_t seed = kelva::testing::TestSeed();
    std::mt19937 random(seed);
    // Puts the seed into each failure message, so that a failing run can be traced to its texts.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string full = dir_.Write("full.dic", TestVoiceBytes());
    int error = 0;
    SynthesisInstance* linear = SYT_syntheInit(full.c_str(), 2, 1, &error, "voice");
    SynthesisInstance* muLaw = SYT_syntheInit(full.c_str(), 2, 0, &error, "voice");
    ASSERT_TRUE(linear && muLaw);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t n = random() % 400;
        for (size_t i = 0; i < n; ++i) text += pieces[random() % pieces.size()];
        SynthesisSettings settings(voice_.VoiceBits());
        ChunkPlan plan;
        size_t pos = 0;
        while (SynthesizeChunk(std::string_view(text).substr(pos), settings, voice_, plan)) {
            // A chunk that consumed nothing would keep this loop running forever, so the test
            // stops at once.
            ASSERT_GT(plan.chunk.consumed, 0u) << text;
            pos += plan.chunk.consumed;
            ASSERT_LE(pos, text.size());
            ASSERT_FALSE(plan.items.empty());
            EXPECT_TRUE(IsChunkEnd(plan.items.back()));
            EXPECT_EQ(plan.durations.back().code, plan.items.back().first);
            EXPECT_EQ(plan.contour.size(), static_cast<size_t>(plan.pitch.frameCount));
            for (uint16_t index : plan.contour) EXPECT_LT(index, 512);
        }
        // What is left holds no readable code.
        Chunk rest;
        // Shows that the loop ended because the text ran out of readable codes, not because a
        // chunk failed to be planned.
        EXPECT_FALSE(ReadChunk(std::string_view(text).substr(pos), rest));

        if (round % 6 != 0) continue;  // a sixth of them is enough to speak
        SynthesisInstance* h = round % 2 ? linear : muLaw;
        int mode = static_cast<int>(random() % 2);
        ASSERT_EQ(SYT_ModeSet(h, mode), SYT_OK);
        // The range drawn depends on the mode set just before: -10 to 10 in mode 1, 0 to 9 in mode
        // 0.
        ASSERT_EQ(SYT_SpeedSet(h, mode ? static_cast<int>(random() % 21) - 10
                                       : static_cast<int>(random() % 10)),
                  SYT_OK);
        ASSERT_EQ(SYT_setVolume(h, static_cast<int>(random() % 10)), SYT_OK);
        ASSERT_EQ(SYT_setTone(h, static_cast<int>(random() % 2)), SYT_OK);
        // An empty text would pass a length of 0, which the calls above use for a whole
        // null-terminated string.
        if (text.empty()) continue;
        ASSERT_EQ(SYT_generatePcmStart(h, text.c_str(), static_cast<int>(text.size())), SYT_OK);
        std::vector<char> buf(1000);
        int rc = SYT_MORE, written = 0;
        // The small buffer forces many calls per text. The cap keeps an endless SYT_MORE from
        // hanging the test: rc would then still be SYT_MORE and fail the check below.
        for (int call = 0; rc == SYT_MORE && call < 100000; ++call)
            rc = SYT_generatePcm(h, buf.data(), static_cast<int>(buf.size()), &written);
        EXPECT_EQ(rc, SYT_OK) << text;
    }
    EXPECT_EQ(SYT_syntheEnd(linear), SYT_OK);
    EXPECT_EQ(SYT_syntheEnd(muLaw), SYT_OK);
}
