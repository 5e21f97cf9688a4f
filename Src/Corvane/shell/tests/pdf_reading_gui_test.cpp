// Kelva reads a Japanese PDF document aloud, sentence by sentence, on a
// virtual display and driven by real keys; documents that cannot be read
// are told of in the program's message box.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/logs.h"
#include "foundation/ui/message_box.h"
#include "page_gui_fixture.h"
#include "pdf_fixture.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/wave_out.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell/menu_bar.h"
#include "shell/pdf_wait_dialog.h"
#include "testing/test_support.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kSentences = {"今日は良い天気です。", "明日は雨が降るでしょう。",
                                             "二ページ目、", "最後の文！"};

class PdfReadingGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        m_timerWnd = platform::CreateWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            // Runs inside the loop of whatever box holds the key's command.
            if (msg == WM_TIMER && m_step && m_step()) {
                m_step = nullptr;
                platform::KillTimer(m_timerWnd, 1);
            }
            return 0;
        });
    }
    void TearDown() override {
        foundation::SetTraceSwitch("しない");
        platform::DestroyWindow(m_timerWnd);
        platform::SetWaveOutBackend(platform::WaveOutBackend::Default);
    }
    GtkFrameWindow& Window() { return static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()); }
    bool Reading() {
        CMenuBar* bar = Window().GetMenuBar();
        return bar && bar->IsReading();
    }
    // Kelva started on the document; true once it shows as a PDF page.
    bool StartOn(const std::string& name, const std::string& bytes) {
        const std::string path = m_pages.Path() + "/" + name;
        Write(path, bytes);
        if (!Start({path})) return false;
        return ui::PumpUntil([&] { return View() && View()->GetPageLoadCount() > 0; }, 20s) &&
               ui::PumpUntil([&] { return View()->IsPdfPage(); }, 5s) &&
               ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() != nullptr; }, 3s);
    }
    // Calls step every 100 ms, also inside a box's own loop, until it
    // answers true.
    void Every100ms(std::function<bool()> step) {
        m_step = std::move(step);
        platform::SetTimer(m_timerWnd, 1, 100);
    }
    bool StepsDone(std::chrono::seconds limit) {
        return ui::PumpUntil([&] { return !m_step; }, limit);
    }

  private:
    HWND m_timerWnd = nullptr;
    std::function<bool()> m_step;
};

TEST_F(PdfReadingGuiProcessTest, F7ReadsTheDocumentSentenceBySentenceIntoTheVoice) {
    for (const char* file : {"voxa01.dic", "qd7mlg6.dic"})
        if (!platform::PathExists(std::string(KELVA_TEST_DIST_DIR "/VOFILE/") + file))
            GTEST_SKIP() << "this build tree has no VOFILE/" << file;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(KELVA_TEST_DIST_DIR "/VOFILE")) {
        std::error_code ec;
        fs::create_symlink(e.path(), fs::path(ProgramFolder() + "VOFILE") / e.path().filename(),
                           ec);
    }
    foundation::GetAppOptionData().m_speech.m_showReadingContent = "する";
    kelva::testing::TempFolder out{"pdf-wav"};
    const std::string wav = out.Path() + "/pdf.wav";
    platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, wav);
    ASSERT_TRUE(StartOn("yomu.pdf", MakeTextPdf({"今日は良い天気です。明日は雨が降るでしょう。",
                                                 "二ページ目、最後の文！"})));
    {
        // The document as the page view's own viewer shows it.
        ui::PumpUntil([] { return false; }, 2s);
        View()->Web().WaitForPaint();
        ui::testing::Screenshot shot = ui::testing::Screenshot::Of(*Window().GetFrameWnd());
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
            shot.SavePng(std::string(dir) + "/pdf-shown.png");
    }
    foundation::SetTraceSwitch("する");  // after the start, which reads the switch
    XInput x;
    ASSERT_TRUE(x.Ok());
    x.Keys({XK_F7});
    ASSERT_TRUE(ui::PumpUntil([&] { return Reading(); }, 20s));
    std::vector<std::string> shown;
    ASSERT_TRUE(ui::PumpUntil(
        [&] {
            std::string now = Window().GetReadingBar()->GetText();
            if (!now.empty() && (shown.empty() || shown.back() != now)) {
                shown.push_back(now);
                if (shown.size() == 2) {
                    ui::testing::Screenshot shot =
                        ui::testing::Screenshot::Of(*Window().GetFrameWnd());
                    if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
                        shot.SavePng(std::string(dir) + "/pdf-reading.png");
                }
            }
            return !Reading();
        },
        60s));
    // The bar showed sentences of the document in their order (the WAV
    // device takes speech faster than it plays, so some pass unseen)...
    size_t next = 0;
    for (const std::string& one : shown) {
        while (next < kSentences.size() && kSentences[next] != one) ++next;
        EXPECT_LT(next, kSentences.size()) << "shown out of order or not a sentence";
    }
    // ...and the trace has every sentence handed to the voice, in order.
    std::string trace = Read(UserFolder() + "TraceFile.log");
    size_t at = 0;
    for (size_t i = 0; i < kSentences.size(); ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "[PDF] 読上中[%5zu/%5zu]=[%s]", i + 1, kSentences.size(),
                      kSentences[i].c_str());
        at = trace.find(line, at);
        ASSERT_NE(at, std::string::npos)
            << i << ": state " << DocStateName(View()->PdfText().GetState()) << ", " << shown.size()
            << " shown\n"
            << trace;
    }
    std::string error;
    ASSERT_TRUE(platform::FinishWaveOutFile(error)) << error;
    const kelva::testing::Wav speech = kelva::testing::ReadWav(wav);
    ASSERT_GT(speech.rate, 0u);
    // Four sentences of speech, not a beep.
    EXPECT_GT(speech.samples.size(), speech.rate * 3u);
    // A second F7 reads the same text again without collecting it anew.
    EXPECT_FALSE(View()->PdfText().NeedsExtraction());
}

