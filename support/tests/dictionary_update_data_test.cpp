// The dictionary update on the generated dictionaries: a user dictionary
// made by the conversion library, signed and served, replaces the user's
// own, and the next conversion reads its word.
#include <gtest/gtest.h>

#include "foundation/tests/test_pki.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "support_fixture.h"
#include "testing/loopback_http.h"

namespace kelva::support::testing {
namespace {

namespace pki = foundation::testpki;

// Calls the built conversion library through function pointers, both to make dictionaries and to
// convert text with them, so the tool's result is judged by a real reader and not by comparing
// bytes.
class DictionaryUpdateDataTest : public SupportTest {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the pointers below are not
        // called when the library or one of its functions is absent.
        ASSERT_TRUE(m_library.Open(KELVA_TEST_DIST_DIR "/libQelHTM.so"))
            << m_library.Error();
        // Taking the types from the declarations in qelhtm.h makes a changed signature fail to
        // compile here.
        m_init = m_library.Function<decltype(&HtmConvInitDictSp)>("HtmConvInitDictSp");
        m_term = m_library.Function<decltype(&HtmConvTerm)>("HtmConvTerm");
        m_memory = m_library.Function<decltype(&HtmConvMemory)>("HtmConvMemory");
        m_fromFile = m_library.Function<decltype(&HtmDicFromFile)>("HtmDicFromFile");
        ASSERT_TRUE(m_init && m_term && m_memory && m_fromFile);
    }
    // A user dictionary holding the words of the list, made in folder.
    void MakeDictionary(const std::string& folder, const std::string& words) {
        platform::MakeFolder(folder);
        m_root.Write("words.txt", "#***-------単語一覧-------------------------***\r\n" + words);
        // Just the .idx path is passed, but the test later serves CvUserQelDic.dic from the same
        // folder, so it counts on this call making both. A failed ASSERT leaves this helper, not
        // the test that called it.
        ASSERT_EQ(
            m_fromFile(m_root.File("words.txt").c_str(), (folder + "/CvUserQelDic.idx").c_str()),
            1);
    }
    // The text in hiragana only, through a session on the user's dictionary.
    std::string Hiragana(const std::string& text) {
        const std::string user = m_folders.userData + "QelFile/CvUserQelDic.idx";
        // The spec holds a bare pointer into user, so that string has to outlive the session.
        const HtmDictSpec lists{nullptr, nullptr, nullptr, user.c_str()};
        HtmConvHandle block{};
        const std::string work = m_root.File("work");
        platform::MakeFolder(work);
        if (m_init(&block, work.c_str(), work.c_str(), &lists) != 1) return "no session";
        const std::string page = "<html><body><p>" + text + "</p></body></html>";
        HtmMemInput in{page.data(), unsigned(page.size()), 0, HTMCONV_FORM_HIRAGANA, 3, 0};
        HtmMemOutput out{};
        // The text is copied out of the library's buffer before the session is ended, so the
        // result does not depend on memory the session may own.
        std::string result = m_memory(&block, &in, nullptr, nullptr, &out) == 1
                                 ? std::string(out.buffer, out.length)
                                 : std::string("failed");
        m_term(&block);
        return result;
    }

    kelva::testing::PrivateRuntimeFolder m_runtime;
    // The pointers below lead into this library's code, so it is kept as a member and lives as
    // long as they do.
    platform::SharedLibrary m_library;
    decltype(&HtmConvInitDictSp) m_init = nullptr;
    decltype(&HtmConvTerm) m_term = nullptr;
    decltype(&HtmConvMemory) m_memory = nullptr;
    decltype(&HtmDicFromFile) m_fromFile = nullptr;
};

TEST_F(DictionaryUpdateDataTest, TheNextConversionReadsTheUpdatedWord) {
    MakeDictionary(m_folders.userData + "QelFile", " ,鮭田,しゃけた,姓,0, , ,\r\n");
    platform::MakeFolder(m_folders.userData + "VoFile");
    // The update moves all three old files aside, so the lexicon has to exist as well; with
    // neither it nor a backup the run ends with code 25.
    platform::ReplaceFileOrThrow(m_folders.userData + "VoFile/Kelvausr.lad",
                                 "[LinguisticDictionary]\r\n");
    ASSERT_EQ(Hiragana("鮭猫が寝る。").find("しゃけにゃん"), std::string::npos);

    // The publisher's new dictionary, signed by a user of the trust certificate.
    const std::string made = m_root.File("made");
    // The files are replaced whole, not merged, so the new list repeats 鮭田 next to the added 鮭猫.
    MakeDictionary(made, " ,鮭田,しゃけた,姓,0, , ,\r\n ,鮭猫,しゃけにゃん,一般名詞,0, , ,\r\n");
    pki::Party anchor = pki::MakeAuthority("Kelva Test Root");
    pki::Party publisher =
        pki::MakeSigner(anchor, {{"C", "JP"}, {"O", "Dictionary Maker"}, {"CN", "words"}});
    platform::ReplaceFileOrThrow(m_folders.trustCertificate, pki::Pem(anchor.cert.get()));
    kelva::testing::LoopbackServer server;
    const std::pair<const char*, std::string> files[] = {
        {"CvUserQelDic.idx.sigd", made + "/CvUserQelDic.idx"},
        {"CvUserQelDic.dic.sigd", made + "/CvUserQelDic.dic"},
        {"Kelvausr.lad.sigd", m_folders.userData + "VoFile/Kelvausr.lad"}};
    // The bodies are read and signed before the tool runs. The lexicon served is the user's
    // present one, so its content stays the same and the dictionary pair alone changes.
    for (const auto& [name, path] : files) {
        auto signedBytes = pki::Sign(publisher, platform::ReadWholeFileOrThrow(path));
        server.On(std::string("/dic/") + name, kelva::testing::LoopbackServer::Page(std::string(
                                                   signedBytes.begin(), signedBytes.end())));
    }
    WriteParameters("[ActionParameter]\nAction=UpdateDictionary\nBaseURL=" + server.Url("/dic/") +
                    "\n");
    CSupportApp app(m_folders, m_ports);
    ASSERT_EQ(app.Run(), 0) << Log();

    // A new session opens the dictionary again. One sentence checks both words: 鮭猫 has to come
    // from the download, and 鮭田 must still be read as before.
    const std::string page = Hiragana("鮭猫が寝る。鮭田さん。");
    EXPECT_NE(page.find("しゃけにゃんがねる。しゃけたさん。"), std::string::npos) << page;
}

}  // namespace
}  // namespace kelva::support::testing
