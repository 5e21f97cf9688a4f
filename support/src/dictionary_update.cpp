// CSupportApp::UpdateDictionary: the user's dictionaries replaced by signed
// downloads, all three or none.
#include "foundation/signed_message.h"
#include "platform/file_io.h"
#include "support_app.h"
#include "support_files.h"

namespace kelva::support {

namespace {

struct DictionaryFile {
    const char* download;  // below BaseURL
    const char* fresh;     // in the temp folder
    const char* backup;    // in the temp folder
    const char* target;    // below the user data folder
};

// The hiragana user dictionary (index and data belong together) and the
// speech user lexicon.
constexpr DictionaryFile kDictionaryFiles[3] = {
    {"CvUserQelDic.idx.sigd", "CvUserQelDic.idx.upd", "CvUserQelDic.idx.tmp",
     "QelFile/CvUserQelDic.idx"},
    {"CvUserQelDic.dic.sigd", "CvUserQelDic.dic.upd", "CvUserQelDic.dic.tmp",
     "QelFile/CvUserQelDic.dic"},
    {"Kelvausr.lad.sigd", "Kelvausr.lad.upd", "Kelvausr.lad.tmp", "VoFile/Kelvausr.lad"},
};

}  // namespace

bool CSupportApp::UpdateDictionary() {
    const std::string& base = m_parameters.GetBaseURL();
    auto fresh = [&](const DictionaryFile& f) { return m_folders.temp + f.fresh; };
    auto backup = [&](const DictionaryFile& f) { return m_folders.temp + f.backup; };
    auto target = [&](const DictionaryFile& f) { return m_folders.userData + f.target; };

    std::unique_ptr<CProgressDialog> progress;
    bool downloading = false;
    auto body = [&]() -> bool {
        if (!CloseMainProgram() || IsMainProgramRunning()) return false;
        // A backup left by an earlier run may be the only copy of the user's
        // dictionary: put back where its file is missing, and never replaced
        // (the backup pass below then refuses to go on).
        for (const DictionaryFile& f : kDictionaryFiles)
            if (platform::PathExists(backup(f)) && !platform::PathExists(target(f)))
                MoveFileNoReplace(backup(f), target(f), m_log);
        progress = StartProgress("Kelva ユーザ辞書アップデート",
                                 "ユーザ辞書をアップデートするための準備を行っています。");
        if (!progress) return false;
        // Size pass: every file must be there and small enough before any
        // is fetched.
        int64_t total = 0;
        for (const DictionaryFile& f : kDictionaryFiles) {
            const std::string url = base + f.download;
            CHttpDownload http(m_log, m_ports.download);
            if (!http.Open(url)) return false;
            if (http.GetContentLength() > kDictionaryFileLimit) {
                m_log.Error(kLogTooLarge, "ファイル=" + url +
                                              ",サイズ=" + std::to_string(http.GetContentLength()));
                return false;
            }
            total += http.GetContentLength();
        }
        progress->SetTotal(total);
        if (!progress->SetLine(1, "ユーザ辞書をダウンロードしています。")) return false;
        downloading = true;
        foundation::CSignedMessage check(
            m_trustCertificate,
            foundation::CSignedMessage::AdministratorIdentityOf(m_trustCertificate));
        check.SetErrorReporter(
            [this](const char* id, const char* text) { m_log.WriteId('E', id, text); });
        for (const DictionaryFile& f : kDictionaryFiles) {
            const std::string url = base + f.download;
            CHttpDownload http(m_log, m_ports.download);
            if (!http.Open(url)) return false;
            if (http.GetContentLength() == -1) {
                m_log.Error(kLogNoContentLength, "ファイル=" + url);
                return false;
            }
            // The server may announce another length the second time.
            if (http.GetContentLength() > kDictionaryFileLimit) {
                m_log.Error(kLogTooLarge, "ファイル=" + url +
                                              ",サイズ=" + std::to_string(http.GetContentLength()));
                return false;
            }
            std::string signedData;
            if (!http.ToMemory(signedData, progress.get(), &m_cancelled)) return false;
            http.Close();
            const bool verified =
                check.VerifyUserMessage(reinterpret_cast<const BYTE*>(signedData.data()),
                                        static_cast<DWORD>(signedData.size()));
            std::string().swap(signedData);
            if (!verified) {
                m_log.Error(kLogSignature, "URL=" + url);
                return false;
            }
            CFileWriter file(m_log);
            if (!file.Open(fresh(f)) || !file.Write(check.GetMessage(), check.GetMessageSize()) ||
                !file.Close())
                return false;
        }
        if (!progress->Stop() ||
            !progress->SetLine(1, "ユーザ辞書を使用するための準備をしています。"))
            return false;
        // Backups: the user's files moved aside, never over an older backup.
        size_t backedUp = 0;
        for (; backedUp < 3; ++backedUp) {
            const DictionaryFile& f = kDictionaryFiles[backedUp];
            if (!MoveFileNoReplace(target(f), backup(f), m_log)) break;
        }
        if (backedUp < 3) {
            for (size_t i = 0; i < backedUp; ++i)
                ReplaceFile(backup(kDictionaryFiles[i]), target(kDictionaryFiles[i]), m_log);
            return false;
        }
        // The new files in; on any failure the whole old set goes back.
        for (const DictionaryFile& f : kDictionaryFiles) {
            if (!ReplaceFile(fresh(f), target(f), m_log)) {
                for (const DictionaryFile& g : kDictionaryFiles)
                    ReplaceFile(backup(g), target(g), m_log);
                return false;
            }
        }
        // The update is done; a backup that cannot be deleted is only logged.
        for (const DictionaryFile& f : kDictionaryFiles) DeleteFileLogged(backup(f), true, m_log);
        return true;
    };
    const bool ok = body();
    if (!ok && downloading)
        for (const DictionaryFile& f : kDictionaryFiles) DeleteFileLogged(fresh(f), true, m_log);
    return ok;
}

}  // namespace kelva::support
