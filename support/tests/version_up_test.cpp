// The version-up against a server the test runs on 127.0.0.1: the
// installer downloaded, checked, renamed and started, and every way it
// can go wrong leaving nothing half-installed behind.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "platform/cp932.h"
#include "platform/named_mutex.h"
#include "support_fixture.h"
#include "testing/loopback_http.h"

namespace kelva::support::testing {
namespace {

using kelva::testing::LoopbackServer;

// Returns the MD5 digest of data as lower-case hex. Each byte gives two digits, so 0x0a becomes
// "0a" and the result has 32 characters.
std::string Md5Hex(const std::string& data) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), value, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        // Two digits and the terminating zero that snprintf writes.
        char two[3];
        std::snprintf(two, sizeof two, "%02x", value[i]);
        hex += two;
    }
    return hex;
}

// An installer of a few blocks: a script that notes where it ran.
std::string Installer() {
    // The closing '#' turns the random letters that follow into a shell comment, so the padded
    // file still runs as a script. pwd writes the working folder into a file there, which lets a
    // test see where the installer was started.
    std::string text = "#!/bin/sh\npwd > installer-ran\nexit 0\n#";
    // The letters come from the test seed, so a failing run can be repeated with the same bytes.
    std::mt19937 random(kelva::testing::TestSeed());
    while (text.size() < 3 * CHttpDownload::kBlockSize + 123) text += char('a' + random() % 26);
    // With 10,240-byte blocks the padding stops at 30,843 bytes and this newline makes 30,844:
    // three full blocks and a last one of 124 bytes. The short last block is what makes the
    // download end off a block boundary.
    return text + "\n";
}

// The cast matters because toupper is undefined for a negative char.
std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Adds the loopback server and one installer to the support fixture. The body served, the Size and
// the MD5 of a request are all derived from that one string, so they agree unless a test changes
// one on purpose.
class VersionUpTest : public SupportTest {
  protected:
    // Writes the parameter file for a version-up. An empty dir stands for the server's own /v2/
    // folder, the one the tests register the installer under.
    void Request(int64_t size, const std::string& md5, const std::string& dir = "") {
        WriteParameters("[ActionParameter]\nAction=VersionUp\nDownloadDir=" +
                        (dir.empty() ? m_server.Url("/v2/") : dir) +
                        "\nSize=" + std::to_string(size) + "\nMD5=" + md5 + "\n");
    }
    // Also demands that no start was even attempted, so it does not suit a test in which the start
    // itself fails.
    void ExpectNothingLeft() {
        EXPECT_FALSE(platform::PathExists(Temp("Kelvaupdate.tmp")));
        EXPECT_FALSE(platform::PathExists(Temp("Kelvaupdate.exe")));
        EXPECT_FALSE(platform::PathExists(m_folders.parameterFile));
        EXPECT_TRUE(m_started.empty());
    }
    LoopbackServer m_server;
    const std::string m_installer = Installer();
};

