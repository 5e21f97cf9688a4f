// CSupportApp: the support tool's one run. It takes the tool's lock, reads
// and deletes the parameter file, closes the running main programs of this
// installation and user, carries out the action (the version-up; the
// dictionary update), releases the lock and starts the installer or the
// main program again, or tells the user that the work was broken off.
//
// Everything outside (the processes, the close request, the waits, the
// progress box, the message, the downloads' time limits) goes through
// SupportPorts, so that tests run the whole road with their own.
// Single thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action_parameter.h"
#include "http_download.h"
#include "platform/process.h"
#include "progress_dialog.h"
#include "support_log.h"

namespace kelva::support {

// The tool's name: the caption of its messages and its downloads' agent.
inline constexpr const char* kSupportAppName = "Kelvaサポートツール";
inline constexpr const char* kSupportMutexName = "mutex_Kelva_support_tool";
inline constexpr const char* kMainProgramName = "Kelva";
inline constexpr const char* kInstallerName = "Kelvaupdate.exe";
inline constexpr const char* kInstallerDownloadName = "Kelvaupdate.tmp";
// The largest signed dictionary file accepted (3 MB).
inline constexpr int32_t kDictionaryFileLimit = 3145728;
// How often, a second apart, the tool looks whether the main program ended.
inline constexpr int kCloseChecks = 15;

struct SupportFolders {
    std::string userData;  // ".../Norvik/Kelva/"
    std::string temp;      // userData + "Temp/"
    std::string parameterFile;
    std::string logFile;
    std::string install;      // the folder of the tool and the main program
    std::string mainProgram;  // install + "Kelva"
    // The certificate that must have issued the signers of downloaded
    // dictionaries: a file beside the program that the packager provides.
    std::string trustCertificate;  // install + "trust_anchor.pem"

    static SupportFolders Of(const std::string& userData, const std::string& install);
};

struct SupportPorts {
    // The running main programs of this installation and user.
    std::function<std::vector<platform::ProcessId>()> findMainPrograms;
    // Asks their windows to close; does not wait.
    std::function<void()> requestClose;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Starts a program; -1 with the system's error code in *code.
    std::function<platform::ProcessId(const std::string& path, const std::vector<std::string>& args,
                                      const std::string& folder, int* code)>
        start;
    // The progress box of an action; null when none can be shown.
    std::function<std::unique_ptr<IProgressUi>()> makeProgressUi;
    // The one message of a failed run (CP932).
    std::function<void(const std::string& text, const std::string& caption)> showMessage;
    DownloadSettings download;
};

// The ports of the real tool: processes from the system, the close request
// over the program's instance channel, real waits, the progress box and
// the message in windows when a display opens, else on standard error.
SupportPorts RealSupportPorts(const SupportFolders& folders);

class CSupportApp {
  public:
    CSupportApp(SupportFolders folders, SupportPorts ports);

    // The whole run; the process's exit code (0 when the action was done
    // and the next program started).
    int Run();

    bool CloseMainProgram();
    bool IsMainProgramRunning();
    bool RunMainProgram(const std::vector<std::string>& args);
    bool RunUpdateInstaller(const std::vector<std::string>& args);
    bool VersionUp();
    bool UpdateDictionary();

    CSupportLog& Log() { return m_log; }
    bool Cancelled() const { return m_cancelled; }
    const CActionParameter& Parameters() const { return m_parameters; }

  private:
    // The progress box of an action, shown with its title and first line;
    // null (logged) when that fails.
    std::unique_ptr<CProgressDialog> StartProgress(const char* title, const char* line);
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, int failureCode);

    SupportFolders m_folders;
    SupportPorts m_ports;
    CSupportLog m_log;
    bool m_cancelled = false;
    CActionParameter m_parameters;
    std::string m_trustCertificate;
};

}  // namespace kelva::support
