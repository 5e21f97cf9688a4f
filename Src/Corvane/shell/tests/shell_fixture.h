// A program folder, a user data folder and a runtime folder of the test's
// own, and an application object. ShellTest gives its frames fake windows
// and runs the thread's queue on a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_frame_window.h"
#include "foundation/file_helpers.h"
#include "foundation/ui/app_option_data.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/message_core.h"
#include "shell/corvane_app.h"
#include "shell/corvane_doc.h"
#include "shell/corvane_frame.h"
#include "testing/test_support.h"

namespace kelva::shell::testing {

// The work is done in the constructor, not in SetUp, so a derived fixture's constructor already
// finds app made and the folders in place.
class ShellFoldersTest : public ::testing::Test {
  protected:
    // The order matters: the environment and the program folder point at the test's own folders
    // before the options are set and the application is made, so that neither starts from the real
    // user's files.
    ShellFoldersTest()
        : m_dataEnv("XDG_DATA_HOME", m_data.Path().c_str()),
          m_runtimeEnv("KELVA_RUNTIME_DIR", m_runtime.Path().c_str()) {
        platform::OverrideProgramFolder(m_program.Path());
        foundation::CreateFolderPath(ProgramFolder() + "VOFILE/");
        // Both dictionaries hold only their section header and so have no entries.
        for (const char* name : {"Kelvasys.lad", "Kelvausr.lad"})
            Write(ProgramFolder() + "VOFILE/" + name, "[LinguisticDictionary]\r\n");
        foundation::CreateFolderPath(UserFolder());
        foundation::COptionData& options = foundation::GetAppOptionData();
        options.SetPath(UserFolder());
        options.SetDefaults();
        GetAppServices() = AppServices{};
        app = std::make_unique<CCorvaneApp>();
    }
    ~ShellFoldersTest() override {
        // The application goes first, while the folders and variables it was made with still
        // exist; the members below are destroyed only after this body.
        app.reset();
        platform::OverrideProgramFolder("");
        GetAppServices() = AppServices{};
    }

    std::string ProgramFolder() const { return m_program.Path() + "/"; }
    std::string UserFolder() const { return m_data.Path() + "/Norvik/Kelva/"; }
    static void Write(const std::string& path, const std::string& text) {
        std::error_code ec;
        // ASSERT_TRUE returns from Write alone, so the calling test goes on after a failed write,
        // already marked as failed.
        ASSERT_TRUE(platform::ReplaceFile(path, text, ec)) << path;
    }
    static std::string Read(const std::string& path) {
        std::error_code ec;
        auto text = platform::ReadWholeFile(path, ec);
        // The marker keeps a file that could not be read apart from an empty one.
        return text ? *text : std::string("<missing>");
    }
    // Today's error log.
    std::string ErrorLog() const {
        std::string all;
        // The seven possible files are joined, so a test need not know which digit is in use
        // today.
        for (char d = '1'; d <= '7'; ++d) {
            std::string path = UserFolder() + "LogFiles/ErrLog_" + d + ".log";
            if (platform::PathExists(path)) all += Read(path);
        }
        return all;
    }
    static FakeFrameWindow& WindowOf(CCorvaneFrame* frame) {
        // The cast is not checked: it holds only for frames whose window came from a factory such
        // as the one in ShellTest.
        return static_cast<FakeFrameWindow&>(frame->Window());
    }
    bool Start(std::vector<std::string> args = {}) {
        // If InitInstance sets no code, exitCode stays -1.
        int code = -1;
        bool ok = app->InitInstance(args, &code);
        exitCode = code;
        return ok;
    }

    std::unique_ptr<CCorvaneApp> app;
    int exitCode = -1;

  private:
    kelva::testing::TempFolder m_program{"program"};
    kelva::testing::TempFolder m_data{"data"};
    kelva::testing::TempFolder m_runtime{"runtime"};
    // Declared after the folders because members are initialised in this order and these two read
    // the folders' paths.
    kelva::testing::ScopedEnv m_dataEnv;
    kelva::testing::ScopedEnv m_runtimeEnv;
};

class ShellTest : public ShellFoldersTest {
  protected:
    ShellTest() {
        // Set here so that the factory is in place before a test can call Start.
        app->SetWindowFactory([] { return std::make_unique<FakeFrameWindow>(); });
    }
    platform::MessagePump pump;
};

}  // namespace kelva::shell::testing
