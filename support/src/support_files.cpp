/*
 * Wraps file operations and MD5 hashing so that a failure becomes a log entry with its code and a
 * false result. The free functions stand alone, while the two classes keep state between calls:
 * CFileWriter needs a successful Open before Write, and CMd5Hash needs Begin, then Update for each
 * block, then Final. Out of that order, Write, Update and Final log and fail instead of crashing.
 */
#include "support_files.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/stdio_stream.h"

namespace kelva::support {

bool DeleteFileLogged(const std::string& path, bool missingFine, CSupportLog& log) {
    if (platform::DeleteFile(path)) return true;
    // Saved at once, because building the text or writing the log may change errno.
    const int code = errno;
    if (missingFine && code == ENOENT) return true;
    log.Error(kLogDeleteFailed, "ファイル名=" + path + ",コード=" + std::to_string(code));
    return false;
}

bool ReplaceFile(const std::string& source, const std::string& target, CSupportLog& log) {
    // A target that is not a plain file (a folder, a pipe) is left alone.
    if (platform::IsPlainFileOrMissing(target) && platform::RenameFile(source, target)) return true;
    const int code = errno;
    log.Error(kLogMoveFailed,
              "変更元=" + source + ",変更先=" + target + ",コード=" + std::to_string(code));
    return false;
}

bool MoveFileNoReplace(const std::string& source, const std::string& target, CSupportLog& log) {
    if (platform::RenameFileNoReplace(source, target)) return true;
    const int code = errno;
    log.Error(kLogMoveFailed,
              "変更元=" + source + ",変更先=" + target + ",コード=" + std::to_string(code));
    return false;
}

bool CFileWriter::Open(const std::string& path) {
    // A writer can be reused: the earlier file is closed before the new path replaces the one
    // named in write errors.
    Close();
    m_path = path;
    // A pipe or device would block or swallow the data: refused unopened.
    if (auto status = platform::StatPath(path); status && !status->isRegular) {
        m_log.Error(kLogNotDiskFile, "ファイル名:" + path);
        return false;
    }
    std::error_code ec;
    m_file =
        platform::PlainFile::Open(path, {.read = false, .write = true, .createAlways = true}, ec);
    if (!m_file) {
        m_log.Error(kLogCreateFailed,
                    "ファイル名:" + path + ",コード:" + std::to_string(ec.value()));
        return false;
    }
    return true;
}

bool CFileWriter::Write(const void* data, size_t size) {
    std::error_code ec;
    if (m_file && m_file->Write(data, size, ec)) return true;
    // Without an open file there is no system error to report, so EBADF stands in for it.
    const int code = m_file ? ec.value() : EBADF;
    m_log.Error(kLogWriteFailed, "ファイル名:" + m_path + ",コード:" + std::to_string(code));
    return false;
}

bool CFileWriter::Close() {
    m_file.reset();
    return true;
}

bool CMd5Hash::Begin() {
    // Drops a context left from an earlier digest, so that the object can be reused without a
    // leak.
    End();
    m_ctx = EVP_MD_CTX_new();
    if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_md5(), nullptr) != 1) {
        m_log.Error(kLogHashCreate, "コード=0");
        End();
        return false;
    }
    return true;
}

bool CMd5Hash::Update(const void* data, size_t size) {
    if (m_ctx && EVP_DigestUpdate(m_ctx, data, size) == 1) return true;
    m_log.Error(kLogHashData, "コード=0");
    // With the context gone, a later Final fails too and cannot deliver the digest of incomplete
    // data.
    End();
    return false;
}

bool CMd5Hash::Final(std::string& digest) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ctx || EVP_DigestFinal_ex(m_ctx, value, &length) != 1) {
        m_log.Error(kLogHashRead, "コード=0");
        End();
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    digest.clear();
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 gives 10 and 7, so "a7". The 16 bytes of an MD5 value
        // make 32 digits.
        digest += kDigits[value[i] >> 4];
        digest += kDigits[value[i] & 0xF];
    }
    return true;
}

bool CMd5Hash::End() {
    // Freeing null does nothing, so End may be called repeatedly or without Begin.
    EVP_MD_CTX_free(m_ctx);
    m_ctx = nullptr;
    return true;
}

}  // namespace kelva::support
