// The speech client with the real voice and the generated language
// dictionary of the program folder: what it plays is the speech the speech
// job makes of the same text, and the silent device takes as long as that
// speech lasts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/message_core.h"
#include "platform/process.h"
#include "platform/wave_out.h"
#include "shell/speech_voice.h"
#include "testing/test_support.h"

namespace kelva::shell {
namespace {

// The chunks as the reading cursor hands them over, in UTF-8 for the job.
const char8_t* const kChunks[] = {u8"今日は晴れ。", u8"明日は雨が降るでしょう。",
                                  u8"　東京都の天気です。"};

// Only the type changes: the bytes stay UTF-8, which is what the speech job is given.
std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

using kelva::testing::ReadWav;
using kelva::testing::Wav;

// One chunk goes from SpeakChunk into m_voice, whose notices arrive as messages at m_window. The
// window's handler passes them back to m_voice and collects the answers in m_played, which ends
// the loop in SpeakChunk. The tests differ in the output device they choose and in how they run
// the queue.
class SpeechVoiceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip leaves SetUp at once but TearDown still runs, then with m_window null and m_voice
        // never opened.
        for (const char* file : {"VOFILE/voxa01.dic", "VOFILE/qd7mlg6.dic"}) {
            std::string path = ProgramFolder();
            path += file;
            if (!platform::PathExists(path))
                GTEST_SKIP() << "this build tree has no " << file
                             << " (the real voice and the language dictionary are made only "
                                "in trees without sanitizers)";
        }
        // A message box that no test expects becomes a failure. A test that expects one puts its
        // own handler in place.
        CSpeechVoice::SetMessageBoxHandler(
            [](const std::string& text, int) { ADD_FAILURE() << "message box: " << text; });
        // The window must exist before Open, which is given its handle. Any of the three calls may
        // report the end of the chunk, so the results are gathered with |= and a later 0 cannot
        // undo an earlier answer.
        m_window = platform::CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == QUVO_MESSAGE_BASE + QUVO_NOTIFY_WAVEBUFFER) {
                m_played |= m_voice.OnWaveBuffer(reinterpret_cast<QUVO_HANDLE>(w),
                                                 reinterpret_cast<QUVO_WAVEBUFFER*>(l), 0);
            } else if (msg == QUVO_MESSAGE_BASE + QUVO_NOTIFY_TEXTDONE) {
                // Noted for the silent device's test, which must know when no further buffer will
                // follow.
                m_textDone = true;
                m_played |= m_voice.OnTextDone(l);
            } else if (msg == MM_WOM_DONE) {
                // A done message that finds nothing pending is not handed on, but its time is
                // still recorded.
                if (m_voice.GetPendingCount() > 0)
                    m_played |= m_voice.OnWaveDone(reinterpret_cast<HWAVEOUT>(w),
                                                   reinterpret_cast<WAVEHDR*>(l));
                m_lastDoneMs = platform::MessageClockNow().count();
            }
            return 0;
        });
        // The job speaks at the engine's own speed, one step above the
        // reader's default.
        m_options.m_speed = 6;
        ASSERT_EQ(m_voice.Open(ProgramFolder(), &m_options, &m_dictionaries, m_window, 1, 0), 1);
    }
    // The voice is closed while the window it was opened with still exists. The handler and the
    // wave backend are shared by the whole process, so they are put back for the next test.
    void TearDown() override {
        m_voice.Close(0);
        platform::DestroyWindow(m_window);
        CSpeechVoice::SetMessageBoxHandler(nullptr);
        platform::SetWaveOutBackend(platform::WaveOutBackend::Default);
    }
    const std::string& ProgramFolder() const { return m_programFolder; }

    // Speaks one chunk; pump runs the queue until it has played out.
    template <typename Pump>
    void SpeakChunk(const char8_t* chunk, Pump pump) {
        // Both are cleared before Speak, since they still hold the previous chunk's values.
        m_played = 0;
        m_textDone = false;
        // The voice takes its text in code page 932, while the chunks are written in UTF-8.
        const auto text = platform::TryFromUtf8(U8(chunk));
        ASSERT_TRUE(text);
        ASSERT_EQ(m_voice.Speak(*text, 0), 1);
        while (!m_played) pump();
        // The device must be closed once a chunk has ended, so every chunk opens it anew.
        EXPECT_FALSE(m_voice.IsDeviceOpen());
    }

    // XDG_DATA_HOME points at m_data, so these files hold only what this test logged, whichever of
    // the seven was written.
    std::string ErrorLog() const {
        std::string all;
        for (char d = '1'; d <= '7'; ++d) {
            std::error_code ec;
            std::string path = m_data.Path();
            path += "/Norvik/Kelva/LogFiles/ErrLog_";
            path += d;
            path += ".log";
            if (auto text = platform::ReadWholeFile(path, ec)) all += *text;
        }
        return all;
    }

    // The speech job's speech of each chunk, one after the other.
    Wav JobSpeech() {
        Wav all;
        int n = 0;
        for (const char8_t* chunk : kChunks) {
            // The files are 0.wav, 1.wav and 2.wav, which keeps them apart from the tests' own
            // voice.wav in the same folder.
            std::string name = std::to_string(n++);
            name += ".wav";
            const std::string out = m_folder.File(name);
            std::string error;
            auto pid = platform::StartProcess(KELVA_SPEECH_JOB, {U8(chunk), out}, "", &error);
            EXPECT_GT(pid, 0) << error;
            // The job must have ended before its file is read.
            auto exit = platform::WaitForProcess(pid);
            EXPECT_EQ(exit.result, platform::WaitResult::Exited);
            EXPECT_EQ(exit.code, 0);
            const Wav one = ReadWav(out);
            EXPECT_GT(one.rate, 0u) << out;
            all.rate = one.rate;
            all.samples.insert(all.samples.end(), one.samples.begin(), one.samples.end());
        }
        return all;
    }

    const std::string m_programFolder = KELVA_TEST_DIST_DIR "/";
    kelva::testing::TempFolder m_folder{"speech-voice"};
    kelva::testing::TempFolder m_data{"data"};
    // Follows m_data, whose path it reads, and comes before m_voice, so the voice is constructed
    // with the variable already set.
    kelva::testing::ScopedEnv m_dataEnv{"XDG_DATA_HOME", m_data.Path().c_str()};
    foundation::CCvOptionSpeechData m_options;
    CSpeechVoice::SpeechDictionaries m_dictionaries;
    CSpeechVoice m_voice;
    HWND m_window = nullptr;
    int m_played = 0;
    bool m_textDone = false;
    int64_t m_lastDoneMs = 0;
};

