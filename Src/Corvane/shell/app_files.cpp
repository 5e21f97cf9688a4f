// The application object's files: the settings at start-up, the
// per-user copies of the dictionaries, the address history and the
// return-page file.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/ini_text.h"
#include "foundation/logs.h"
#include "foundation/standard_message_box.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/interrupted_files.h"
#include "shell/corvane_app.h"
#include "shell/frame_geometry.h"

namespace kelva::shell {

namespace {

using foundation::kInputUrlFile;
constexpr char kNavigateFile[] = "Temp/navigate.dat";

std::string ErrorText(const std::error_code& ec) {
    // The system's text is UTF-8 here; the logs hold CP932.
    auto text = platform::TryFromUtf8(ec.message());
    return text ? *text : std::string("error ") + std::to_string(ec.value());
}

// A settings file that is missing, unreadable or not text: its values are
// the defaults, and the log says why.
void CheckSettingsFile(const std::string& path) {
    const char* why = nullptr;
    auto status = platform::StatPath(path);
    if (!status) {
        why = "ファイルがありません。既定値を使います。";
    } else {
        std::error_code ec;
        auto content = platform::ReadWholeFile(path, ec);
        if (!content)
            why = "読み込めません。既定値を使います。";
        else if (content->find('\0') != std::string::npos)
            why = "壊れています。既定値を使います。";
    }
    if (!why) return;
    std::string text = "ファイル入出力エラー:" + path + " " + why;
    foundation::ReportWarning("COMN_20000001", text.c_str());
}

void ReportFileError(const std::string& path, const std::error_code& ec) {
    std::string error = path + ": " + ErrorText(ec);
    std::string text = "ファイル入出力エラー:" + error;
    foundation::ReportWarning("COMN_20000001", text.c_str());
    foundation::ShowStandardMessageBox(error);
}

bool CopyMissingFile(const std::string& from, const std::string& to) {
    if (platform::PathExists(to)) return true;
    std::error_code ec;
    auto content = platform::ReadWholeFile(from, ec);
    return content && platform::ReplaceFile(to, *content, ec);
}

}  // namespace

bool CCorvaneApp::LoadSettings() {
    std::string userFolder = GetUserDataFolder();
    m_config.SetPath(m_programFolder);
    CheckSettingsFile(m_config.GetPath());
    m_config.Load();
    GetOptions().SetPath(userFolder);
    CheckSettingsFile(GetOptions().GetPath());
    GetOptions().SetDefaults();
    GetOptions().Load();
    m_windowInfo.SetPath(userFolder);
    if (platform::PathExists(m_windowInfo.GetPath())) CheckSettingsFile(m_windowInfo.GetPath());
    m_windowInfo.Load();
    // A rectangle too small to use (or damaged) would open a window without
    // a page area, and be saved back so: the window opens at its default
    // place and size instead, which the next save writes.
    RECT& r = m_windowInfo.m_frameRect;
    if (!IsUsableFrameRect(r)) r = RECT{0, 0, 0, 0};
    // A zoom the larger and smaller buttons could never reach (a damaged
    // file) is brought into their range.
    uint32_t& zoom = GetOptions().m_colorSize.m_zoom;
    zoom = std::clamp(zoom, m_config.m_minZoom, m_config.m_maxZoom);
    return LoadInputUrl();
}

bool CCorvaneApp::LoadInputUrl() {
    m_inputHistory.clear();
    const std::string path = GetUserDataFolder() + kInputUrlFile;
    if (!platform::PathExists(path)) return true;
    platform::NamedMutex mutex(kFileMutexNames[3]);
    platform::NamedMutexLock lock(mutex);
    std::error_code ec;
    auto content = platform::ReadWholeFile(path, ec);
    if (!content) {
        ReportFileError(path, ec);
        return false;
    }
    m_inputHistory = ParseInputHistory(*content);
    return true;
}

bool CCorvaneApp::SaveInputUrl() {
    const std::string path = GetUserDataFolder() + kInputUrlFile;
    std::string content;
    size_t n = std::min(m_inputHistory.size(), kInputHistoryLimit);
    for (size_t i = 0; i < n; ++i) content += m_inputHistory[i] + "\r\n";
    platform::NamedMutex mutex(kFileMutexNames[3]);
    platform::NamedMutexLock lock(mutex);
    std::error_code ec;
    if (!platform::ReplaceFile(path, content, ec)) {
        ReportFileError(path, ec);
        return false;
    }
    foundation::SetFileAccess(path, m_programFolder);
    return true;
}

bool CCorvaneApp::AddInputUrl(const std::string& url) {
    for (const std::string& entry : m_inputHistory)
        if (platform::EqualsNoCase(entry, url)) return false;
    m_inputHistory.insert(m_inputHistory.begin(), url);
    return true;
}

bool CCorvaneApp::WriteNavigateFile(const std::string& url) {
    const std::string path = GetUserDataFolder() + kNavigateFile;
    if (auto status = platform::StatPath(path); status && !status->isRegular) {
        std::string text = "ファイル " + path + " の書き込み先がディスクではありません。";
        foundation::LogError("NAVD_00000002", text.c_str());
        return false;
    }
    std::error_code ec;
    if (!platform::ReplaceFile(path, "[navigate]\nNavigateURL=" + url, ec)) {
        std::string text =
            "ファイル " + path + " の書き込みに失敗しました。(" + std::to_string(ec.value()) + ")";
        foundation::LogError("NAVD_00000003", text.c_str());
        return false;
    }
    return true;
}

void CCorvaneApp::ProcessCommandLine(const std::vector<std::string>& args) {
    bool navigate = false;
    if (args.size() == 1 && platform::EqualsNoCase(args[0], "/navigate")) {
        const std::string path = GetUserDataFolder() + kNavigateFile;
        std::error_code ec;
        if (auto content = platform::ReadWholeFile(path, ec)) {
            auto url = foundation::detail::IniText(*content).Find("navigate", "NavigateURL");
            if (url && !url->empty()) {
                m_startUrl = *url;
                navigate = true;
            }
        }
        platform::DeleteFile(path);
        return;
    }
    // The first argument that is no switch is a file or an address to open.
    for (const std::string& arg : args) {
        if (platform::EqualsNoCase(arg, "/navigate")) continue;
        if (!arg.empty() && !navigate)
            m_startUrl = foundation::AddressFromUserText(arg, platform::CurrentFolder(),
                                                         platform::UserHomeFolder());
        break;
    }
}

bool CCorvaneApp::PrepareUserFiles() {
    const std::string userFolder = GetUserDataFolder();
    // The speech data folder of the program folder is "VOFILE/".
    std::string sourceFolder = m_programFolder + "VOFILE/";
    if (!platform::PathExists(sourceFolder)) sourceFolder = m_programFolder + "VoFile/";
    const std::string targetFolder = userFolder + "VoFile/";
    foundation::CreateFolderPath(targetFolder);
    for (const std::string& entry : m_config.m_speechDictionaries) {
        std::string name = entry.substr(entry.rfind('/') + 1);
        if (name.empty()) continue;
        std::string from = sourceFolder + name, to = targetFolder + name;
        if (CopyMissingFile(from, to)) continue;
        std::string text =
            "音声合成ユーザ辞書のコピーに失敗しました。\n\tコピー元:" + from + "\n\tコピー先:" + to;
        foundation::ReportError("COMN_30000007", text.c_str());
        foundation::ShowStandardMessageBox("起動処理でエラーが発生しました。");
        return false;
    }
    const std::string qelFolder = userFolder + "QelFile/";
    foundation::CreateFolderPath(qelFolder);
    for (const std::string& name : GetAppServices().hiraganaUserDictionaries) {
        std::string from = m_programFolder + name, to = qelFolder + name;
        if (CopyMissingFile(from, to)) continue;
        std::string text = "ひらがな変換ユーザ辞書のコピーに失敗しました。\n\tコピー元:" + from +
                           "\n\tコピー先:" + to;
        foundation::ReportError("COMN_30000008", text.c_str());
        foundation::ShowStandardMessageBox("起動処理でエラーが発生しました。");
        return false;
    }
    foundation::CreateFolderPath(userFolder + "Temp/");
    // A copy killed while it wrote one of these files left the file's
    // replacement beside it.
    for (const std::string& folder : {userFolder, userFolder + "Temp/", qelFolder})
        platform::RemoveStaleReplacements(folder);
    return true;
}

}  // namespace kelva::shell
