// The other running copies of this user, and the support tool.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/logs.h"
#include "foundation/standard_message_box.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/pdf_document.h"
#include "shell/shell_ids.h"

namespace kelva::shell {

namespace {

using foundation::kInstanceChannelName;
// The notice window's one message: notices are waiting.
constexpr UINT kNoticesWaiting = WM_USER + 1;

}  // namespace

bool CCorvaneApp::NotifyOtherInstances(uint32_t flags) {
    GetOptions().Save();
    const std::string notice = MakeInstanceNotice(flags, GetUserName());
    return platform::InstanceChannel::SendToOthers(kInstanceChannelName, notice) > 0;
}

bool CCorvaneApp::OpenInstanceChannel() {
    CloseInstanceChannel();
    m_noticeWindow = platform::CreateWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kNoticesWaiting) DeliverNotices();
        return 0;
    });
    if (!m_noticeWindow) return false;
    const HWND window = m_noticeWindow;
    std::string error;
    bool open = m_instanceChannel.Open(
        kInstanceChannelName, kInstanceNoticeSize,
        [this, window](std::string_view notice, platform::ProcessId) {
            {
                std::lock_guard lock(m_noticeMutex);
                m_notices.emplace_back(notice);
            }
            platform::PostMessage(window, kNoticesWaiting, 0, 0);
        },
        &error);
    if (!open) {
        foundation::TraceLog("instance notices: %s\n", error.c_str());
        CloseInstanceChannel();
    }
    return open;
}

void CCorvaneApp::CloseInstanceChannel() {
    m_instanceChannel.Close();
    if (m_noticeWindow) platform::DestroyWindow(m_noticeWindow);
    m_noticeWindow = nullptr;
    std::lock_guard lock(m_noticeMutex);
    m_notices.clear();
}

void CCorvaneApp::DeliverNotices() {
    for (;;) {
        std::string notice;
        {
            std::lock_guard lock(m_noticeMutex);
            if (m_notices.empty()) return;
            notice = std::move(m_notices.front());
            m_notices.pop_front();
        }
        // The main frame reloads the options and passes the flags to every
        // frame of this copy.
        if (!m_mainFrame) continue;
        COPYDATASTRUCT data{0, static_cast<DWORD>(notice.size()), notice.data()};
        platform::SendMessage(m_mainFrame->Handle(), WM_COPYDATA, 0,
                              reinterpret_cast<LPARAM>(&data));
    }
}

void CCorvaneApp::DetectPdfReader() {
    m_isAcrobat6 = 0;
    m_isPdfReadable = PdfTextSupported() ? 1 : 0;
}

bool CCorvaneApp::StartSupportTool() {
    const std::string folder = GetProgramFolder();
    const std::string path = folder + kSupportToolName;
    std::string error;
    platform::ProcessId pid = platform::StartProcess(path, {}, folder, &error);
    if (pid < 0) {
        int code = platform::PathExists(path) ? EACCES : ENOENT;
        std::string text = "ダウンロードツールが起動できませんでした。(" + path + ")(" +
                           std::to_string(code) + ")";
        foundation::LogError("INVD_00000001", text.c_str());
        foundation::TraceLog("support tool: %s\n", error.c_str());
        return false;
    }
    // The tool outlives this copy as a rule (it closes every copy); while
    // this one runs it is waited for, so that it leaves no zombie.
    std::thread([pid] { platform::WaitForProcess(pid); }).detach();
    return true;
}

int CCorvaneApp::StartDictionaryUpdate(const std::string& navigateUrl, const std::string& baseUrl) {
    if (!WriteNavigateFile(navigateUrl)) {
        foundation::LogError("KLVD_00000001", "Navigate.dat の書き込みに失敗しました。");
        return 0;
    }
    const std::string path = GetUserDataFolder() + kSupportParameterFile;
    // A line end in the address would add keys of its own to the file.
    if (baseUrl.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        std::string text = "Kelva ダウンロードツールの入力ファイル " + path +
                           " の書き込みに失敗しました。(" + std::to_string(EINVAL) + ")";
        foundation::LogError("KLVD_00000004", text.c_str());
        return 0;
    }
    if (auto status = platform::StatPath(path); status && !status->isRegular) {
        std::string text =
            "Kelva ダウンロードツールの入力ファイル " + path + " の対象がディスクではありません。";
        foundation::LogError("KLVD_00000003", text.c_str());
        return 0;
    }
    std::error_code ec;
    const std::string parameters =
        "[ActionParameter]\nAction=UpdateDictionary\nBaseURL=" + baseUrl + "\n";
    if (!platform::ReplaceFile(path, parameters, ec)) {
        std::string text = "Kelva ダウンロードツールの入力ファイル " + path +
                           " が作成できませんでした。(" + std::to_string(ec.value()) + ")";
        foundation::LogError("KLVD_00000002", text.c_str());
        return 0;
    }
    if (StartSupportTool()) {
        foundation::LogInfo("KLVD_20000001", "辞書更新のためにダウンロードツールを起動します。");
        return 1;
    }
    foundation::LogError("KLVD_00000005", "ダウンロードツールの起動に失敗しました。");
    // Left behind, the request would be carried out by whoever starts the
    // tool next, long after the page asked for it.
    platform::DeleteFile(path);
    const bool installed = platform::PathExists(GetProgramFolder() + kSupportToolName);
    foundation::ShowStandardMessageBox(
        installed ? "辞書を更新するためのダウンロードツールを起動できませんでした。"
                    "辞書は更新されていません。"
                  : "辞書を更新するためのダウンロードツール(Kelvasupport)がインストールされて"
                    "いません。辞書は更新されていません。");
    return 0;
}

}  // namespace kelva::shell
