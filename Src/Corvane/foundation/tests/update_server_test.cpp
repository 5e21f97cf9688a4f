// The update check against a server of the test's own: the base address
// rules, who is asked and how often, the version file's signature and
// content, the comparison, and what is handed to the support tool.
#include "foundation/update_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings_fixture.h"
#include "test_pki.h"
#include "testing/loopback_http.h"

namespace kelva::foundation {
namespace {

// The parts must agree with the AdministratorIdentity used in makeVerifier below, where the common
// name is "Administrator"; another name gives a signer who is not the administrator.
testpki::Name UpdateSubject(const std::string& cn) {
    return {{"C", "JP"},          {"ST", "Tokyo"}, {"O", "Kelva Test"},
            {"OU", "Dictionary"}, {"CN", cn},      {"emailAddress", "admin@example.com"}};
}

// The authority is declared first because the signers are issued by it during initialisation.
struct UpdateKeys {
    testpki::Party authority = testpki::MakeAuthority("Kelva Test Root");
    testpki::Party administrator = testpki::MakeSigner(authority, UpdateSubject("Administrator"));
    testpki::Party editor = testpki::MakeSigner(authority, UpdateSubject("Editor"));
};
const UpdateKeys& Keys() {
    static UpdateKeys pki;
    return pki;
}

// Builds a signed version file as raw DER bytes in a string, not as Base64. Version and level are
// the two halves of the version number: "1" and "41" stand for 1.41. An empty md5 leaves the line
// "MD5=" with no value.
std::string VersionFile(const std::string& version, const std::string& level,
                        const std::string& md5 = "0123abcd",
                        const testpki::Party& signer = Keys().administrator) {
    const std::string content =
        "Version=" + version + "\r\nLevel=" + level +
        "\r\nDownloadDir=http://dl.example.jp/v/\r\nSize=1234\r\nMD5=" + md5 +
        "\r\nNavigateURL=http://example.jp/new.html\r\n";
    auto der = testpki::Sign(signer, content);
    return std::string(der.begin(), der.end());
}

// Replaces the services the update check uses by lambdas that read and write members of the
// fixture. A test sets the members for the situation it wants, calls Check, and then looks at the
// recorded requests, questions and tool starts.
class UpdateServerTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The time of the last offer outlives the server object, so without this an offer from an
        // earlier test would silence the question in the next one.
        CUpdateServer::ForgetLastOfferForTests();
        // The request for the support tool is written into this folder.
        std::filesystem::create_directories(UserFolder() + "Temp");
        // The lambdas capture this and read the members when they are called, so a test can still
        // change the answers after set-up.
        m_services.isUserAdministrator = [this] { return m_admin; };
        m_services.userDataFolder = [this] { return UserFolder(); };
        m_services.writeNavigateFile = [this](const std::string& url) {
            m_navigate = url;
            return true;
        };
        // The comma operator counts the start and then returns true; the question below counts in
        // the same way and returns the prepared answer.
        m_services.startSupportTool = [this] { return ++m_toolStarts, true; };
        m_services.askUser = [this](int32_t) { return ++m_questions, m_answerYes; };
        m_services.get = [this](const std::string& host, const std::string& object) {
            // Host and path are joined without a scheme, which is the form the expected values
            // use.
            m_requests.push_back(host + object);
            return m_answer;
        };
        // A clock that moves only when a test moves it, so waiting a day takes no time.
        m_services.now = [this] { return m_now; };
        // Trusts the test authority and sets no reporter, so refused signatures end up in the
        // error log, where the tests look for them.
        m_services.makeVerifier = [] {
            return std::make_unique<CSignedMessage>(
                testpki::Pem(Keys().authority.cert.get()),
                AdministratorIdentity{"JP", "Tokyo", "Kelva Test", "Dictionary", "Administrator",
                                      "admin@example.com"});
        };
    }
    // Each check uses a new server object, so a wait that carries over from one check to the next
    // cannot come from a member of it.
    bool Check(const std::string& base = "http://up.example.jp/kelva/") {
        CUpdateServer server(m_services);
        server.SetBaseURL(base);
        return server.CheckForUpdate(0);
    }

    CUpdateServer::Services m_services;
    bool m_admin = true, m_answerYes = false;
    VersionAnswer m_answer{200, VersionFile("1", "41")};
    std::time_t m_now = 1700000000;
    std::vector<std::string> m_requests;
    std::string m_navigate;
    int m_questions = 0, m_toolStarts = 0;
};

TEST_F(UpdateServerTest, ABadBaseAddressIsLoggedAndNothingIsAsked) {
    struct Row {
        const char* base;
        const char* id;  // nullptr: nothing logged
    } rows[] = {{"javascript:void()", nullptr},
                {"HTTP://up.example.jp/", "DOMN_00000001"},
                {"https://up.example.jp/", "DOMN_00000001"},
                {"http://up.example.jp", "DOMN_00000002"},
                {"http://up.example.jp/kelva", "DOMN_00000002"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.base);
        const std::string before = ErrorLogs();
        EXPECT_FALSE(Check(r.base));
        // The log grows at its end, so cutting off the earlier length leaves what this row has
        // added.
        const std::string added = ErrorLogs().substr(before.size());
        if (r.id) {
            EXPECT_NE(added.find(std::string("[E]_[") + r.id + "]BaseURL \"" + r.base + "\""),
                      std::string::npos)
                << added;
        } else {
            EXPECT_EQ(added, "");
        }
    }
    EXPECT_TRUE(m_requests.empty());
}

