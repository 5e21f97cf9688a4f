// Kelva reads the Japanese sample page aloud with the real voice, on a
// virtual display and driven by real keys: F7 starts reading, the chunk
// being read is shown in the reading-content bar and selected in the page,
// the keys while reading read the chunk again, Esc stops; read into a WAV
// file, the whole page's speech is as long as the speech of its chunks.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/wave_out.h"
#include "screenshot.h"
#include "shell/address_bar.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell/menu_bar.h"
#include "shell/shell_ids.h"
#include "page_gui_fixture.h"
#include "testing/test_support.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kSampleLoadWait = 20s;
constexpr auto kReadWait = 120s;

double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

class ReadingAloudGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        // The real voice and the language dictionary of the program folder.
        if (const std::string missing = LinkRealVoice(); !missing.empty())
            GTEST_SKIP() << "this build tree has no " << missing
                         << " (made only in trees without sanitizers)";
        CSpeechVoice::SetMessageBoxHandler([this](const std::string& text, int) {
            ADD_FAILURE() << text << "\n" << ErrorLog();
        });
        PageGuiTest::SetUp();
        if (HasFatalFailure()) return;
        foundation::CCvOptionSpeechData& speech = foundation::GetAppOptionData().m_speech;
        speech.m_pauseAtParagraph = "しない";
        speech.m_showReadingContent = "する";
    }
    void TearDown() override {
        platform::SetWaveOutBackend(platform::WaveOutBackend::Default);
        CSpeechVoice::SetMessageBoxHandler(nullptr);
    }

    GtkFrameWindow& Window() { return static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()); }
    bool StartOnSample() {
        if (!Start({KELVA_TEST_DIST_DIR "/sample/index.html"})) return false;
        CCorvaneView* view = View();
        return view &&
               ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, kSampleLoadWait);
    }
    bool Reading() {
        CMenuBar* bar = Window().GetMenuBar();
        return bar && bar->IsReading();
    }
    std::string Shown() { return Window().GetReadingBar()->GetText(); }
    // The page's selection, and a chunk, without the blanks and line
    // breaks that differ between the two.
    static std::string Squeeze(std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
        return text;
    }
    std::string Selection() {
        return Squeeze(ToCp932Lossy(
            View()->Web().CallFunction("return String(document.getSelection());", {}).text));
    }
    void Press(XInput& x, std::initializer_list<unsigned long> keys) {
        x.Keys(keys);
        ui::PumpUntil([] { return false; }, 150ms);
    }
    // Every chunk of the page from the top, in UTF-8, as the cursor gives
    // them to a reading that starts afresh.
    std::vector<std::string> PageChunks() {
        CCorvaneView* view = View();
        CReadingCursor& cursor = view->ReadingCursor();
        std::vector<std::string> chunks;
        View()->Web().CallFunction("document.getSelection().removeAllRanges(); return true;", {});
        for (int i = 0; i < 500; ++i) {
            if (cursor.GetNextChunk(&view->Page(), i == 0) == CReadingCursor::kEndMarker) break;
            chunks.push_back(cursor.GetChunkUtf8());
        }
        return chunks;
    }
};

