// Voice dictionary headers, capability flags and wave formats, through
// the exports where they exist.
#include "wave_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qd7mts6.h"
#include "test_voice.h"
#include "testing/test_support.h"

namespace kelva::quvo {
namespace {

using kelva::synthe::TestVoiceBytes;
using kelva::testing::TempFolder;

// A small voice whose header can be read in full. Only the sampling rate varies between the tests.
std::vector<uint8_t> TinyVoice(uint32_t rate) {
    return TestVoiceBytes({.sampleRate = rate, .tiny = true});
}

struct FormatRow {
    unsigned flag;
    unsigned rate;
    int channels;
    int bits;
};

TEST(WaveFormatTest, EveryCapabilityFlagMakesItsFormat) {
    // Within one rate four neighbouring bits stand for mono 8, stereo 8, mono 16 and stereo 16
    // bits. The rates 11025, 22050 and 44100 use the low twelve bits, and 8000 and 16000 the top
    // eight.
    const FormatRow rows[] = {
        {0x1, 11025, 1, 8},         {0x2, 11025, 2, 8},         {0x4, 11025, 1, 16},
        {0x8, 11025, 2, 16},        {0x10, 22050, 1, 8},        {0x20, 22050, 2, 8},
        {0x40, 22050, 1, 16},       {0x80, 22050, 2, 16},       {0x100, 44100, 1, 8},
        {0x200, 44100, 2, 8},       {0x400, 44100, 1, 16},      {0x800, 44100, 2, 16},
        {0x1000000, 8000, 1, 8},    {0x2000000, 8000, 2, 8},    {0x4000000, 8000, 1, 16},
        {0x8000000, 8000, 2, 16},   {0x10000000, 16000, 1, 8},  {0x20000000, 16000, 2, 8},
        {0x40000000, 16000, 1, 16}, {0x80000000, 16000, 2, 16},
    };
    for (const auto& row : rows) {
        // The tag is stored but changes nothing else: PCM and mu-law get the same sizes from the
        // same flag.
        for (int tag : {1, 7}) {
            WAVEFORMATEX* format = nullptr;
            ASSERT_EQ(QUVO_createWaveFormat(tag, row.flag, &format), QUVO_OK) << row.flag;
            EXPECT_EQ(format->wFormatTag, tag);
            EXPECT_EQ(format->nChannels, row.channels);
            EXPECT_EQ(format->nSamplesPerSec, row.rate);
            EXPECT_EQ(format->wBitsPerSample, row.bits);
            // The sizes follow from the row. For 0x80, 2 channels of 16 bits give a block of 4
            // bytes and 22050 * 4 = 88200 bytes a second.
            EXPECT_EQ(format->nBlockAlign, row.channels * row.bits / 8);
            EXPECT_EQ(format->nAvgBytesPerSec, row.rate * format->nBlockAlign);
            EXPECT_EQ(format->cbSize, 0);
            QUVO_freeWaveFormat(format);
        }
    }
}

TEST(WaveFormatTest, StereoElevenKilohertzEightBitAndBadRequests) {
    WAVEFORMATEX* format = nullptr;
    ASSERT_EQ(QUVO_createWaveFormat(1, 0x2, &format), QUVO_OK);
    EXPECT_EQ(format->nChannels, 2);
    EXPECT_EQ(format->nSamplesPerSec, 11025u);
    EXPECT_EQ(format->nAvgBytesPerSec, 22050u);
    EXPECT_EQ(format->nBlockAlign, 2);
    EXPECT_EQ(format->wBitsPerSample, 8);
    QUVO_freeWaveFormat(format);

    // Exactly one known flag and a known tag are required. 0x3 has two bits set, 0 has none,
    // 0x1000 stands for no format, and tags 2 and 0 are neither PCM nor mu-law.
    for (auto [tag, flag] : {std::pair{1, 0x3u}, {1, 0u}, {1, 0x1000u}, {2, 0x1u}, {0, 0x40u}}) {
        // The pointer starts out non-null and is never read through, so finding null afterwards
        // proves that a failed call clears the output.
        format = reinterpret_cast<WAVEFORMATEX*>(&tag);
        EXPECT_EQ(QUVO_createWaveFormat(tag, flag, &format), QUVO_ERR_ARGUMENT) << tag << flag;
        EXPECT_EQ(format, nullptr);
    }
    EXPECT_EQ(QUVO_createWaveFormat(1, 0x1, nullptr), QUVO_ERR_ARGUMENT);
    // Freeing null has to be harmless, because a failed creation leaves exactly that behind.
    QUVO_freeWaveFormat(nullptr);
}

TEST(WaveFormatTest, RecordLayouts) {
    // The checks run at compile time. A size of 18 needs packing, as ordinary four-byte alignment
    // would round the record up to 20, and the offsets in the voice record below depend on it.
    static_assert(sizeof(WAVEFORMATEX) == 18);
    static_assert(sizeof(SYSTEMTIME) == 16);
    static_assert(sizeof(QUVO_WAVEDICINFO) == 52);
    static_assert(offsetof(QUVO_WAVEDICINFO, created) == 12);
    static_assert(offsetof(QUVO_WAVEDICINFO, format) == 28);
    static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
    static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);
    // Records with pointers keep their field order at native sizes.
    static_assert(offsetof(QUVO_TEXTBUFFER, length) == sizeof(void*));
    static_assert(offsetof(QUVO_TEXTBUFFER, flags) == sizeof(void*) + 8);
    static_assert(offsetof(QUVO_CONVERTRESULT, flags) == sizeof(void*) + 8);
    static_assert(offsetof(QUVO_WORD, type) == 2 * sizeof(void*));
    static_assert(offsetof(QUVO_WORDLIST, next) > offsetof(QUVO_WORDLIST, type));
    SUCCEED();
}

class VoiceHeaderTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return folder_.Write(name, bytes);
    }
    TempFolder folder_;
};

