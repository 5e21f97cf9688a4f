// A test's own program, whose frames have real windows and the page view,
// on the virtual display the GUI tests run on.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell_fixture.h"
#include "ui/message_loop.h"
#include "ui/resources.h"

namespace kelva::shell::testing {

class PageGuiTest : public ShellFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui::Initialize()) << "no display: run under xvfb-run -a";
        ui::SetResourceFolder(KELVA_TEST_DIST_DIR "/res");
        app->SetWindowFactory([] { return std::make_unique<GtkFrameWindow>(); });
        app->SetViewFactory(MakePageView);
    }
    // A page written to the test's own folder; its file address.
    std::string Page(const std::string& name, const std::string& html) {
        std::string path = m_pages.Path() + "/" + name;
        Write(path, html);
        return "file://" + path;
    }
    // The view of the frame, by default of the main frame.
    CCorvaneView* View(CCorvaneFrame* frame = nullptr) {
        if (!frame) frame = app->GetMainFrame();
        return frame ? dynamic_cast<CCorvaneView*>(frame->GetView()) : nullptr;
    }

    // The real voice and language dictionary of the build's program folder,
    // linked into the test's own (a link that cannot be made fails the
    // test); "" when done, else what the build lacks.
    std::string LinkRealVoice() {
        for (const char* file : {"voxa01.dic", "qd7mlg6.dic"})
            if (!platform::PathExists(std::string(KELVA_TEST_DIST_DIR "/VOFILE/") + file))
                return std::string("VOFILE/") + file;
        namespace fs = std::filesystem;
        for (const fs::directory_entry& e : fs::directory_iterator(KELVA_TEST_DIST_DIR "/VOFILE")) {
            fs::path to = fs::path(ProgramFolder() + "VOFILE") / e.path().filename();
            std::error_code ec;
            fs::remove(to, ec);
            fs::create_symlink(e.path(), to, ec);
            if (ec) ADD_FAILURE() << to.string() << ": " << ec.message();
        }
        return {};
    }

    kelva::testing::TempFolder m_pages{"pages"};
};

}  // namespace kelva::shell::testing