TEST_F(VersionUpTest, TheInstallerIsDownloadedCheckedRenamedAndStartedAfterTheLockIsReleased) {
    m_server.On("/v2/Kelvaupdate.exe",
                LoopbackServer::Page(m_installer, "application/octet-stream"));
    // The announced digest in capitals matches the computed one; a left-over
    // installer of an earlier run is replaced.
    Request(int64_t(m_installer.size()), Upper(Md5Hex(m_installer)));
    platform::ReplaceFileOrThrow(Temp("Kelvaupdate.exe"), "old installer");
    // Two process lists still show the main program, so it is asked once to close and found gone
    // at the second check.
    m_runningChecks = 2;
    bool lockFree = false;
    // Runs at the moment the installer is started, while Run is still under way. The outcome is
    // kept in lockFree and checked after Run, and a lock that was obtained is given back at once.
    m_onStart = [&] {
        platform::NamedMutex lock(kSupportMutexName);
        lockFree = platform::Holds(lock.TryLock());
        if (lockFree) lock.Unlock();
    };
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 0) << Log();
    EXPECT_EQ(m_closeRequests, 1);
    // An entry reads program|arguments|working folder, so the empty middle part means the
    // installer gets no arguments.
    EXPECT_EQ(m_started, std::vector<std::string>{Temp("Kelvaupdate.exe") + "||" + m_folders.temp});
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(platform::ReadWholeFileOrThrow(Temp("Kelvaupdate.exe")), m_installer);
    struct stat st {};
    ASSERT_EQ(::stat(Temp("Kelvaupdate.exe").c_str(), &st), 0);
    // The mask drops the file type bits. The owner needs the execute bit for the start, and nobody
    // else has access.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(platform::PathExists(Temp("Kelvaupdate.tmp")));
    EXPECT_FALSE(platform::PathExists(m_folders.parameterFile));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(m_messages.empty());
    // The whole sequence is compared, so the order counts: the box is stopped before the line
    // about preparing the start is set.
    EXPECT_EQ(
        m_progress.calls,
        (std::vector<std::string>{
            "SetAnimation:144", "SetTitle:Kelva 自動バージョンアップ",
            "SetLine:Kelva をバージョンアップするための準備を行っています。", "Start",
            "SetLine:Kelva バージョンアップ用インストーラをダウンロードしています。", "Stop",
            "SetLine:Kelva バージョンアップ用インストーラを起動するための準備をしています。"}));
    EXPECT_EQ(m_progress.total, int64_t(m_installer.size()));
    EXPECT_EQ(m_progress.completed, int64_t(m_installer.size()));
    // 30,844 bytes make three advances for full blocks and one for the remaining 124 bytes.
    EXPECT_EQ(m_progress.advances, 4);  // blocks of 10,240 bytes
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(m_server.Seen().size(), 1u);
    EXPECT_EQ(m_server.Seen()[0].Header("User-Agent"), platform::ToUtf8("Kelvaサポートツール"));
}

// Each way of failing: its log codes, the message, and no installer left.
TEST_F(VersionUpTest, AFailedDownloadLeavesNothingBehindAndSaysWhy) {
    const std::string body = m_installer;
    const std::string md5 = Md5Hex(body);
    const std::string size = std::to_string(body.size());
    // Leaves out Content-Length, so each row using it decides whether a length is announced.
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    // One way to fail. The defaults describe an undisturbed run, so a row names just what differs
    // from it.
    struct Row {
        const char* name;
        std::string answer;
        std::vector<int> codes;
        bool stall = false;
        std::string md5 = "";  // empty: the body's own
        // Negative means that the user never cancels.
        int cancelAfter = -1;
        const char* failCall = "";
        const char* dir = "";
        const char* message = kErrorMessage;
    };
    // Announces the full size but carries 15,000 bytes: one full block and 4,760 bytes of the
    // second. Used plainly, the connection closes early; with stall it stays open and silent.
    const std::string cut = head + "Content-Length: " + size + "\r\n\r\n" + body.substr(0, 15000);
    // clang-format off
    const Row rows[] = {
        {.name = "Content-Length other than Size", .answer = LoopbackServer::Page(body + "x"), .codes = {19}},
        {.name = "no Content-Length", .answer = head + "\r\n" + body, .codes = {10, 19}},
        {.name = "status 404", .answer = LoopbackServer::Status(404), .codes = {8}},
        {.name = "redirect, not followed",
         .answer = LoopbackServer::Status(302, "Location: /v2/Kelvaupdate.exe\r\n"), .codes = {8}},
        {.name = "body cut short", .answer = cut, .codes = {8}},
        {.name = "server stalls", .answer = cut, .codes = {8}, .stall = true},
        {.name = "digest differs", .answer = LoopbackServer::Page(body), .codes = {17},
         .md5 = "0123456789abcdef0123456789abcdef"},
        {.name = "cancel after the first block", .answer = LoopbackServer::Page(body), .codes = {1},
         .cancelAfter = 1, .message = kCancelMessage},
        {.name = "the bar cannot move", .answer = LoopbackServer::Page(body), .codes = {31},
         .failCall = "SetProgress"},
        {.name = "the box cannot start", .answer = LoopbackServer::Page(body), .codes = {31}, .failCall = "Start"},
        {.name = "not an http address", .answer = LoopbackServer::Page(body), .codes = {7}, .dir = "file:///etc/"},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_messages.clear();
        // The rows share one fixture, so messages and progress are reset before each run.
        m_progress = ProgressRecord{};
        m_progress.cancelAfterAdvances = r.cancelAfter;
        m_progress.failCall = r.failCall;
        m_server.On("/v2/Kelvaupdate.exe", r.answer, r.stall);
        // Written anew for each row, since the run before has deleted the parameter file.
        Request(int64_t(body.size()), r.md5.empty() ? md5 : r.md5, r.dir);
        CSupportApp app(m_folders, m_ports);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(app.Run(), 1);
        // Matters most for the stalled row: the server holds that connection until the client
        // goes, so the tool itself has to give up.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        // Each listed code must be in the log; further codes would not fail the row.
        for (int code : r.codes) EXPECT_TRUE(Logged(code)) << code << "\n" << Log();
        EXPECT_EQ(m_messages, std::vector<std::string>{r.message});
        ExpectNothingLeft();
        if (r.cancelAfter >= 0) {
            EXPECT_NE(Log().find("_[KELVAsupport00001]キャンセルされました\n"), std::string::npos);
        }
    }
}