TEST_F(VoiceHeaderTest, ReadsTheTestVoice) {
    const std::string path = Write("voice.dic", TinyVoice(22050));
    QUVO_WAVEDICINFO info;
    // Filling the record with 0xEE first means a field left unwritten cannot pass as zero; this
    // matters most for the reserved bytes and cbSize.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(QUVO_getWaveDicInfo(path.c_str(), &info), QUVO_OK);
    EXPECT_EQ(info.size, 128u);
    EXPECT_EQ(info.voiceFlags, 1u) << "voice bits 2 read as flag bit 0";
    // The upper half is the version and the lower half the level, so 0x20003 is printed as V02L03
    // in the description below.
    EXPECT_EQ(info.version, 0x20003u);
    const SYSTEMTIME& d = info.created;  // "Thu Jan 01 00:00:00 2026"
    EXPECT_EQ(d.wYear, 2026);
    EXPECT_EQ(d.wMonth, 1);
    // Days of the week count from Sunday as 0, so Thursday is 4. Months count from 1.
    EXPECT_EQ(d.wDayOfWeek, 4);
    EXPECT_EQ(d.wDay, 1);
    // The four fields are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(d.wHour + d.wMinute + d.wSecond + d.wMilliseconds, 0);
    EXPECT_EQ(info.format.wFormatTag, 1);
    EXPECT_EQ(info.format.nChannels, 1);
    EXPECT_EQ(info.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(info.format.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(info.format.nBlockAlign, 2);
    EXPECT_EQ(info.format.wBitsPerSample, 16);
    EXPECT_EQ(info.format.cbSize, 0);
    for (uint8_t b : info.reserved) EXPECT_EQ(b, 0);

    // The export returns only the record. The pitch levels need the internal reader, which fills
    // both from the same header.
    PitchLevels levels{};
    ASSERT_TRUE(ReadVoiceHeader(path.c_str(), info, &levels));
    EXPECT_EQ(levels, (PitchLevels{80, 90, 100, 110, 125}));
    EXPECT_EQ(DescribeVoice(info), "QUVOWAVEDIC(128):22050Hz 16Bit V02L03 2026.01.01 00:00:00");
}

TEST_F(VoiceHeaderTest, ReadsABigEndianHeader) {
    // The voice is built at 16000 Hz and the rate is then overwritten, so reading 22050 can only
    // come from the four new bytes taken high byte first: 0x5622 is 22050.
    std::vector<uint8_t> bytes = TinyVoice(16000);
    bytes[1] &= 0x7F;
    const uint8_t rate[] = {0x00, 0x00, 0x56, 0x22};
    std::memcpy(&bytes[48], rate, 4);
    // Levels are stored as 64ths of a hertz: 0x1400 is 5120, and 5120 / 64 = 80. Only this level
    // was rewritten in the new byte order, so only levels[0] is compared.
    const uint8_t level1[] = {0x14, 0x00};  // 80 Hz x 64, high byte first
    std::memcpy(&bytes[88], level1, 2);
    const std::string path = Write("big.dic", bytes);
    QUVO_WAVEDICINFO info;
    PitchLevels levels{};
    ASSERT_TRUE(ReadVoiceHeader(path.c_str(), info, &levels));
    EXPECT_EQ(info.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(levels[0], 80);
}

TEST_F(VoiceHeaderTest, RefusesMissingShortAndDamagedFiles) {
    const std::vector<uint8_t> good = TinyVoice(22050);
    // Each case starts from a fresh copy of the valid header and overwrites a few bytes in one
    // place, so a refusal can only be due to that field.
    auto damaged = [&](size_t at, const std::string& text) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[at], text.data(), text.size());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The date text starts at byte 52, as in Thu Jan 01 00:00:00 2026. That puts the month at 56,
    // the day at 60, the first colon at 65, the year at 72 and the closing zero at 76.
    const Case cases[] = {
        {"255 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 255)},
        {"empty", {}},
        {"signature", damaged(0, "\x7F")},
        {"day name", damaged(52, "Thx")},
        {"month name", damaged(56, "Jab")},
        {"day digits", damaged(60, "0x")},
        {"time separator", damaged(65, "-")},
        {"year digits", damaged(72, "20?6")},
        {"no terminating zero", damaged(76, "!")},
    };
    for (const auto& c : cases) {
        const std::string path = Write("bad.dic", c.bytes);
        QUVO_WAVEDICINFO info;
        EXPECT_EQ(QUVO_getWaveDicInfo(path.c_str(), &info), QUVO_ERR_WAVEDIC_HEADER) << c.name;
        int flags = 0, caps = 0;
        // The capability call reads the same header and must report the same error, not one about
        // an unsupported format.
        EXPECT_EQ(QUVO_getWaveOutCaps(path.c_str(), 1, &flags, &caps), QUVO_ERR_WAVEDIC_HEADER)
            << c.name;
    }
    QUVO_WAVEDICINFO info;
    const std::string missing = folder_.File("missing.dic");
    EXPECT_EQ(QUVO_getWaveDicInfo(missing.c_str(), &info), QUVO_ERR_WAVEDIC_OPEN);
    // A folder exists but cannot be read as a voice, and it counts as a failure to open, not as a
    // damaged header.
    EXPECT_EQ(QUVO_getWaveDicInfo(folder_.Path().c_str(), &info), QUVO_ERR_WAVEDIC_OPEN);
    EXPECT_EQ(QUVO_getWaveDicInfo(nullptr, &info), QUVO_ERR_ARGUMENT);
    EXPECT_EQ(QUVO_getWaveDicInfo(missing.c_str(), nullptr), QUVO_ERR_ARGUMENT);
}

TEST_F(VoiceHeaderTest, CapabilitiesOfEachRateAndTag) {
    struct Row {
        uint32_t rate;
        int pcm, mulaw;
    };
    // For each rate the PCM answer is the mono 16-bit flag and the mu-law answer the mono 8-bit
    // one, so 22050 Hz gives 0x40 and 0x10.
    const Row rows[] = {{8000, 0x4000000, 0x1000000},
                        {11025, 0x4, 0x1},
                        {16000, 0x40000000, 0x10000000},
                        {22050, 0x40, 0x10},
                        {44100, 0x400, 0x100}};
    for (const auto& row : rows) {
        const std::string path = Write("voice.dic", TinyVoice(row.rate));
        int flags = 0, caps = 0;
        ASSERT_EQ(QUVO_getWaveOutCaps(path.c_str(), 1, &flags, &caps), QUVO_OK);
        EXPECT_EQ(caps, row.pcm) << row.rate;
        EXPECT_EQ(flags, 1);
        ASSERT_EQ(QUVO_getWaveOutCaps(path.c_str(), 7, &flags, &caps), QUVO_OK);
        EXPECT_EQ(caps, row.mulaw) << row.rate;
        EXPECT_EQ(QUVO_getWaveOutCaps(path.c_str(), 2, &flags, &caps), QUVO_ERR_WAVE_FORMAT);
    }
    // The header of a 12000 Hz voice is valid, but no capability flag exists for that rate, so the
    // error concerns the format and not the header.
    const std::string odd = Write("odd.dic", TinyVoice(12000));
    int flags = 0, caps = 0;
    EXPECT_EQ(QUVO_getWaveOutCaps(odd.c_str(), 1, &flags, &caps), QUVO_ERR_WAVE_FORMAT);
    // The null pointer is reported even though this voice would be refused for its rate as well,
    // so arguments are judged first.
    EXPECT_EQ(QUVO_getWaveOutCaps(odd.c_str(), 1, nullptr, &caps), QUVO_ERR_ARGUMENT);
}

TEST_F(VoiceHeaderTest, OnlyTheVoicesOwnRateInMonoSixteenBitPcmOrEightBitMuLawIsAccepted) {
    const std::string path = Write("voice.dic", TinyVoice(22050));
    struct Case {
        int tag;
        unsigned flag;
        bool accepted;
    };
    // Tag and width go together: 16 bits only with PCM and 8 bits only with mu-law. Swapping them,
    // as in {1, 0x10} and {7, 0x40}, is refused although rate and channels match.
    const Case cases[] = {{1, 0x40, true},  {7, 0x10, true}, {1, 0x80, false}, {1, 0x10, false},
                          {7, 0x40, false}, {1, 0x4, false}, {1, 0x400, false}};
    for (const auto& c : cases) {
        WAVEFORMATEX format;
        ASSERT_TRUE(MakeWaveFormat(c.tag, c.flag, format));
        EXPECT_EQ(CheckFormat(path.c_str(), &format), c.accepted) << c.tag << " " << c.flag;
    }
    WAVEFORMATEX withExtra;
    ASSERT_TRUE(MakeWaveFormat(1, 0x40, withExtra));
    // The format matches in all other fields, so the refusal comes from the announced extra bytes
    // alone.
    withExtra.cbSize = 2;
    EXPECT_FALSE(CheckFormat(path.c_str(), &withExtra));
    // Null is refused here, although the engine's init takes a null format as a request for the
    // voice's own. A caller that allows null has to handle it before this check.
    EXPECT_FALSE(CheckFormat(path.c_str(), nullptr));
}

}  // namespace
}  // namespace kelva::quvo
