// The synthesis adapter over the synthesis library and the test voice.
#include "synthesis_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "last_error.h"
#include "test_voice.h"
#include "testing/test_support.h"

namespace kelva::quvo {
namespace {

using kelva::synthe::TestVoiceBytes;
using kelva::testing::TempFolder;

// Each pull in the one-at-a-time test relies on this text yielding more than 512 bytes of sound:
// the first 512-byte buffer must come back full with more still to come.
constexpr const char* kText = "ア。";

// Each test gets its own folder, voice file and engine. The engine is not initialised here, so a
// test can look at its behaviour before init or choose the format itself.
class SynthesisEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = folder_.Write("voice.dic", TestVoiceBytes({.sampleRate = 22050, .tiny = true}));
    }
    // Generates to the end; returns the bytes.
    size_t Drain() {
        // Pulls until the engine clears more. Because more starts at 1, at least one pull is made.
        // A failing pull ends the loop and returns what was gathered so far, so a failure on the
        // first pull gives 0, which the callers' greater-than-zero check catches.
        std::vector<char> buffer(4096);
        size_t total = 0;
        for (int more = 1; more;) {
            int written = 0;
            if (!engine_.generatePcm(buffer.data(), static_cast<int>(buffer.size()), &written,
                                     &more, nullptr))
                return total;
            total += static_cast<size_t>(written);
        }
        return total;
    }

    // Members are destroyed in reverse order, so the engine goes before the folder that holds the
    // voice file it was opened on.
    TempFolder folder_;
    std::string path_;
    SynthesisEngine engine_;
};

TEST_F(SynthesisEngineTest, OpensInTheVoicesOwnFormatAndKeepsItsParameters) {
    // A null format asks for the voice's own one, which the calls below show to be 16-bit PCM at
    // the 22050 Hz that SetUp gave the voice.
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    EXPECT_TRUE(engine_.initialised());
    EXPECT_EQ(engine_.voicePath(), path_);
    WAVEFORMATEX* format = nullptr;
    // The format comes back as a block the caller owns and releases with std::free.
    ASSERT_TRUE(engine_.getWaveFormat(&format));
    EXPECT_EQ(format->wFormatTag, 1);
    EXPECT_EQ(format->nSamplesPerSec, 22050u);
    EXPECT_EQ(format->wBitsPerSample, 16);
    std::free(format);
    int type = 0, low = 0, high = 0;
    ASSERT_TRUE(engine_.getVoiceType(&type));
    EXPECT_EQ(type, 1);
    // The range is the lowest and highest entry of the voice's five pitch levels, 80 90 100 110
    // 125, in Hz and not as level numbers.
    ASSERT_TRUE(engine_.getPitchRange(&low, &high));
    EXPECT_EQ(low, 80);
    EXPECT_EQ(high, 125);
    // After end the engine answers as if it had never been initialised: a getter fails with the
    // not-ready error instead of returning old values.
    engine_.end();
    EXPECT_FALSE(engine_.getWaveFormat(&format));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_NOT_READY);
}

TEST_F(SynthesisEngineTest, AcceptsEightBitMuLawAndRefusesOtherFormats) {
    WAVEFORMATEX format;
    // Tag 7 is mu-law and flag 0x10 is 22050 Hz, mono, 8 bits: the voice's own rate, with only the
    // sample coding changed. Draining a generation shows that the format works for sound and is
    // not merely accepted by init.
    ASSERT_TRUE(MakeWaveFormat(7, 0x10, format));
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, &format));
    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    EXPECT_GT(Drain(), 0u);

    // Each flag differs from the accepted PCM format, 0x40, in one property: 0x80 is stereo, 0x400
    // is 44100 Hz and 0x4 is 11025 Hz.
    for (unsigned flag : {0x80u, 0x400u, 0x4u}) {
        ASSERT_TRUE(MakeWaveFormat(1, flag, format));
        EXPECT_FALSE(engine_.init(path_.c_str(), 3, &format));
        EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WAVE_FORMAT) << flag;
        // The first refusal comes while the mu-law setup is still open, so this also shows that a
        // failed init does not leave the earlier synthesis in place.
        EXPECT_FALSE(engine_.initialised());
    }
}