// The rows compare against 1.40, the version under test. The major part decides first: 2.0 is
// newer despite its level 0, and 0.99 is older despite its level 99. Check returns false even
// where the user is asked, because the prepared answer is no.
TEST_F(UpdateServerTest, OnlyANewerVersionSignedByTheAdministratorIsOffered) {
    struct Row {
        const char* name;
        VersionAnswer answer;
        bool asked;
        const char* logged;
    } rows[] = {
        {"1.40 is this version", {200, VersionFile("1", "40")}, false, nullptr},
        {"1.41 is newer", {200, VersionFile("1", "41")}, true, nullptr},
        {"2.0 is newer", {200, VersionFile("2", "0")}, true, nullptr},
        {"0.99 is older", {200, VersionFile("0", "99")}, false, nullptr},
        {"no MD5", {200, VersionFile("2", "0", "")}, false, "[E]_[DOMN_00000013]"},
        {"signed by another signer",
         {200, VersionFile("2", "0", "ab", Keys().editor)},
         false,
         "[E]_[DOMN_00000010]"},
        {"not found",
         {404, "nope"},
         false,
         "[W]_[DOMN_10000003]URL up.example.jp/kelva/version.sigs "
         "の取得がエラーになりました。(HTTP_STATUS: 404, Version)"},
        {"no answer", {0, ""}, false, "[W]_[DOMN_10000003]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this the first row that asks would start the waiting time and the newer versions
        // after it would not be offered.
        CUpdateServer::ForgetLastOfferForTests();
        m_questions = 0;
        m_answer = r.answer;
        const std::string before = ErrorLogs();
        EXPECT_FALSE(Check());
        EXPECT_EQ(m_questions, r.asked ? 1 : 0);
        if (r.logged) {
            EXPECT_NE(ErrorLogs().substr(before.size()).find(r.logged), std::string::npos)
                << ErrorLogs();
        }
    }
    EXPECT_EQ(m_requests.back(), "up.example.jp/kelva/version.sigs");
    // Neither a refused file nor an offer answered with no starts the tool.
    EXPECT_EQ(m_toolStarts, 0);
}

// The right to install is looked at before the network is, so such a user causes no traffic.
TEST_F(UpdateServerTest, AUserWhoMayNotInstallIsNeverAskedAndNoRequestIsSent) {
    m_admin = false;
    EXPECT_FALSE(Check());
    EXPECT_TRUE(m_requests.empty());
    EXPECT_EQ(m_questions, 0);
}

TEST_F(UpdateServerTest, AfterANoTheNextOfferWaitsADay) {
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_questions, 1);
    // One second short of 86400: the wait still holds, and the unchanged number of requests shows
    // that it is checked before anything is fetched. One second later the offer returns.
    m_now += 24 * 60 * 60 - 1;
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_requests.size(), 1u);
    m_now += 1;
    EXPECT_FALSE(Check());
    EXPECT_EQ(m_questions, 2);
}

// After a yes the page address goes through writeNavigateFile, while the download data is written
// to a file in the Temp folder. That file carries over the folder, size and MD5 of the signed
// version file, with plain LF as line end.
TEST_F(UpdateServerTest, YesWritesTheToolsRequestAndStartsIt) {
    m_answerYes = true;
    EXPECT_TRUE(Check());
    EXPECT_EQ(m_navigate, "http://example.jp/new.html");
    EXPECT_EQ(ReadBytes(UserFolder() + "Temp/Kelvasupport.dat"),
              "[ActionParameter]\nAction=VersionUp\nDownloadDir=http://dl.example.jp/v/"
              "\nSize=1234\nMD5=0123abcd\n");
    EXPECT_EQ(m_toolStarts, 1);
    EXPECT_NE(ErrorLogs().find("[I]_[DOMN_20000002]"), std::string::npos);
    EXPECT_NE(ErrorLogs().find(
                  "[I]_[DOMN_20000001]ファイル(up.example.jp/kelva/version.sigs)を取得します。"),
              std::string::npos);
}

// Uses the real HttpGet against a local server, so the fixture with its replaced services is not
// needed. A body of 12000 bytes is cut to the first 10240 and still counts as status 200.
TEST(UpdateServerHttpTest, TheVersionFileIsFetchedAndReadUpToItsLimit) {
    kelva::testing::LoopbackServer server;
    const std::string big(12000, 'x');
    server.On("/kelva/version.sigs",
              kelva::testing::LoopbackServer::Page(big, "application/octet-stream"));
    const std::string host = server.Url("").substr(7);
    VersionAnswer answer = CUpdateServer::HttpGet(host, "/kelva/version.sigs");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, big.substr(0, 10240));
    EXPECT_EQ(CUpdateServer::HttpGet(host, "/elsewhere").status, 404);
}

}  // namespace
}  // namespace kelva::foundation
