// The dictionary update against a server the test runs on 127.0.0.1, with
// keys and certificates made for the test: the user's three dictionary
// files replaced by signed downloads, all or none.
#include <gtest/gtest.h>

#include "foundation/tests/test_pki.h"
#include "platform/fault_injection.h"
#include "platform/named_mutex.h"
#include "support_fixture.h"
#include "testing/loopback_http.h"

namespace kelva::support::testing {
namespace {

using kelva::testing::LoopbackServer;
namespace pki = foundation::testpki;

// Both arrays share one index, which is also the order in which the tool asks for the files: a
// refusal at index 1 comes after two requests.
const char* const kNames[3] = {"CvUserQelDic.idx", "CvUserQelDic.dic", "Kelvausr.lad"};
const char* const kTargets[3] = {"QelFile/CvUserQelDic.idx", "QelFile/CvUserQelDic.dic",
                                 "VoFile/Kelvausr.lad"};

std::string Bytes(const std::vector<unsigned char>& v) {
    return std::string(v.begin(), v.end());
}

// The constructor prepares an update that would succeed: trusted certificate, old files in place,
// signed new ones on the server and the parameters written. Each test then changes what it is
// about, so a failure has one cause.
class DictionaryUpdateTest : public SupportTest {
  protected:
    DictionaryUpdateTest() {
        platform::ReplaceFileOrThrow(m_folders.trustCertificate, pki::Pem(m_anchor.cert.get()));
        platform::MakeFolder(m_folders.userData + "QelFile");
        platform::MakeFolder(m_folders.userData + "VoFile");
        for (int i = 0; i < 3; ++i) {
            platform::ReplaceFileOrThrow(Target(i), std::string("old ") + kNames[i]);
            // Each file gets its own letter and length, so swapped or shortened files show: index
            // 0 is 20000 + 16 = 20016 bytes, index 1 is 27016 and index 2 is 34012.
            m_new[i] = std::string(20000 + 7000 * i, char('a' + i)) + kNames[i];
            Serve(i, Bytes(pki::Sign(m_user, m_new[i])));
        }
        WriteParameters(
            "[ActionParameter]\nAction=UpdateDictionary\nBaseURL=" + m_server.Url("/dic/") + "\n");
    }
    std::string Target(int i) const { return m_folders.userData + kTargets[i]; }
    void Serve(int i, const std::string& body) {
        // This is the size of the signed body, not of the dictionary inside it, because the
        // progress total counts what is downloaded.
        m_served[i] = int64_t(body.size());
        m_server.On(std::string("/dic/") + kNames[i] + ".sigd", LoopbackServer::Page(body));
    }
    std::string Read(const std::string& path) const {
        std::error_code ec;
        // A missing file reads as a marker text, so a comparison fails with a readable message
        // instead of an exception.
        return platform::ReadWholeFile(path, ec).value_or("<missing>");
    }
    // Backups end in .tmp and downloads in .upd; a failed run may leave neither. The message list
    // must hold exactly one entry, so a test with several runs has to clear it before each.
    void ExpectOldFilesAndNoLeftovers() {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Read(Target(i)), std::string("old ") + kNames[i]) << kNames[i];
            EXPECT_FALSE(platform::PathExists(m_folders.temp + kNames[i] + ".upd")) << kNames[i];
            EXPECT_FALSE(platform::PathExists(m_folders.temp + kNames[i] + ".tmp")) << kNames[i];
        }
        EXPECT_TRUE(m_started.empty());
        EXPECT_EQ(m_messages, std::vector<std::string>{kErrorMessage});
    }

    // The trust certificate names the administrator: a signer of its own
    // subject.
    static pki::Name Subject(const std::string& cn) {
        return {{"C", "JP"},          {"ST", "Tokyo"}, {"O", "Kelva Test"},
                {"OU", "Dictionary"}, {"CN", cn},      {"emailAddress", "admin@example.com"}};
    }
    static pki::Party Anchor() {
        pki::Party p{pki::NewKey(), nullptr};
        // No issuer is given and the party's own key signs, which makes this a self-signed root.
        p.cert = pki::MakeCert(Subject("Kelva Root"), p.key.get(), nullptr, p.key.get(), -3600,
                               86400, true);
        return p;
    }
    // The order of these members matters: the signer is made from the anchor, and the
    // constructor's body uses both of them and the server.
    pki::Party m_anchor = Anchor();
    pki::Party m_user = pki::MakeSigner(m_anchor, Subject("Dictionary Maker"));
    LoopbackServer m_server;
    std::string m_new[3];
    int64_t m_served[3] = {};
};

