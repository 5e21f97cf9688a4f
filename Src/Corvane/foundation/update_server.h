// CUpdateServer: asks one update server whether a newer version of the
// program exists, and when the user agrees, hands the version-up to the
// support tool. The server publishes "version.sigs", name=value text
// (Version, Level, DownloadDir, Size, MD5, NavigateURL) signed by the
// administrator; only users who may install software are asked, at most
// once a day per run of the program.
//
// What the check needs of the program (who the user is, the files it
// writes, the question, the support tool, the server and the clock) comes
// through Services, so that tests run it without a network or a display.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "foundation/signed_message.h"

namespace kelva::foundation {

// The program's own version and level.
inline constexpr int32_t kProgramVersion = 1;
inline constexpr int32_t kProgramLevel = 40;

struct VersionAnswer {
    int status = 0;    // the HTTP status; 0 when the request could not be sent
    std::string body;  // at most the first 10,240 bytes
};

class CUpdateServer {
  public:
    struct Services {
        std::function<bool()> isUserAdministrator;
        std::function<std::string()> userDataFolder;
        std::function<bool(const std::string&)> writeNavigateFile;
        std::function<bool()> startSupportTool;
        // The question; true for Yes.
        std::function<bool(int32_t hiraganaFlag)> askUser;
        // GET http://host/object (host may name a port; else 80).
        std::function<VersionAnswer(const std::string& host, const std::string& object)> get;
        std::function<std::time_t()> now;
        // The check of the version file's signature.
        std::function<std::unique_ptr<CSignedMessage>()> makeVerifier;
    };

    explicit CUpdateServer(Services services);

    void SetBaseURL(const std::string& url) { m_baseUrl = url; }
    const std::string& GetBaseURL() const { return m_baseUrl; }

    // Runs the check; true when the support tool has been started (it then
    // closes the program), false in every other case.
    bool CheckForUpdate(int32_t hiraganaFlag);

    // The server's file over HTTP (libcurl), for Services::get.
    static VersionAnswer HttpGet(const std::string& host, const std::string& object);

    // Tests start each case as a new run of the program: no offer made yet.
    static void ForgetLastOfferForTests();

  private:
    Services m_services;
    std::string m_baseUrl;
};

}  // namespace kelva::foundation
