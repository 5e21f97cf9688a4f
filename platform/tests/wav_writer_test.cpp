/*
 * Checks the WAV writer in its two forms, a whole buffer at once and a stream fed in pieces, by
 * reading the written files back. Header fields are compared at their fixed offsets in the 44
 * bytes before the samples, and the stream must produce the same bytes as the whole writer. The
 * failure cases also look at what is on disk afterwards.
 */
#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "testing/test_support.h"

using kelva::platform::LoadLe16;
using kelva::platform::LoadLe32;

namespace {

// The buffer iterators skip no whitespace and keep zero bytes, so the result is the exact file. A
// file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(WavWriter, WritesTheHeaderOfLinearAndMuLawSamples) {
    kelva::testing::TempFolder dir;
    const std::vector<uint8_t> pcm = {1, 2, 3, 4, 5, 6};
    // Format 1 at 16 bits is linear PCM with 2 bytes a sample, and format 7 at 8 bits is mu-law
    // with 1. The byte rates checked below are therefore 16000 * 2 = 32000 and 8000 * 1 = 8000.
    struct Case {
        int bits;
        uint16_t format, blockAlign;
        uint32_t rate;
    } cases[] = {{16, 1, 2, 16000}, {8, 7, 1, 8000}};
    for (const Case& c : cases) {
        std::string path = dir.File("out.wav"), error;
        ASSERT_TRUE(kelva::platform::WriteWav(path, pcm, c.rate, c.bits, error)) << error;
        std::vector<uint8_t> wav = ReadAll(path);
        ASSERT_EQ(wav.size(), 44 + pcm.size());
        const uint8_t* w = wav.data();
        EXPECT_EQ(std::string(w, w + 4), "RIFF");
        // The RIFF size leaves out the tag and the size field itself: 44 + 6 - 8 = 42, which is 36
        // + 6.
        EXPECT_EQ(LoadLe32(w + 4), 36 + pcm.size());
        EXPECT_EQ(std::string(w + 8, w + 16), "WAVEfmt ");
        // This is the length of the fmt chunk's body, bytes 20 to 35, so the data chunk starts at
        // 36.
        EXPECT_EQ(LoadLe32(w + 16), 16u);
        EXPECT_EQ(LoadLe16(w + 20), c.format);
        EXPECT_EQ(LoadLe16(w + 22), 1);  // mono
        EXPECT_EQ(LoadLe32(w + 24), c.rate);
        EXPECT_EQ(LoadLe32(w + 28), c.rate * c.blockAlign);
        EXPECT_EQ(LoadLe16(w + 32), c.blockAlign);
        EXPECT_EQ(LoadLe16(w + 34), c.bits);
        EXPECT_EQ(std::string(w + 36, w + 40), "data");
        EXPECT_EQ(LoadLe32(w + 40), pcm.size());
        EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.end()), pcm);
    }
}

// A file that cannot be written is reported and leaves the old one whole.
TEST(WavWriter, FailuresAreReportedAndKeepTheOldFile) {
    kelva::testing::TempFolder dir;
    std::string error;
    EXPECT_FALSE(kelva::platform::WriteWav(dir.File("missing/out.wav"), {}, 16000, 16, error));
    EXPECT_FALSE(error.empty());
    std::string old = dir.Write("old.wav", std::string("old"));
    // Cleared so that the check below sees a message from this call and not the one left by the
    // call above.
    error.clear();
    // A sample size of 12 bits is refused, and the refusal must leave the three bytes of the
    // existing file as they were.
    EXPECT_FALSE(kelva::platform::WriteWav(old, {}, 16000, 12, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(old), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(WavWriter, AStreamWritesWhatTheWholeWriterWritesAndOnlyWhenFinished) {
    kelva::testing::TempFolder dir;
    const std::vector<uint8_t> pcm = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string error;
    ASSERT_TRUE(kelva::platform::WriteWav(dir.File("whole.wav"), pcm, 22050, 16, error)) << error;
    const std::string path = dir.File("stream.wav");
    {
        kelva::platform::WavStream stream;
        ASSERT_TRUE(stream.Open(path, 22050, 16, error)) << error;
        // The 8 bytes arrive as 2 and then 6, so the header's sizes are right only if the stream
        // adds up its pieces.
        ASSERT_TRUE(stream.Append({pcm.data(), 2}, error));
        ASSERT_TRUE(stream.Append({pcm.data() + 2, 6}, error));
        EXPECT_FALSE(std::ifstream(path).good());  // nothing in place before the end
        ASSERT_TRUE(stream.Finish(error)) << error;
    }
    EXPECT_EQ(ReadAll(path), ReadAll(dir.File("whole.wav")));

    // Past the limit nothing is appended, and an unfinished stream leaves
    // no file behind; a folder that is not there fails at once.
    {
        kelva::platform::WavStream stream;
        // The last argument caps the data at 4 bytes, so the limit is reached without writing
        // gigabytes. Four bytes fit exactly; a fifth is refused with the message of the full
        // limit, and the count stays at 4.
        ASSERT_TRUE(stream.Open(dir.File("capped.wav"), 8000, 8, error, 4));
        ASSERT_TRUE(stream.Append({pcm.data(), 4}, error));
        EXPECT_FALSE(stream.Append({pcm.data(), 1}, error));
        EXPECT_NE(error.find("4 GB"), std::string::npos);
        EXPECT_EQ(stream.DataBytes(), 4u);
    }
    EXPECT_FALSE(std::ifstream(dir.File("capped.wav")).good());
    kelva::platform::WavStream nowhere;
    EXPECT_FALSE(nowhere.Open(dir.File("none/out.wav"), 8000, 16, error));
    EXPECT_FALSE(error.empty());
}
