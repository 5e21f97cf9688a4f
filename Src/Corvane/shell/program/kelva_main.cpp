// The browser program Kelva: the application object over the window
// layer's one loop.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/message_box.h"
#include "input/dwell_click_program.h"
#include "input/soft_keyboard_program.h"
#include "input/url_entry_dlg.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell/hiragana_client.h"
#include "shell/speech_voice.h"
#include "ui/frame.h"
#include "ui/message_loop.h"

namespace {

constexpr const char* kUsage =
    "使い方: Kelva [ページ]\n"
    "Usage: Kelva [PAGE]\n"
    "\n"
    "PAGE: an address (http://…, https://…, file://…) or the path of a local file\n"
    "      (/home/…/page.html, ~/page.html, page.html in the working folder).\n"
    "      Without it, Kelva opens the option \"最初のページ\".\n"
    "/navigate: open the address the support tool left for this start.\n"
    "--help: show this text and end.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace kelva;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    shell::CCorvaneApp& app = shell::GetCorvaneApp();
    app.SetDisplayOpener([] {
        if (!ui::Initialize()) {
            std::fputs("Kelva: the display cannot be opened\n", stderr);
            return false;
        }
        foundation::InstallStandardMessageBox();
        platform::SetMessageBoxHandler(
            [](HWND, const std::string& text, const std::string& caption) {
                foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(), text, caption,
                                           foundation::MB_OK, false, 0);
            });
        return true;
    });
    // The dwell click: made and armed once the program has started, re-armed
    // when the program is activated again, destroyed with the main frame.
    shell::AppServices& services = shell::GetAppServices();
    services.startDwellClick = [] {
        input::CDwellClickWnd& dwell = input::GetDwellClickWnd();
        if (dwell.IsCreated() || dwell.Create()) dwell.Start();
    };
    services.restartDwellClick = [] {
        input::CDwellClickWnd& dwell = input::GetDwellClickWnd();
        if (dwell.IsCreated()) dwell.Start();
    };
    services.resetDwellClick = [] {
        input::CDwellClickWnd& dwell = input::GetDwellClickWnd();
        if (dwell.IsCreated()) dwell.Reset();
    };
    services.destroyDwellClick = [] { input::GetDwellClickWnd().Destroy(); };
    // Pages, their titles and the program's own texts get their readings
    // through the conversion library beside the program.
    services.initHiraganaConverter = [](const std::string& program, const std::string& user) {
        return shell::InitHiraganaConverter(program, user) == 1;
    };
    services.termHiraganaConverter = [] { shell::TermHiraganaConverter(); };
    // The software keyboard for a page's field, in the place the user left
    // it (kept in "WinInfo.dat" with the frame's).
    services.openSoftKeyboard = [&app](int mode, int hiragana, std::string& text) {
        return input::RunSoftKeyboard(mode, hiragana, text, &app.GetWindowInfo().m_keyboardRect,
                                      app.GetFont12Bold());
    };
    // The URL entry dialog, its keyboard in the same kept place.
    services.openUrlEntry = [&app](int hiragana, std::string& url) {
        return input::RunUrlEntry(hiragana, url, [&app](int mode, int flag, std::string& text) {
            return input::RunSoftKeyboard(mode, flag, text, &app.GetWindowInfo().m_keyboardRect,
                                          app.GetFont12Bold());
        });
    };
    shell::InstallSoundFallbackNotice();
    app.SetWindowFactory([] { return std::make_unique<shell::GtkFrameWindow>(); });
    app.SetViewFactory(shell::MakePageView);

    // KELVA_SCREENSHOT=<file.png>: once the first page has loaded and
    // painted, save a picture of the window there and end (used by
    // tools/run-main.sh to show the program without a display).
    if (const char* shot = std::getenv("KELVA_SCREENSHOT"); shot && *shot) {
        std::string path = shot;
        shell::GetAppServices().pageLoaded = [path, &app, done = false](HWND frameHandle) mutable {
            shell::CCorvaneFrame* frame = app.GetMainFrame();
            if (done || !frame || frame->Handle() != frameHandle) return;
            done = true;
            auto& window = static_cast<shell::GtkFrameWindow&>(frame->Window());
            if (auto* view = dynamic_cast<shell::CCorvaneView*>(frame->GetView()))
                view->Web().WaitForPaint();
            if (!ui::SaveWindowPicture(*window.GetFrameWnd(), path))
                std::fprintf(stderr, "Kelva: the picture could not be saved to %s\n", path.c_str());
            platform::PostMessage(frameHandle, WM_CLOSE, 0, 0);
        };
    }

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        auto cp932 = platform::TryFromUtf8(argv[i]);
        args.push_back(cp932 ? *cp932 : std::string(argv[i]));
    }
    int exitCode = 0;
    if (!app.InitInstance(args, &exitCode)) return exitCode;
    int result = ui::RunMessageLoop();
    return app.ExitInstance(result);
}