TEST_F(DictionaryUpdateTest, TheThreeFilesAreReplacedAndKelvaStartsAgainOnItsPage) {
    bool lockFree = false;
    // The lock is tried at the moment the tool starts Kelva, to show that it was released before
    // that and not merely at the end of the run. If nothing is started, lockFree stays false and
    // the test fails.
    m_onStart = [&] {
        platform::NamedMutex lock(kSupportMutexName);
        lockFree = platform::Holds(lock.TryLock());
        if (lockFree) lock.Unlock();
    };
    // The first process list shows Kelva and the later ones do not, so a single close request is
    // enough.
    m_runningChecks = 1;
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 0) << Log();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Read(Target(i)), m_new[i]) << kNames[i];
        EXPECT_FALSE(platform::PathExists(m_folders.temp + kNames[i] + ".upd"));
        EXPECT_FALSE(platform::PathExists(m_folders.temp + kNames[i] + ".tmp"));
    }
    EXPECT_EQ(m_closeRequests, 1);
    EXPECT_EQ(m_started,
              std::vector<std::string>{m_folders.mainProgram + "|/navigate|" + m_folders.install});
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(Log(), "");
    // The bar's total is what the size pass was told.
    EXPECT_EQ(m_progress.total, m_served[0] + m_served[1] + m_served[2]);
    EXPECT_EQ(m_progress.completed, m_progress.total);
    // Three files, each asked for twice, make six requests.
    EXPECT_EQ(m_server.Seen().size(), 6u);  // the size pass, then the downloads
}

// Each way of failing leaves the user's old dictionaries as they were,
// removes what was downloaded, and says why.
TEST_F(DictionaryUpdateTest, AnyFailureLeavesTheOldDictionariesAndSaysWhy) {
    pki::Party foreignRoot = pki::MakeAuthority("Someone Else");
    // This signer has the same subject as the accepted one, so the authority is the sole
    // difference.
    pki::Party foreign = pki::MakeSigner(foreignRoot, Subject("Dictionary Maker"));
    // Here the chain leads to the right anchor, but the signer bears the anchor's own subject,
    // which the tool refuses with its own id.
    pki::Party admin = pki::MakeSigner(m_anchor, Subject("Kelva Root"));
    std::string damaged = Bytes(pki::Sign(m_user, m_new[1]));
    // Flipping the lowest bit turns one b of the content into c. The length stays the same, so the
    // size checks pass and the signature has to catch it.
    damaged[damaged.find("bbbbbbbb") + 3] ^= 1;
    const std::string good2 = Bytes(pki::Sign(m_user, m_new[2]));
    struct Row {
        const char* name;
        int file;
        std::string body;
        // Every text listed must occur in the log. An id given without its last digit matches
        // whichever digit follows.
        std::vector<std::string> logged;
        int failWrite = 0;
        bool removeTarget3 = false;
    };
    // clang-format off
    const Row rows[] = {
        {.name = "signed under another authority", .file = 0, .body = Bytes(pki::Sign(foreign, m_new[0])),
         .logged = {"_[SIGN_0000000", "_[KELVAsupport00035]"}},
        {.name = "signed by the administrator", .file = 0, .body = Bytes(pki::Sign(admin, m_new[0])),
         .logged = {"_[SIGN_00000009]", "_[KELVAsupport00035]"}},
        {.name = "damaged signature", .file = 1, .body = damaged, .logged = {"_[SIGN_0000000", "_[KELVAsupport00035]"}},
        {.name = "not signed at all", .file = 2, .body = m_new[2], .logged = {"_[SIGN_0000000", "_[KELVAsupport00035]"}},
        {.name = "download cut short", .file = 2, .body = "", .logged = {"_[KELVAsupport00008]"}},
        {.name = "disk full", .file = 2, .body = good2, .logged = {"_[KELVAsupport00022]"}, .failWrite = 3},
        {.name = "no speech lexicon to back up", .file = 2, .body = good2, .logged = {"_[KELVAsupport00025]"},
         .removeTarget3 = true},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_messages.clear();
        // The header promises the full size but the body ends after 30000 bytes, so the transfer
        // itself fails. The row's empty body is not used, and the name is compared as a string
        // because comparing the pointers would not compare the text.
        if (r.name == std::string("download cut short")) {
            m_server.On("/dic/Kelvausr.lad.sigd",
                        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good2.size()) +
                            "\r\nConnection: close\r\n\r\n" + good2.substr(0, 30000));
        } else {
            Serve(r.file, r.body);
        }
        // With the third file gone, the failure comes after the first two were moved aside, which
        // makes the tool undo real moves.
        if (r.removeTarget3) platform::DeleteFile(Target(2));
        WriteParameters(
            "[ActionParameter]\nAction=UpdateDictionary\nBaseURL=" + m_server.Url("/dic/") + "\n");
        // Set after the parameters are written and reset right after the run, so the count begins
        // with the tool's own writes and the test's later ones succeed.
        platform::FailNthFileWrite(r.failWrite);
        CSupportApp app(m_folders, m_ports);
        EXPECT_EQ(app.Run(), 1);
        platform::FailNthFileWrite(0);
        for (const std::string& text : r.logged)
            EXPECT_NE(Log().find(text), std::string::npos) << text << "\n" << Log();
        if (r.removeTarget3) {
            // The two files already moved aside are back, byte for byte.
            platform::ReplaceFileOrThrow(Target(2), "old Kelvausr.lad");
        }
        ExpectOldFilesAndNoLeftovers();
        // Each row spoils one page, so all three are served properly again before the next.
        Serve(0, Bytes(pki::Sign(m_user, m_new[0])));
        Serve(1, Bytes(pki::Sign(m_user, m_new[1])));
        Serve(2, good2);
    }
}