// The suites that run the speech job, and those that do not.
using SpeechVoiceProcessTest = SpeechVoiceFixture;
using SpeechVoiceDataTest = SpeechVoiceFixture;

TEST_F(SpeechVoiceProcessTest, ChunksPlayedIntoAWavFileAreTheSpeechJobsSpeech) {
    const std::string path = m_folder.File("voice.wav");
    // All the chunks go into this one file, although the device is closed after each of them.
    platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, path);
    for (const char8_t* chunk : kChunks) {
        SpeakChunk(chunk, [] {
            MSG msg;
            // GetMessage waits for the next message, so this test runs in real time without a
            // clock of its own.
            ASSERT_TRUE(platform::GetMessage(&msg));
            platform::DispatchMessage(&msg);
        });
    }
    std::string error;
    // The file has to be finished before it can be read back.
    ASSERT_TRUE(platform::FinishWaveOutFile(error)) << error;
    const Wav played = ReadWav(path);
    const Wav job = JobSpeech();
    ASSERT_EQ(played.rate, 22050u);
    ASSERT_EQ(job.rate, played.rate);
    // At 22050 samples a second this asks for more than 44100 samples, so two empty or very short
    // results cannot pass as equal.
    ASSERT_GT(job.samples.size(), played.rate * 2u);  // seconds of speech
    EXPECT_EQ(played.samples.size(), job.samples.size());
    // Compared inside EXPECT_TRUE so that a difference does not print the samples; the sizes are
    // checked just before and do show their numbers.
    EXPECT_TRUE(played.samples == job.samples) << "the samples differ";
}