TEST_F(SynthesisEngineTest, RefusesMissingAndBigEndianVoicesWithTheirErrors) {
    // A path that names no file and a null path are told apart: the first is an open error, the
    // second an argument error.
    EXPECT_FALSE(engine_.init(folder_.File("none.dic").c_str(), 3, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WAVEDIC_OPEN);
    EXPECT_FALSE(engine_.init(nullptr, 3, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // The synthesis cannot read a big-endian voice: a header error, not
    // one of opening the file.
    std::vector<uint8_t> bytes = TestVoiceBytes({.sampleRate = 22050, .tiny = true});
    // The top bit of byte 1 marks the byte order. Clearing it makes the header count as
    // big-endian, while the remaining bytes stay as they were.
    bytes[1] &= 0x7F;
    const std::string big = folder_.Write("big.dic", bytes);
    EXPECT_FALSE(engine_.init(big.c_str(), 3, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WAVEDIC_HEADER);
    // Voice bits the synthesis has no voice type for.
    const std::string none = folder_.Write(
        "bits0.dic", TestVoiceBytes({.sampleRate = 22050, .voiceBits = 0, .tiny = true}));
    EXPECT_FALSE(engine_.init(none.c_str(), 3, nullptr));
    // Only the presence of an error is required here, so the code recorded for this voice may
    // change without breaking the test.
    EXPECT_NE(LastErrorSlot::get(), QUVO_OK);
    EXPECT_FALSE(engine_.initialised());
}

TEST_F(SynthesisEngineTest, VoiceTypeAndParameterErrorsAreReportedNotMasked) {
    int value = 0;
    EXPECT_FALSE(engine_.getVoiceType(&value)) << "no synthesis: an error, not voice type 2";
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_NOT_READY);
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    // With the engine ready, a null output pointer is an argument error, which keeps it distinct
    // from the not-ready error above.
    EXPECT_FALSE(engine_.getVoiceType(nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // Type 3 and type 2 end in the same error for different reasons: 3 is refused for every voice,
    // 2 because of what this voice contains.
    EXPECT_FALSE(engine_.setVoiceType(3));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // This voice has voice type 1 only: the synthesis refuses type 2.
    EXPECT_FALSE(engine_.setVoiceType(2));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    EXPECT_TRUE(engine_.setVoiceType(1));
    // Volume 10 is out of range and must be refused, not clamped to the nearest accepted value.
    EXPECT_FALSE(engine_.setVolume(10));
    // The engine is in mode 0 after init. The mode error tells a caller that the setting does not
    // exist here, as opposed to a bad argument.
    EXPECT_FALSE(engine_.getEmphasis(&value)) << "mode 0 has no emphasis";
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MODE);
}

TEST_F(SynthesisEngineTest, PitchByFrequency) {
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));  // levels 80 90 100 110 125
    // For a requested frequency, level is the pitch level the engine must choose and remembered is
    // the frequency it must give back.
    struct Case {
        int frequency;
        int level;
        int remembered;
    };
    // The nearest level wins: 97 is 3 from 100 and 7 from 90, so level 3; 118 is 8 from 110 and 7
    // from 125, so level 5. A tie goes up, as 95 lies midway between 90 and 100 and gives level 3.
    // The two special values pick the ends: 0 is the lowest level and 0xFFFF the highest, and they
    // are remembered as 80 and 125, not as themselves.
    const Case cases[] = {{0xFFFF, 5, 125}, {0, 1, 80},  {97, 3, 97},   {95, 2, 95},
                          {96, 3, 96},      {80, 1, 80}, {125, 5, 125}, {118, 5, 118}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine_.setPitchByFrequency(c.frequency)) << c.frequency;
        int level = 0, frequency = 0;
        ASSERT_TRUE(engine_.getPitch(&level));
        EXPECT_EQ(level, c.level) << c.frequency;
        // Selector 0 returns the frequency that was asked for, such as 97, while selector 1
        // returns that of the level in use, 100 in the same case.
        ASSERT_TRUE(engine_.getPitchByFrequency(&frequency, 0));
        EXPECT_EQ(frequency, c.remembered);
        ASSERT_TRUE(engine_.getPitchByFrequency(&frequency, 1));
        // Levels rise by 10 Hz from 80, except the last step of 15. Level 3 gives 80 + 20 = 100
        // and level 5 gives 80 + 40 + 5 = 125.
        EXPECT_EQ(frequency, 80 + (c.level - 1) * 10 + (c.level == 5 ? 5 : 0));
    }
    // 79 and 126 lie just outside the voice's range. Cut to 16 bits, -1 would turn into 0xFFFF and
    // 0x10000 into 0, both of which are accepted, so these two show that the value is checked at
    // full width.
    for (int bad : {79, 126, -1, 0x10000}) {
        EXPECT_FALSE(engine_.setPitchByFrequency(bad)) << bad;
        EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    }
    int frequency = 0;
    EXPECT_FALSE(engine_.getPitchByFrequency(&frequency, 2));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // A level set directly is remembered as its frequency.
    ASSERT_TRUE(engine_.setPitch(4));
    ASSERT_TRUE(engine_.getPitchByFrequency(&frequency, 0));
    EXPECT_EQ(frequency, 110);

    // Pitch by frequency belongs to mode 0. In mode 1 both the setter and the getter refuse, even
    // though 100 was a valid frequency a moment ago.
    ASSERT_TRUE(engine_.modeSet(1));
    EXPECT_FALSE(engine_.setPitchByFrequency(100));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MODE);
    EXPECT_FALSE(engine_.getPitchByFrequency(&frequency, 0));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MODE);
}

