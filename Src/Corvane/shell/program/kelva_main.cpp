// The browser program Kelva: the application object over the window
// layer's one loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "message_box.h"
#include "platform/cp932.h"
#include "shell/corvane_app.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "ui/message_loop.h"

int main(int argc, char** argv) {
    using namespace kelva;
    shell::CCorvaneApp& app = shell::GetCorvaneApp();
    app.SetDisplayOpener([] {
        if (!ui::Initialize()) {
            std::fputs("Kelva: the display cannot be opened\n", stderr);
            return false;
        }
        foundation::InstallStandardMessageBox();
        return true;
    });
    app.SetWindowFactory([] { return std::make_unique<shell::GtkFrameWindow>(); });
    app.SetViewFactory(shell::MakePageView);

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