TEST_F(VersionUpTest, AMainProgramThatStaysRunningStopsTheVersionUpBeforeAnyDownload) {
    m_server.On("/v2/Kelvaupdate.exe", LoopbackServer::Page(m_installer));
    Request(int64_t(m_installer.size()), Md5Hex(m_installer));
    // A partial download from an earlier run must go too, although this run never gets as far as
    // downloading.
    platform::ReplaceFileOrThrow(Temp("Kelvaupdate.tmp"), "left over");
    // Far more than the fifteen checks the tool makes, so the wait runs out.
    m_runningChecks = 100;
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 1);
    EXPECT_TRUE(m_server.Seen().empty());
    EXPECT_EQ(m_messages, std::vector<std::string>{kErrorMessage});
    ExpectNothingLeft();
}

TEST_F(VersionUpTest, AnInstallerThatCannotBeStartedIsDeleted) {
    m_server.On("/v2/Kelvaupdate.exe", LoopbackServer::Page(m_installer));
    Request(int64_t(m_installer.size()), Md5Hex(m_installer));
    // Download, check and rename succeed here, so the failure comes with the finished installer
    // already in place.
    m_startFails = true;
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 1);
    EXPECT_TRUE(Logged(39));
    EXPECT_TRUE(Logged(29));
    // Checked directly instead of through ExpectNothingLeft, because the fixture records a start
    // that fails as well.
    EXPECT_FALSE(platform::PathExists(Temp("Kelvaupdate.exe")));
    EXPECT_EQ(m_messages, std::vector<std::string>{kErrorMessage});
}

// The program from the program folder, end to end: the installer it
// starts is a script that leaves a note in its working folder.
class KelvasupportVersionUpProcessTest : public ::testing::Test {};

TEST_F(KelvasupportVersionUpProcessTest, TheProgramDownloadsChecksAndStartsTheInstaller) {
    ToolProgram tool;
    const std::string temp = tool.UserFolder() + "Temp/";
    LoopbackServer server;
    const std::string installer = Installer();
    server.On("/v2/Kelvaupdate.exe", LoopbackServer::Page(installer));
    platform::ReplaceFileOrThrow(
        temp + "Kelvasupport.dat",
        "[ActionParameter]\nAction=VersionUp\nDownloadDir=" + server.Url("/v2/") +
            "\nSize=" + std::to_string(installer.size()) + "\nMD5=" + Md5Hex(installer) + "\n");
    std::string err;
    EXPECT_EQ(tool.Run(&err), 0) << err;
    // The installer runs on after the tool has ended.
    for (int i = 0; i < 100 && !platform::PathExists(temp + "installer-ran"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::error_code ec;
    EXPECT_EQ(platform::ReadWholeFile(temp + "installer-ran", ec).value_or("<none>"),
              temp.substr(0, temp.size() - 1) + "\n");
    EXPECT_EQ(platform::ReadWholeFile(temp + "Kelvaupdate.exe", ec).value_or(""), installer);
    EXPECT_FALSE(platform::PathExists(temp + "Kelvasupport.dat"));
    // Progress was shown as text.
    EXPECT_NE(err.find(platform::ToUtf8(
                  "Kelva バージョンアップ用インストーラをダウンロードしています。")),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("100%"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelva::support::testing
