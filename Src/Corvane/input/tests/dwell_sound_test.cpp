#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>

#include "foundation/logs.h"
#include "input/dwell_sound.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/wave_out.h"
#include "testing/test_support.h"

using namespace kelva;

namespace {

// A RIFF wave file of 16-bit PCM around the sample bytes.
std::string WaveFile(uint16_t channels, const std::string& samples) {
    std::string b = "RIFF";
    platform::AppendLe32(b, static_cast<uint32_t>(36 + samples.size()));
    b += "WAVEfmt ";
    platform::AppendLe32(b, 16);
    platform::AppendLe16(b, WAVE_FORMAT_PCM);
    platform::AppendLe16(b, channels);
    platform::AppendLe32(b, 22050);
    platform::AppendLe32(b, 22050u * 2 * channels);
    platform::AppendLe16(b, static_cast<uint16_t>(2 * channels));
    platform::AppendLe16(b, 16);
    b += "data";
    platform::AppendLe32(b, static_cast<uint32_t>(samples.size()));
    return b + samples;
}

// The sound port over the WAV file device, which collects everything
// played into one file, with the trace log in a folder of the test's own.
class WaveFileSoundTest : public ::testing::Test {
  protected:
    WaveFileSoundTest() : m_data("XDG_DATA_HOME", folder.Path().c_str()) {
        platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, folder.File("played.wav"));
        foundation::SetTraceSwitch("する");
    }
    ~WaveFileSoundTest() override {
        foundation::SetTraceSwitch("しない");
        std::string error;
        platform::FinishWaveOutFile(error);
        platform::SetWaveOutBackend(platform::WaveOutBackend::Default);
    }

    // The samples that reached the device.
    std::string Played() {
        std::string error;
        if (!platform::FinishWaveOutFile(error)) return {};
        std::error_code ec;
        return platform::ReadWholeFile(folder.File("played.wav"), ec).value_or("").substr(44);
    }
    // Waits for the trace lines the port's thread reports and writes them.
    std::string Trace(size_t lines) {
        const std::string path = folder.Path() + "/Norvik/Kelva/TraceFile.log";
        std::string text;
        for (int i = 0; i < 500; ++i) {
            MSG msg;
            while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE))
                platform::DispatchMessage(&msg);
            std::error_code ec;
            text = platform::ReadWholeFile(path, ec).value_or("");
            size_t n = 0;
            for (char c : text) n += c == '\n';
            if (n >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

    kelva::testing::TempFolder folder{"dwell-sound"};

  private:
    kelva::testing::ScopedEnv m_data;
};

}  // namespace

// Each file that cannot be played is passed over with a trace line, and
// the next sound plays as asked.
TEST_F(WaveFileSoundTest, PlaysEachFileAndPassesOverThoseThatCannotPlay) {
    const std::string click(600, '\x11'), beep(900, '\x22');
    const std::string clickPath = folder.Write("click.wav", WaveFile(1, click));
    const std::string beepPath = folder.Write("count_down03.wav", WaveFile(1, beep));
    const struct {
        const char* name;
        std::string bytes;  // none: the file is missing
        const char* why;
    } unplayable[] = {
        {"missing.wav", {}, "No such file or directory"},
        {"text.wav", "not a sound", "not a wave file"},
        {"empty.wav", WaveFile(1, "").substr(0, 36), "no samples"},
        {"stereo.wav", WaveFile(2, std::string(400, '\x33')), "one channel"},
    };
    {
        input::WaveFileSound sound;
        sound.Play(beepPath);
        for (const auto& c : unplayable) {
            const std::string path =
                c.bytes.empty() ? folder.File(c.name) : folder.Write(c.name, c.bytes);
            sound.Play(path);
        }
        sound.Play(clickPath);
        const std::string trace = Trace(std::size(unplayable));
        for (const auto& c : unplayable) {
            SCOPED_TRACE(c.name);
            const size_t at = trace.find(std::string("dwell click: ") + folder.File(c.name) +
                                         " not played: ");
            ASSERT_NE(at, std::string::npos) << trace;
            EXPECT_NE(trace.find(c.why, at), std::string::npos) << trace;
        }
    }
    EXPECT_TRUE(Played() == beep + click) << "the beep, then the click, and nothing else";
}