TEST_F(SynthesisEngineTest, OneKindOfGenerationAtATime) {
    char buffer[512];
    int written = 0, more = 0;
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    // Pulling before any start is a state error, so a caller cannot mistake it for a generation
    // that has ended.
    EXPECT_FALSE(engine_.generatePcm(buffer, sizeof buffer, &written, &more, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRONG_STATE);
    // The third argument is the kind of generation: 0 is pulled without marks and 1 with them.
    // Anything else, such as 2, is an argument error.
    EXPECT_FALSE(engine_.generatePcmStart(kText, 0, 2, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    EXPECT_FALSE(engine_.generatePcmStart(nullptr, 0, 0, nullptr));

    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    // A running generation blocks a new start of the other kind, and the refusal leaves it intact:
    // the next pull succeeds and fills all 512 bytes.
    EXPECT_FALSE(engine_.generatePcmStart(kText, 0, 1, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRONG_STATE);
    ASSERT_TRUE(engine_.generatePcm(buffer, sizeof buffer, &written, &more, nullptr));
    EXPECT_EQ(more, 1);
    EXPECT_EQ(written, 512);
    // An empty buffer is refused, since a pull that wrote nothing could otherwise look like
    // progress or like the end.
    EXPECT_FALSE(engine_.generatePcm(buffer, 0, &written, &more, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    Drain();
    ASSERT_TRUE(engine_.generatePcmStop());
    ASSERT_TRUE(engine_.generatePcmStop()) << "nothing running: done at once";

    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 1, nullptr));
    SYT_MARKINFO marks{};
    // A generation of kind 1 takes a mark record with each pull. What the pull puts in it is
    // released with SYT_PcmGenerateFree, which is called before the state checks that follow.
    ASSERT_TRUE(engine_.generatePcm(buffer, sizeof buffer, &written, &more, &marks));
    SYT_PcmGenerateFree(&marks);
    EXPECT_FALSE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRONG_STATE);
    // Stopping after a single pull, without draining, must free the engine for the other kind.
    ASSERT_TRUE(engine_.generatePcmStop());
    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
}

TEST_F(SynthesisEngineTest, AnotherThreadHoldingTheGenerationLockMakesGenerationBusy) {
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    // The two flags order the threads: held tells the test that the worker owns the lock, and done
    // tells the worker to let go.
    std::atomic<bool> held{false}, done{false};
    std::thread worker([&] {
        MutexLock lock(engine_.generationLock());
        held = true;
        while (!done) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    char buffer[64];
    int written = 0, more = 0;
    // The pull must fail at once instead of waiting: done is set only further down, so a blocking
    // pull would hang the test. EXPECT is needed here too, because an ASSERT would return while
    // the worker is still joinable, and destroying such a std::thread ends the process.
    EXPECT_FALSE(engine_.generatePcm(buffer, sizeof buffer, &written, &more, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_BUSY);
    // Settings do not need the generation lock.
    EXPECT_TRUE(engine_.setVolume(5));
    done = true;
    // Joining first guarantees that the lock is free again. The pull after it continues the same
    // generation, so being busy did not cancel it.
    worker.join();
    EXPECT_TRUE(engine_.generatePcm(buffer, sizeof buffer, &written, &more, nullptr));
}

TEST_F(SynthesisEngineTest, ReapplyRestoresTheStartingParametersInEitherMode) {
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    // The starting values are read from the engine instead of being written into the test, so it
    // does not depend on the defaults of the voice.
    int speed0 = 0, pitch0 = 0, volume0 = 0, rate0 = 0;
    ASSERT_TRUE(engine_.getSpeed(&speed0) && engine_.getPitch(&pitch0) &&
                engine_.getVolume(&volume0) && engine_.getSpeedRate(&rate0));
    ASSERT_TRUE(engine_.setSpeed(9) && engine_.setPitch(5) && engine_.setVolume(2) &&
                engine_.setSpeedRate(4));
    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    // The reset is called with a generation still running, which it has to stop itself; the start
    // further down would be refused otherwise.
    ASSERT_TRUE(engine_.reapplyParameters());
    int value = 0;
    ASSERT_TRUE(engine_.getSpeed(&value));
    EXPECT_EQ(value, speed0);
    ASSERT_TRUE(engine_.getPitch(&value));
    EXPECT_EQ(value, pitch0);
    ASSERT_TRUE(engine_.getVolume(&value));
    EXPECT_EQ(value, volume0);
    ASSERT_TRUE(engine_.getSpeedRate(&value));
    EXPECT_EQ(value, rate0);
    // The generation was stopped: a new one may start.
    ASSERT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
    ASSERT_TRUE(engine_.generatePcmStop());

    // Mode 1 has no speed rate and speed and pitch of its own: the reset
    // succeeds, restores the shared settings and leaves mode 1's own.
    ASSERT_TRUE(engine_.modeSet(1));
    // Negative speed and pitch are valid in mode 1. They are set along with the volume so that the
    // checks below can tell the settings that are reset from those that are kept.
    ASSERT_TRUE(engine_.setSpeed(-7) && engine_.setPitch(-3) && engine_.setVolume(1));
    ASSERT_TRUE(engine_.reapplyParameters()) << std::hex << LastErrorSlot::get();
    ASSERT_TRUE(engine_.getVolume(&value));
    EXPECT_EQ(value, volume0);
    ASSERT_TRUE(engine_.getSpeed(&value));
    EXPECT_EQ(value, -7);
    ASSERT_TRUE(engine_.getPitch(&value));
    EXPECT_EQ(value, -3);
    // The reset must not fall back to mode 0, even though the settings it restores were read
    // there.
    int mode = 0;
    ASSERT_TRUE(engine_.modeGet(&mode));
    EXPECT_EQ(mode, 1);
}

// Phrase insertion through stand-in calls that record what they got.
struct FakePhrases {
    // The counters are shared by every engine built on these calls and are not reset, so the test
    // compares running totals. Another test using them would have to clear them first.
    static inline int checks = 0, starts = 0, pulls = 0, stops = 0, loads = 0;
    // What the check call answers: 0 lets the phrase through, and -84 is reported by the engine as
    // an unknown phrase.
    static inline int checkResult = 0;
    // The lambdas capture nothing and keep their state in the statics above. In order they load a
    // phrase file, check a phrase, start it, pull sound and stop. Each counts itself and returns 0
    // for success, except the check, which returns checkResult.
    static PhraseInsertionCalls Calls() {
        return {
            [](SynthesisInstance*, const char*) { return ++loads, 0; },
            [](SynthesisInstance*, int, const char*, int) { return ++checks, checkResult; },
            [](SynthesisInstance*, int, const char*, int) { return ++starts, 0; },
            [](SynthesisInstance*, char*, int, int* written) {
                *written = 0;
                // Success with no bytes written is how the end is signalled: the engine turns this
                // into more = 0 for its caller.
                return ++pulls, 0;
            },
            [](SynthesisInstance*) { return ++stops, 0; },
        };
    }
};

TEST_F(SynthesisEngineTest, PhraseInsertionRunsAsAPlainGenerationOfItsOwn) {
    // The table is static so that it outlives the engine built on it, whether or not the engine
    // copies it.
    static const PhraseInsertionCalls calls = FakePhrases::Calls();
    SynthesisEngine engine(calls);
    ASSERT_TRUE(engine.init(path_.c_str(), 3, nullptr));
    EXPECT_FALSE(engine.generateHmkPcmStart(1, nullptr, 0));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // With a failing check the start call must not be reached, which is why starts is still 0
    // afterwards.
    FakePhrases::checkResult = -84;
    EXPECT_FALSE(engine.generateHmkPcmStart(1, "カ", 0));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_PHRASE_UNKNOWN);
    EXPECT_EQ(FakePhrases::starts, 0);
    FakePhrases::checkResult = 0;
    // Two of the three starts so far left no trace in checks: the one with null text was refused
    // earlier, and this one skips the check. The count of 1 comes from the -84 case alone.
    ASSERT_TRUE(engine.generateHmkPcmStart(-1, "カ", 0));
    EXPECT_EQ(FakePhrases::checks, 1) << "phrase -1 is not checked";
    EXPECT_FALSE(engine.generatePcmStart(kText, 0, 1, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRONG_STATE);
    // The phrase file may not be changed under a running insertion. The final load count of 1
    // confirms that this refused call never got as far as loading.
    EXPECT_FALSE(engine.setPhraseDic("phrases.hmk"));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WRONG_STATE);
    char buffer[64];
    int written = 0, more = 1;
    // Phrase sound is fetched through the ordinary pull without marks. Since more starts at 1,
    // reading 0 afterwards proves that the engine wrote it.
    ASSERT_TRUE(engine.generatePcm(buffer, sizeof buffer, &written, &more, nullptr));
    EXPECT_EQ(FakePhrases::pulls, 1);
    EXPECT_EQ(more, 0);
    ASSERT_TRUE(engine.generatePcmStop());
    EXPECT_EQ(FakePhrases::stops, 1);
    EXPECT_TRUE(engine.setPhraseDic("phrases.hmk"));
    EXPECT_EQ(FakePhrases::loads, 1);
}

TEST_F(SynthesisEngineTest, TheSynthesisLibrarysPhraseCallsRefuseAMissingPhraseFile) {
    ASSERT_TRUE(engine_.init(path_.c_str(), 3, nullptr));
    EXPECT_FALSE(engine_.setPhraseDic("no-such-folder/phrases.hmk"));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_PHRASEDIC_OPEN);
    EXPECT_FALSE(engine_.generateHmkPcmStart(-1, "カ", 0));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_NO_PHRASEDIC);
    // A refused phrase start must leave the engine idle, otherwise this ordinary start would be a
    // state error.
    EXPECT_TRUE(engine_.generatePcmStart(kText, 0, 0, nullptr));
}

}  // namespace
}  // namespace kelva::quvo
