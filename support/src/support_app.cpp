/*
 * Carries one run from the lock to the start of the next program. Run chooses the action by the
 * parameter file; VersionUp closes the main program, downloads the installer under a temporary
 * name, and gives it its final name only after the size and digest match. Steps report failure as
 * false up to Run, which shows one message and returns 1. m_cancelled, set during a download,
 * decides which text that message has. A run that fails at the lock or at restarting the log ends
 * without a message.
 */
#include "support_app.h"

#include <cerrno>

#include "foundation/file_helpers.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/named_mutex.h"
#include "support_files.h"

namespace kelva::support {

namespace {

constexpr char kCancelledMessage[] = "キャンセルボタンが押されたため処理を中断しました。";
constexpr char kErrorMessage[] = "エラーが発生したため処理を中断しました。";

std::string JoinArgs(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

}  // namespace

// Both folders must end with a slash, because names are appended directly: "/a/b/" gives
// "/a/b/Kelva", while "/a/b" would give "/a/bKelva".
SupportFolders SupportFolders::Of(const std::string& userData, const std::string& install) {
    SupportFolders f;
    f.userData = userData;
    f.temp = userData + "Temp/";
    f.parameterFile = f.temp + "Kelvasupport.dat";
    f.logFile = userData + "LogFiles/Kelvasupport.log";
    f.install = install;
    f.mainProgram = install + kMainProgramName;
    f.trustCertificate = install + "trust_anchor.pem";
    return f;
}

// The log takes its path from m_folders, since the parameter has been moved from by then. This
// relies on m_folders being declared before m_log.
CSupportApp::CSupportApp(SupportFolders folders, SupportPorts ports)
    : m_folders(std::move(folders)), m_ports(std::move(ports)), m_log(m_folders.logFile) {
    m_ports.download.agent = kSupportAppName;
    std::error_code ec;
    m_trustCertificate = platform::ReadWholeFile(m_folders.trustCertificate, ec).value_or("");
}

int CSupportApp::Run() {
    // The lock comes first, so that a second tool leaves the first one's
    // log as it is and only adds its own line.
    platform::NamedMutex mutex(kSupportMutexName);
    if (!platform::Holds(mutex.TryLock())) {
        m_log.Error(kLogAlreadyRunning, std::string("MUTEX=") + kSupportMutexName);
        return 1;
    }
    if (!m_log.Restart()) return 1;
    foundation::CreateFolderPath(m_folders.userData + "LogFiles/");

    bool ok = m_parameters.Read(m_folders.parameterFile, m_log);
    if (ok) ok = m_parameters.IsVersionUp() ? VersionUp() : UpdateDictionary();
    // Released before the next program starts, so that the lock is not held beyond the action. A
    // failed release makes the whole run fail, even when the action succeeded.
    const bool released = mutex.Unlock();
    if (!released) m_log.Error(kLogMutexRelease, std::string("MUTEX=") + kSupportMutexName);
    if (ok && released) {
        if (m_parameters.IsVersionUp()) {
            if (RunUpdateInstaller({})) return 0;
            // An installer that could not be started is not left behind; control then falls
            // through to the message.
            DeleteFileLogged(m_folders.temp + kInstallerName, true, m_log);
        } else if (RunMainProgram({"/navigate"})) {
            return 0;
        }
    }
    // Reached when the parameters, the action, the release or the start failed. The port may be
    // unset, and then the run ends silently.
    if (m_ports.showMessage)
        m_ports.showMessage(m_cancelled ? kCancelledMessage : kErrorMessage, kSupportAppName);
    return 1;
}

bool CSupportApp::CloseMainProgram() {
    if (m_ports.findMainPrograms().empty()) return true;
    m_ports.requestClose();
    m_ports.sleep(std::chrono::milliseconds(100));
    // The close request is sent once, and the loop only watches its effect. With 15 checks the
    // wait is at most about 15.1 seconds, and it ends at the first check that finds nothing
    // running.
    for (int check = 0; check < kCloseChecks; ++check) {
        m_ports.sleep(std::chrono::seconds(1));
        if (m_ports.findMainPrograms().empty()) return true;
    }
    return false;
}

bool CSupportApp::IsMainProgramRunning() {
    return !m_ports.findMainPrograms().empty();
}

bool CSupportApp::Start(const std::string& program, const std::vector<std::string>& args,
                        const std::string& folder, int failureCode) {
    int code = 0;
    // A failed start leaves two log entries: the system's error code, then the caller's own code
    // with the full command.
    if (m_ports.start(program, args, folder, &code) > 0) return true;
    m_log.Error(kLogStartFailed, "エラーコード=" + std::to_string(code));
    m_log.Error(failureCode, "コマンド=" + program + ",引数=" + JoinArgs(args) +
                                 ",カレントディレクトリ=" + folder);
    return false;
}

bool CSupportApp::RunMainProgram(const std::vector<std::string>& args) {
    return Start(m_folders.mainProgram, args, m_folders.install, kLogMainProgramNotStarted);
}

bool CSupportApp::RunUpdateInstaller(const std::vector<std::string>& args) {
    return Start(m_folders.temp + kInstallerName, args, m_folders.temp, kLogInstallerNotStarted);
}

std::unique_ptr<CProgressDialog> CSupportApp::StartProgress(const char* title, const char* line) {
    auto progress = std::make_unique<CProgressDialog>(
        m_ports.makeProgressUi ? m_ports.makeProgressUi() : nullptr, m_log);
    // The order matters: title and line are set before Start, so that the box opens with its text.
    // At the first failure the rest is skipped and the box is destroyed on return. An unset port
    // gives a null box, which Create logs.
    if (!progress->Create() || !progress->SetAnimation(CProgressDialog::kAnimationId) ||
        !progress->SetTitle(title) || !progress->SetLine(1, line) || !progress->Start())
        return nullptr;
    return progress;
}

bool CSupportApp::VersionUp() {
    const std::string download = m_folders.temp + kInstallerDownloadName;
    const std::string installer = m_folders.temp + kInstallerName;
    std::unique_ptr<CProgressDialog> progress;
    // The steps sit in a lambda so that every early return reaches the one clean-up below. The
    // progress box is declared outside it and so lives on until the clean-up is done.
    auto body = [&]() -> bool {
        // The second look catches a main program that was started again just after the first one
        // closed.
        if (!CloseMainProgram() || IsMainProgramRunning()) return false;
        progress = StartProgress("Kelva 自動バージョンアップ",
                                 "Kelva をバージョンアップするための準備を行っています。");
        if (!progress) return false;
        const std::string url = m_parameters.GetDownloadDir() + kInstallerName;
        CHttpDownload http(m_log, m_ports.download);
        if (!http.Open(url)) return false;
        const int32_t length = http.GetContentLength();
        if (length == -1) m_log.Error(kLogNoContentLength, "URL=" + url);
        // An unknown length is -1 and differs from a real size such as 5,000,000, so it is refused
        // here too, after its own log entry.
        if (length != m_parameters.GetSize()) {
            m_log.Error(kLogSizeDiffers,
                        "URL=" + url + ",サイズ(実体)=" + std::to_string(length) +
                            ",サイズ(定義)=" + std::to_string(m_parameters.GetSize()));
            return false;
        }
        progress->SetTotal(length);
        if (!progress->SetLine(1, "Kelva バージョンアップ用インストーラをダウンロードしています。"))
            return false;
        std::string digest;
        if (!http.ToFile(download, digest, progress.get(), &m_cancelled)) return false;
        http.Close();
        if (!progress->Stop()) return false;
        // The computed digest is lower-case; ignoring case also accepts a parameter file that
        // gives it in capitals.
        if (!platform::EqualsNoCase(digest, m_parameters.GetMD5())) {
            m_log.Error(kLogDigestDiffers, "URL=" + url + ",MD5(実体)=" + digest +
                                               ",MD5(定義)=" + m_parameters.GetMD5());
            return false;
        }
        if (!progress->SetLine(
                1, "Kelva バージョンアップ用インストーラを起動するための準備をしています。"))
            return false;
        // Only a file whose digest matched may be run.
        if (!platform::MakeOwnerExecutable(download)) {
            m_log.Error(kLogMoveFailed, "変更元=" + download + ",変更先=" + installer +
                                            ",コード=" + std::to_string(errno));
            return false;
        }
        // The rename comes last, so the new file gets the installer's name only when it is
        // complete, checked and executable.
        return ReplaceFile(download, installer, m_log);
    };
    const bool ok = body();
    if (!ok) {
        // Either file may not exist yet, for instance when the main program did not close, so a
        // missing one is no error.
        DeleteFileLogged(download, true, m_log);
        DeleteFileLogged(installer, true, m_log);
    }
    return ok;
}

}  // namespace kelva::support
