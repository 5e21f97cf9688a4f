// CActionParameter: what the main program asks the support tool to do,
// read from the parameter file "Temp/Kelvasupport.dat":
//   [ActionParameter]
//   Action=VersionUp        DownloadDir=<URL prefix ending "/">  Size=<bytes>  MD5=<32 hex>
//   Action=UpdateDictionary BaseURL=<URL prefix>
// Values are read as the private-profile functions read them: at most
// 1023 bytes, a missing key is empty, Size is an integer (missing: 0).
// Not thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "support_log.h"

namespace kelva::support {

class CActionParameter {
  public:
    // Reads and checks the file, logging what is wrong, then deletes it
    // (in every case: a request is carried out once at most). True only
    // when the check passed and the file is gone.
    bool Read(const std::string& path, CSupportLog& log);

    const std::string& GetBaseURL() const { return m_baseUrl; }
    int32_t GetSize() const { return m_size; }
    const std::string& GetMD5() const { return m_md5; }
    const std::string& GetDownloadDir() const { return m_downloadDir; }
    const std::string& GetAction() const { return m_action; }
    const std::string& GetPath() const { return m_path; }
    bool IsVersionUp() const { return m_action == "VersionUp"; }
    bool IsUpdateDictionary() const { return m_action == "UpdateDictionary"; }

  private:
    std::string m_baseUrl;
    int32_t m_size = 0;
    std::string m_md5;
    std::string m_downloadDir;
    std::string m_action;
    std::string m_path;
};

// The integer a private-profile read makes of a value: an optional sign
// and the digits that follow, 0 when there are none; clamped to 32 bits.
int32_t ProfileInt(const std::string& value);

}  // namespace kelva::support