TEST_F(DictionaryUpdateTest, AFileAboveThreeMegabytesIsRefusedBeforeAnyDownload) {
    // Three megabytes are 3 * 1024 * 1024 = 3145728 bytes, so this is one byte too many. The body
    // can be empty because the size is taken from the header.
    m_server.On("/dic/CvUserQelDic.dic.sigd",
                "HTTP/1.1 200 OK\r\nContent-Length: 3145729\r\nConnection: close\r\n\r\n");
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 1);
    EXPECT_NE(Log().find("_[KELVAsupport00018]ファイル=" +
                         m_server.Url("/dic/CvUserQelDic.dic.sigd") + ",サイズ=3145729\n"),
              std::string::npos)
        << Log();
    // The first file's size was accepted and the second's refused; the third was not asked for.
    EXPECT_EQ(m_server.Seen().size(), 2u);  // the size pass stopped there
    ExpectOldFilesAndNoLeftovers();
}

// A backup left by an earlier run may hold the user's own dictionary: it
// is never replaced, and put back where the file itself is missing.
TEST_F(DictionaryUpdateTest, ABackupLeftByAnEarlierRunIsNeverLost) {
    platform::ReplaceFileOrThrow(m_folders.temp + "CvUserQelDic.dic.tmp", "the user's own words");
    CSupportApp app(m_folders, m_ports);
    // The second file cannot be moved aside while its backup name is taken, so the run fails and
    // the first file, already moved, returns to its place.
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(Read(m_folders.temp + "CvUserQelDic.dic.tmp"), "the user's own words");
    EXPECT_EQ(Read(Target(1)), "old CvUserQelDic.dic");
    EXPECT_EQ(Read(Target(0)), "old CvUserQelDic.idx");
    EXPECT_TRUE(Logged(25));

    // Now the backup is the sole copy. The same update succeeds this time and ends with the new
    // file in place and the backup gone.
    platform::DeleteFile(Target(1));
    WriteParameters("[ActionParameter]\nAction=UpdateDictionary\nBaseURL=" + m_server.Url("/dic/") +
                    "\n");
    CSupportApp again(m_folders, m_ports);
    EXPECT_EQ(again.Run(), 0) << Log();
    EXPECT_EQ(Read(Target(1)), m_new[1]);
    EXPECT_FALSE(platform::PathExists(m_folders.temp + "CvUserQelDic.dic.tmp"));
}

}  // namespace
}  // namespace kelva::support::testing
