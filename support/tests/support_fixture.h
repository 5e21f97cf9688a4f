// What the support tool's tests share: a user data folder and an install
// folder of their own, ports that record what the tool asks for (with a
// clock that only moves when the tool waits), a progress box that records
// its calls and can cancel or fail, and the log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_helpers.h"
#include "platform/file_io.h"
#include "support_app.h"
#include "testing/test_support.h"

namespace kelva::support::testing {

struct ProgressRecord {
    std::vector<std::string> calls;  // "SetTitle:<text>", "SetLine:<text>", "Start", ...
    int64_t completed = 0, total = 0;
    int cancelAfterAdvances = -1;  // the box answers "cancelled" after so many
    std::string failCall;          // this call answers an error
    int advances = 0;
};

class RecordingProgress : public IProgressUi {
  public:
    explicit RecordingProgress(ProgressRecord& r) : r_(r) {}
    int SetAnimation(unsigned id) override { return Note("SetAnimation:" + std::to_string(id)); }
    int SetTitle(const std::string& t) override { return Note("SetTitle:" + t); }
    int SetLine(int, const std::string& t) override { return Note("SetLine:" + t); }
    int Start() override { return Note("Start"); }
    int Stop() override { return Note("Stop"); }
    int SetProgress(int64_t completed, int64_t total) override {
        r_.completed = completed;
        r_.total = total;
        ++r_.advances;
        return r_.failCall == "SetProgress" ? 5 : 0;
    }
    bool HasUserCancelled() override {
        return r_.cancelAfterAdvances >= 0 && r_.advances >= r_.cancelAfterAdvances;
    }

  private:
    int Note(const std::string& call) {
        r_.calls.push_back(call);
        return r_.failCall.size() && call.rfind(r_.failCall, 0) == 0 ? 5 : 0;
    }
    ProgressRecord& r_;
};

class SupportTest : public ::testing::Test {
  protected:
    SupportTest() {
        platform::MakeFolder(m_root.File("user"));
        platform::MakeFolder(m_root.File("user/Temp"));
        platform::MakeFolder(m_root.File("install"));
        platform::MakeFolder(m_root.File("user/LogFiles"));
        m_folders = SupportFolders::Of(m_root.File("user") + "/", m_root.File("install") + "/");
        m_ports.findMainPrograms = [this] {
            ++m_finds;
            if (m_runningChecks > 0) {
                --m_runningChecks;
                return std::vector<platform::ProcessId>{4242};
            }
            return std::vector<platform::ProcessId>{};
        };
        m_ports.requestClose = [this] { ++m_closeRequests; };
        m_ports.sleep = [this](std::chrono::milliseconds ms) { m_slept += ms; };
        m_ports.start = [this](const std::string& path, const std::vector<std::string>& args,
                               const std::string& folder, int* code) {
            m_started.push_back(path + "|" + (args.empty() ? "" : args[0]) + "|" + folder);
            if (m_onStart) m_onStart();
            *code = m_startFails ? 2 : 0;
            return m_startFails ? platform::ProcessId(-1) : platform::ProcessId(777);
        };
        m_ports.makeProgressUi = [this]() -> std::unique_ptr<IProgressUi> {
            return std::make_unique<RecordingProgress>(m_progress);
        };
        m_ports.showMessage = [this](const std::string& text, const std::string& caption) {
            m_messages.push_back(caption + ":" + text);
        };
        m_ports.download.connectTimeout = std::chrono::milliseconds(2000);
        m_ports.download.stallTimeout = std::chrono::milliseconds(300);
    }

    void WriteParameters(const std::string& text) {
        platform::ReplaceFileOrThrow(m_folders.parameterFile, text);
    }
    std::string Log() const {
        std::error_code ec;
        return platform::ReadWholeFile(m_folders.logFile, ec).value_or("");
    }
    bool Logged(int code) const {
        char id[32];
        std::snprintf(id, sizeof id, "_[KELVAsupport%05d]", code);
        return Log().find(id) != std::string::npos;
    }
    std::string Temp(const char* name) const { return m_folders.temp + name; }

    kelva::testing::TempFolder m_root{"support"};
    SupportFolders m_folders;
    SupportPorts m_ports;
    ProgressRecord m_progress;
    int m_runningChecks = 0;  // how many process lists still show the main program
    int m_finds = 0;
    int m_closeRequests = 0;
    std::chrono::milliseconds m_slept{0};
    std::vector<std::string> m_started;
    std::function<void()> m_onStart;
    bool m_startFails = false;
    std::vector<std::string> m_messages;
};

// The program Kelvasupport from the program folder, run with a user data
// folder of its own and no display.
class ToolProgram {
  public:
    ToolProgram()
        : m_data("XDG_DATA_HOME", m_tmp.Path().c_str()),
          m_display("DISPLAY", nullptr),
          m_wayland("WAYLAND_DISPLAY", nullptr) {
        foundation::CreateFolderPath(UserFolder() + "Temp/");
    }
    std::string UserFolder() const { return m_tmp.Path() + "/Norvik/Kelva/"; }
    // Its exit code (-1 when it did not exit); what it wrote to standard
    // error in *err.
    int Run(std::string* err) {
        const std::string errFile = m_tmp.File("err.txt");
        const std::string command =
            std::string(KELVA_TEST_DIST_DIR) + "/Kelvasupport 2> " + errFile;
        const int status = std::system(command.c_str());
        std::error_code ec;
        *err = platform::ReadWholeFile(errFile, ec).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    kelva::testing::TempFolder m_tmp{"support"};
    kelva::testing::ScopedEnv m_data, m_display, m_wayland;
};

inline constexpr char kErrorMessage[] =
    "Kelvaサポートツール:エラーが発生したため処理を中断しました。";
inline constexpr char kCancelMessage[] =
    "Kelvaサポートツール:キャンセルボタンが押されたため処理を中断しました。";

}  // namespace kelva::support::testing
