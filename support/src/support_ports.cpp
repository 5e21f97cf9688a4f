// The real tool's ports: the system's processes, the program's instance
// channel, real waits, and windows or standard error for what the user
// sees.
#include <cstdio>
#include <thread>

#include "foundation/app_folders.h"
#include "foundation/instance_notice.h"
#include "foundation/ui/message_box.h"
#include "platform/cp932.h"
#include "platform/instance_channel.h"
#include "progress_window.h"
#include "support_app.h"
#include "ui/message_loop.h"

namespace kelva::support {

namespace {

// The main programs of the installation: the program file in the install
// folder, run by this user, as the system lists them now.
std::vector<platform::ProcessId> MainProgramsOf(const std::string& install) {
    const platform::ProcessId self = platform::CurrentProcessId();
    const std::vector<platform::ProcessInfo> all = platform::ListProcesses();
    platform::UserId user = 0;
    bool found = false;
    for (const auto& p : all)
        if (p.pid == self) {
            user = p.uid;
            found = true;
        }
    std::vector<platform::ProcessId> pids;
    if (!found) return pids;
    for (const auto& p : all) {
        if (p.pid == self || p.uid != user || p.name.empty()) continue;
        const std::string folder = p.imagePath.substr(0, p.imagePath.size() - p.name.size());
        if (folder == install && platform::EqualsNoCase(p.name, kMainProgramName))
            pids.push_back(p.pid);
    }
    return pids;
}

}  // namespace

SupportPorts RealSupportPorts(const SupportFolders& folders) {
    SupportPorts ports;
    const std::string install = folders.install;
    ports.findMainPrograms = [install] { return MainProgramsOf(install); };
    ports.requestClose = [] {
        foundation::UserDataFolder();  // records the user's name
        platform::InstanceChannel::SendToOthers(
            foundation::kInstanceChannelName,
            foundation::MakeInstanceNotice(foundation::kCloseWindowsRequest,
                                           foundation::UserName()));
    };
    ports.sleep = [](std::chrono::milliseconds ms) {
        // The progress box, once shown, keeps being painted meanwhile.
        if (ui::IsInitialized())
            ui::PumpUntil([] { return false; }, ms);
        else
            std::this_thread::sleep_for(ms);
    };
    ports.start = [](const std::string& path, const std::vector<std::string>& args,
                     const std::string& folder, int* code) {
        std::string error;
        const platform::ProcessId pid = platform::StartProcess(path, args, folder, &error);
        *code = pid > 0 ? 0 : errno;
        return pid;
    };
    ports.makeProgressUi = []() -> std::unique_ptr<IProgressUi> {
        return ui::IsInitialized() ? MakeProgressWindow() : MakeProgressText();
    };
    ports.showMessage = [](const std::string& text, const std::string& caption) {
        if (ui::IsInitialized()) {
            foundation::ShowMessageBox(nullptr, text, caption,
                                       foundation::MB_OK | foundation::MB_ICONHAND, false, 0);
        } else {
            std::fprintf(stderr, "%s: %s\n", platform::TryToUtf8(caption).value_or(caption).c_str(),
                         platform::TryToUtf8(text).value_or(text).c_str());
        }
    };
    return ports;
}

}  // namespace kelva::support