TEST_F(ReadingAloudGuiProcessTest, F7ReadsThePageChunkByChunkAndTheKeysActOnTheChunkBeingRead) {
    // The silent device plays in real time: there is time for the keys.
    platform::SetWaveOutBackend(platform::WaveOutBackend::Null);
    ASSERT_TRUE(StartOnSample());
    XInput x;
    ASSERT_TRUE(x.Ok());
    ui::CFrameWnd& wnd = *Window().GetFrameWnd();
    ASSERT_FALSE(Window().IsBarVisible(FrameBar::ReadingBar));

    // From the key to the first buffer at the device (which opens it).
    const auto pressed = std::chrono::steady_clock::now();
    x.Keys({XK_F7});
    ASSERT_TRUE(ui::PumpUntil(
        [&] {
            CSpeechVoice* body = View()->ReadingAloud().BodyVoice();
            CSpeechVoice* link = View()->ReadingAloud().LinkVoice();
            return (body && body->IsDeviceOpen()) || (link && link->IsDeviceOpen());
        },
        10s));
    std::printf("F7 to the first sound: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - pressed)
                                           .count()));
    ASSERT_TRUE(ui::PumpUntil([&] { return Reading() && !Shown().empty(); }, 10s));
    EXPECT_TRUE(Window().IsBarVisible(FrameBar::ReadingBar));
    // The first chunk: the heading, shown in the bar and selected in the page.
    const std::string first = Shown();
    EXPECT_EQ(first.rfind("Kelvaへようこそ", 0), 0u) << first;
    EXPECT_EQ(Selection(), Squeeze(first));

    // Reading moves on by itself; the bar and the selection follow. The
    // program's own CPU meanwhile (the page's process apart).
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    ASSERT_TRUE(ui::PumpUntil([&] { return Shown() != first; }, 20s));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    std::printf("CPU while reading: %.1f %% of one core over %.1f s\n",
                100.0 * (CpuSeconds() - cpuBefore) / wall, wall);
    std::string second = Shown();
    EXPECT_EQ(Selection(), Squeeze(second));
    {
        View()->Web().WaitForPaint();
        ui::testing::Screenshot shot = ui::testing::Screenshot::Of(wnd);
        ASSERT_FALSE(shot.Empty());
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
            shot.SavePng(std::string(dir) + "/reading-aloud-chunk.png");
    }

    // Alt+PgDn (slower) and F2 (again) read the chunk being read again, and
    // reading goes on.
    const uint32_t speed = foundation::GetAppOptionData().m_speech.m_speed;
    std::string before = Shown();
    Press(x, {XK_Alt_L, XK_Next});
    EXPECT_EQ(foundation::GetAppOptionData().m_speech.m_speed, speed - 1);
    ASSERT_TRUE(ui::PumpUntil([&] { return Reading(); }, 5s));
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Selection(), Squeeze(before));
    before = Shown();
    Press(x, {XK_F2});
    ASSERT_TRUE(ui::PumpUntil([&] { return Reading(); }, 5s));
    EXPECT_EQ(Shown(), before);
    ASSERT_TRUE(ui::PumpUntil([&] { return Shown() != before; }, 30s));

    // Esc, the stop command, stops reading: the bar goes.
    Press(x, {XK_Escape});
    EXPECT_TRUE(ui::PumpUntil([&] { return !Reading(); }, 5s));
    EXPECT_FALSE(Window().IsBarVisible(FrameBar::ReadingBar));
    const std::string stoppedAt = Shown();
    ui::PumpUntil([] { return false; }, 1s);
    EXPECT_EQ(Shown(), stoppedAt);
    EXPECT_TRUE(View()->ReadingAloud().IsStopped());
}

TEST_F(ReadingAloudGuiProcessTest, ReadIntoAWavFileThePageIsTheSpeechOfItsChunks) {
    kelva::testing::TempFolder out{"reading-wav"};
    const std::string wav = out.Path() + "/page.wav";
    platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, wav);
    ASSERT_TRUE(StartOnSample());
    // The speech job speaks at the engine's own speed.
    foundation::GetAppOptionData().m_speech.m_speed = 6;
    const std::vector<std::string> chunks = PageChunks();
    ASSERT_GE(chunks.size(), 10u);

    View()->Web().CallFunction("document.getSelection().removeAllRanges(); return true;", {});
    platform::SendMessage(app->GetMainFrame()->Handle(), WM_COMMAND, ID_MENU_READ, 0);
    ASSERT_TRUE(ui::PumpUntil([&] { return Reading(); }, 10s));
    std::set<std::string> shown;
    ASSERT_TRUE(ui::PumpUntil(
        [&] {
            shown.insert(Shown());
            return !Reading();
        },
        kReadWait));
    // The end gives the focus back to the menu bar's first button.
    EXPECT_FALSE(Window().IsBarVisible(FrameBar::ReadingBar));
    std::string error;
    ASSERT_TRUE(platform::FinishWaveOutFile(error)) << error;
    const kelva::testing::Wav page = kelva::testing::ReadWav(wav);
    ASSERT_GT(page.rate, 0u);

    // The speech job's speech of each chunk, one after the other.
    size_t expected = 0;
    int n = 0;
    for (const std::string& chunk : chunks) {
        const std::string one = out.Path() + "/" + std::to_string(n++) + ".wav";
        auto pid = platform::StartProcess(KELVA_SPEECH_JOB, {chunk, one}, "", &error);
        ASSERT_GT(pid, 0) << error;
        platform::WaitForProcess(pid);
        expected += kelva::testing::ReadWav(one).samples.size();
    }
    ASSERT_GT(expected, page.rate * 10u);  // a page of speech, not a beep
    const double ratio = double(page.samples.size()) / double(expected);
    std::printf("page speech %.1f s, its chunks' speech %.1f s\n",
                double(page.samples.size()) / page.rate, double(expected) / page.rate);
    EXPECT_NEAR(ratio, 1.0, 0.05) << chunks.size() << " chunks";
}

}  // namespace
}  // namespace kelva::shell::testing
