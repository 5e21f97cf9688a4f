// The page digest over the summariser bound by name: the argument checks,
// a missing library (304) or function (305), the frame headers in both
// files, keyword counts, the digest in memory and its release.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_folder.h"
#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

// Calls the digest exports directly, with a summariser library that each test places in the engine
// folder. The fixture copies the pages into a folder of their own, so the result files land beside
// the copies, and points TMPDIR at a third folder where leftovers of the conversion can be looked
// for. Errors are read through HtmDigestGetError right after the call that failed, since it takes
// no session and a later call may change it.
const std::string kPagesFolder = KELVA_TEST_PAGES_FOLDER;

class PageDigestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeEngineFolder(engine_);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fake_.Open(engine_.File("libQelAnlz.so"))) << fake_.Error();
        fake_.Function<void (*)()>("fake_reset")();
        for (const char* page : {"frames.htm", "menu.htm", "body.htm", "news.htm"}) {
            std::error_code ec;
            site_.Write(page, platform::ReadWholeFile(kPagesFolder + "/" + page, ec).value_or(""));
        }
    }
    void TearDown() override { OverrideLibraryFolder(""); }
    // Has to run before HtmDigestInit. The fixture leaves the summariser out, which is what the
    // test of the missing library depends on.
    void Summariser(const char* path) {
        std::error_code ec;
        engine_.Write("libPLXDGST1.so", platform::ReadWholeFile(path, ec).value_or(""));
    }
    std::string Read(const std::string& path) {
        std::error_code ec;
        return platform::ReadWholeFile(path, ec).value_or("(none)");
    }

    testing::TempFolder engine_{"htmdig"};
    testing::TempFolder site_{"htmdigsite"};
    // Declared before tmpdir_, whose initialiser asks it for its path.
    testing::TempFolder tmp_{"htmdigtmp"};
    testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.Path().c_str()};
    platform::SharedLibrary fake_;
};

// The argument is checked first: 2 gives error 4 although the library is missing as well. The
// change from 304 to 305 after the file has been written shows that a failed start is not
// remembered and the next call looks again.
TEST_F(PageDigestTest, ASummariserMissingOrIncompleteStartsNoSession) {
    EXPECT_EQ(HtmDigestInit(2), nullptr);
    EXPECT_EQ(HtmDigestGetError(), 4);
    EXPECT_EQ(HtmDigestInit(0), nullptr);
    EXPECT_EQ(HtmDigestGetError(), 304);
    Summariser(KELVA_SUMMARISER_INCOMPLETE);
    EXPECT_EQ(HtmDigestInit(1), nullptr);
    EXPECT_EQ(HtmDigestGetError(), 305);
    EXPECT_EQ(HtmDigestTerm(nullptr), 0);
    EXPECT_EQ(HtmDigestGetError(), 4);
}

TEST_F(PageDigestTest, FramesGetHeadersInBothFilesAndTheTextFilesGo) {
    Summariser(KELVA_SUMMARISER);
    HtmDigestSession* s = HtmDigestInit(0);
    ASSERT_NE(s, nullptr) << HtmDigestGetError();
    const std::string page = site_.File("frames.htm");
    const std::string keywords = site_.File("keywords.txt"), digest = site_.File("digest.txt");

    // Each entry breaks one limit and keeps the rest valid. Rates 9 and 100 and counts 11 and -1
    // are refused, while counts 0 and 10 are accepted below, so those two are the ends of the
    // range.
    const struct {
        int rate, count;
        const char* keywordFile;
    } bad[] = {{9, 5, "k"}, {100, 5, "k"}, {30, 11, "k"}, {30, -1, "k"}, {30, 5, nullptr}};
    for (const auto& b : bad) {
        HtmDigestRequest r{page.c_str(), nullptr, b.rate, b.count};
        EXPECT_EQ(HtmDigestResultFile(s, &r, b.keywordFile, digest.c_str()), 0) << b.rate;
        EXPECT_EQ(HtmDigestGetError(), 4);
        if (!b.keywordFile) continue;  // the memory result takes no files
        EXPECT_EQ(HtmDigestResultMem(s, &r), nullptr);
        EXPECT_EQ(HtmDigestGetError(), 4);
    }
    EXPECT_FALSE(platform::PathExists(digest)) << "nothing converted";

    // A count of 0 is a valid request: the keyword file is still written, with the frame headers
    // and nothing under them.
    HtmDigestRequest r{page.c_str(), nullptr, 50, 0};
    ASSERT_EQ(HtmDigestResultFile(s, &r, keywords.c_str(), digest.c_str()), 1);
    const std::string d = Read(digest);
    EXPECT_EQ(d.rfind("<Main Frame>\n", 0), 0u) << d;
    EXPECT_NE(d.find("<Frame1>\n"), std::string::npos) << d;
    EXPECT_NE(d.find("<Frame2>\n"), std::string::npos) << d;
    EXPECT_EQ(Read(keywords), "<Main Frame>\n<Frame1>\n<Frame2>\n") << "no keyword asked for";
    r.keywordCount = 10;
    ASSERT_EQ(HtmDigestResultFile(s, &r, keywords.c_str(), digest.c_str()), 1);
    EXPECT_GT(Read(keywords).size(), std::string("<Main Frame>\n<Frame1>\n<Frame2>\n").size());

    // The result belongs to the caller until HtmDigestResultFree, so its text has to be read
    // before that call. In memory the frames are set apart by a dashed line with CR LF ends.
    HtmDigestResult* m = HtmDigestResultMem(s, &r);
    ASSERT_NE(m, nullptr) << HtmDigestGetError();
    EXPECT_NE(std::string(m->digest).find("\r\n----------\r\n"), std::string::npos);
    EXPECT_GT(m->keywordCount, 0);
    EXPECT_EQ(HtmDigestResultFree(m), 1);
    EXPECT_EQ(HtmDigestResultFree(nullptr), 0);
    EXPECT_EQ(HtmDigestGetError(), 4);

    // The text files of the conversion are gone.
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.Path()))
        EXPECT_NE(entry.path().extension(), ".txt") << entry.path();
    // A page that does not exist fails the request but not the session, which must still end
    // normally.
    const std::string none = site_.File("none.htm");
    HtmDigestRequest missing{none.c_str(), nullptr, 30, 3};
    EXPECT_EQ(HtmDigestResultFile(s, &missing, keywords.c_str(), digest.c_str()), 0);
    EXPECT_NE(HtmDigestGetError(), 0);
    EXPECT_EQ(HtmDigestTerm(s), 1);
}

}  // namespace
}  // namespace kelva::htmconv