TEST_F(SpeechVoiceProcessTest, TheSilentDeviceTakesAsLongAsTheSpeechLasts) {
    platform::SetWaveOutBackend(platform::WaveOutBackend::Null);
    const std::string path = m_folder.File("voice.wav");
    platform::MessagePump pump;
    int64_t spokenMs = 0;
    for (const char8_t* chunk : kChunks) {
        const int64_t start = pump.Now().count();
        SpeakChunk(chunk, [&] {
            pump.RunPending();
            // The clock moves only while the device holds everything there
            // is: both buffers, or the last ones of a finished text.
            const int pending = m_voice.GetPendingCount();
            // With one buffer pending and the text unfinished, the next buffer is still being
            // made. Moving the clock then would count the engine's working time as playing time.
            if (pending == 2 || (pending > 0 && m_textDone)) {
                pump.Advance(std::chrono::milliseconds(10));
            } else if (!m_played) {
                // Gives the engine real time to produce its next message while the test's clock
                // stands still.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Measured up to the last done message of the chunk, and added up without the gaps between
        // chunks.
        spokenMs += m_lastDoneMs - start;
    }
    const Wav job = JobSpeech();
    ASSERT_GT(job.rate, 0u);
    // 22050 samples at a rate of 22050 are 1000 ms. In the tolerance below, samples times two is
    // the size in bytes, and dividing by the buffer size gives the number of buffers: one
    // millisecond is allowed for each of them, and one more.
    const double audioMs = 1000.0 * job.samples.size() / job.rate;
    std::printf("%lld ms on the silent device's clock for %.3f ms of speech (%zu samples)\n",
                static_cast<long long>(spokenMs), audioMs, job.samples.size());
    // Each buffer ends on a whole millisecond.
    EXPECT_NEAR(spokenMs, audioMs, 1.0 + job.samples.size() * 2.0 / CSpeechVoice::kBufferBytes)
        << spokenMs << " ms on the clock for " << audioMs << " ms of speech";
}

TEST_F(SpeechVoiceDataTest, AnUnusedUserDictionarySlotIsNotTakenForADictionary) {
    // The configuration makes an empty slot the bare dictionary folder.
    CSpeechVoice::SpeechDictionaries slots;
    // The first slot names a folder that exists and the second a file that does not. Open must
    // pass over both and still succeed.
    slots[0] = m_folder.Path() + "/";
    slots[1] = m_folder.File("missing.lad");
    // A client of its own, because SetUp has already opened m_voice with the default slots.
    CSpeechVoice voice;
    EXPECT_EQ(voice.Open(ProgramFolder(), &m_options, &slots, m_window, 1, 0), 1);
    EXPECT_NE(voice.GetHandle(), nullptr);
    voice.Close(0);
}

TEST_F(SpeechVoiceDataTest, ADeviceThatWillNotOpenEndsEachChunkAndIsShownOnce) {
    // Replaces the handler from SetUp, as a message box is expected here and has to be counted.
    std::vector<std::string> boxes;
    CSpeechVoice::SetMessageBoxHandler(
        [&](const std::string& text, int) { boxes.push_back(text); });
    platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, "");  // no file: no device
    for (const char8_t* chunk : kChunks) {
        // The loop in SpeakChunk can end only if the chunk is reported as finished even though
        // nothing was played.
        SpeakChunk(chunk, [] {
            MSG msg;
            ASSERT_TRUE(platform::GetMessage(&msg));
            platform::DispatchMessage(&msg);
        });
    }
    // Three chunks fail but only one box is shown.
    EXPECT_EQ(boxes, std::vector<std::string>{"音声合成処理でエラーが発生しました。"});
    const std::string log = ErrorLog();
    size_t failures = 0;
    // The log, unlike the box, must have the error once for each chunk. Searching on from at + 1
    // finds the next entry and not the same one again.
    for (size_t at = log.find("QUVO_20000004"); at != std::string::npos;
         at = log.find("QUVO_20000004", at + 1))
        ++failures;
    // The log is converted to UTF-8 for the failure text, or shown as its raw bytes if that does
    // not work.
    EXPECT_EQ(failures, std::size(kChunks)) << platform::TryToUtf8(log).value_or(log);
    EXPECT_NE(log.find("waveOutOpenに失敗しました。(コード:2)"), std::string::npos) << log;
}

}  // namespace
}  // namespace kelva::shell