TEST_F(PdfReadingGuiProcessTest, TheWaitBoxShowsWhileALongDocumentIsCollectedAndBreaksItOff) {
    std::vector<std::string> pages(6000,
                                   "長い文書の一行目です。\n二行目も続きます、まだまだ続きます。");
    ASSERT_TRUE(StartOn("long.pdf", MakeTextPdf(pages)));
    XInput x;
    bool seen = false;
    std::chrono::steady_clock::time_point pressed;
    Every100ms([&] {
        auto* box = dynamic_cast<CPreparePdfDlg*>(ui::CWnd::GetActiveWindow());
        if (!box) return false;
        seen = true;
        EXPECT_EQ(box->GetText(),
                  "PDFを読み上げるための準備を行っています。しばらくお待ちください。");
        ui::testing::Screenshot shot = ui::testing::Screenshot::Of(*box);
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
            shot.SavePng(std::string(dir) + "/pdf-wait.png");
        pressed = std::chrono::steady_clock::now();
        x.Keys({XK_Return});  // "中止" has the focus
        return true;
    });
    x.Keys({XK_F7});
    ASSERT_TRUE(StepsDone(30s));
    ASSERT_TRUE(seen);
    // The box goes at once, and reading ends without a message.
    ASSERT_TRUE(ui::PumpUntil(
        [&] { return !Reading() && !dynamic_cast<CPreparePdfDlg*>(ui::CWnd::GetActiveWindow()); },
        5s));
    const auto took = std::chrono::steady_clock::now() - pressed;
    std::printf("中止 to the end of reading: %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_LT(took, 2s);
    EXPECT_EQ(View()->PdfText().GetState(), DOC_STATE_BREAK);
    EXPECT_TRUE(View()->PdfText().Sentences().empty());
    EXPECT_EQ(dynamic_cast<foundation::CMessageBoxDlg*>(ui::CWnd::GetActiveWindow()), nullptr);
}

TEST_F(PdfReadingGuiProcessTest, DocumentsThatCannotBeReadAreToldOfAndReadingEnds) {
    const std::string text = MakeTextPdf({"読める文。"});
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"locked.pdf", MakeLockedPdf(text),
         "このPDFはセキュリティで保護されているため、読み上げることができません。"},
        {"pictures.pdf", MakePicturePdf(), "このPDFを、読み上げることができませんでした。"},
        {"cut.pdf", text.substr(0, text.size() / 3),
         "このPDFを、読み上げることができませんでした。"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (first) {
            ASSERT_TRUE(StartOn(c.name, c.bytes));
        } else {
            const std::string path = m_pages.Path() + "/" + c.name;
            Write(path, c.bytes);
            const int loads = View()->GetPageLoadCount();
            View()->Navigate("file://" + path);
            ASSERT_TRUE(ui::PumpUntil([&] { return View()->GetPageLoadCount() > loads; }, 20s));
            // A cut document may not show as a PDF at all: then F7 reads
            // the page, which is no message.
            if (!ui::PumpUntil([&] { return View()->IsPdfPage(); }, 3s)) continue;
        }
        first = false;
        XInput x;
        std::string said;
        Every100ms([&] {
            auto* box = dynamic_cast<foundation::CMessageBoxDlg*>(ui::CWnd::GetActiveWindow());
            if (!box || dynamic_cast<CPreparePdfDlg*>(box)) return false;
            said = box->GetText();
            if (std::string(c.name) == "locked.pdf") {
                ui::testing::Screenshot shot = ui::testing::Screenshot::Of(*box);
                if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
                    shot.SavePng(std::string(dir) + "/pdf-protected.png");
            }
            x.Keys({XK_Return});  // the box closes by keyboard
            return true;
        });
        x.Keys({XK_F7});
        ASSERT_TRUE(StepsDone(20s));
        EXPECT_EQ(said, c.message);
        EXPECT_TRUE(ui::PumpUntil([&] { return !Reading(); }, 5s));
    }
}

}  // namespace
}  // namespace kelva::shell::testing
