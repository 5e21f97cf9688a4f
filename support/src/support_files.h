// The support tool's file helpers, each logging its own failure:
// deleting, moving a file onto another, writing a new file (CFileWriter)
// and the MD5 digest of what was written (CMd5Hash). Paths are CP932.
// Not thread-safe.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/plain_file.h"
#include "support_log.h"

namespace kelva::support {

// True when the file was deleted, or is missing and missing is fine;
// otherwise logs 24 and returns false.
bool DeleteFileLogged(const std::string& path, bool missingFine, CSupportLog& log);

// Moves source onto target in one step, replacing the target (so the
// target is never missing meanwhile); a failure logs 25. True on success.
bool ReplaceFile(const std::string& source, const std::string& target, CSupportLog& log);

// Moves source to target only when target does not exist yet (a backup
// never replaces an older backup); a failure logs 25.
bool MoveFileNoReplace(const std::string& source, const std::string& target, CSupportLog& log);

class CFileWriter {
  public:
    explicit CFileWriter(CSupportLog& log) : m_log(log) {}
    ~CFileWriter() { Close(); }
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // Creates the file, or empties it, for writing by this user only; it
    // must be a plain file (log 21 otherwise), failures log 20.
    bool Open(const std::string& path);
    bool Write(const void* data, size_t size);  // log 22
    bool Close();                               // log 23; closed either way
    bool IsOpen() const { return m_file != nullptr; }

  private:
    CSupportLog& m_log;
    std::string m_path;
    std::unique_ptr<platform::PlainFile> m_file;
};

class CMd5Hash {
  public:
    explicit CMd5Hash(CSupportLog& log) : m_log(log) {}
    ~CMd5Hash() { End(); }
    CMd5Hash(const CMd5Hash&) = delete;
    CMd5Hash& operator=(const CMd5Hash&) = delete;

    bool Begin();                                // log 13
    bool Update(const void* data, size_t size);  // log 11
    // The digest as 32 lower-case hexadecimal digits; log 14.
    bool Final(std::string& digest);
    bool End();

  private:
    CSupportLog& m_log;
    EVP_MD_CTX* m_ctx = nullptr;
};

}  // namespace kelva::support
