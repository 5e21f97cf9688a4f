// Digests of three real Japanese pages through the staged library and
// summariser on the generated dictionaries, at rates 10, 30 and 50 %, with
// their keywords, against golden files (UTF-8; KELVA_UPDATE_GOLDEN writes
// them). The size bounds hold: a digest never passes its share of the
// page's characters unless it is a single sentence.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

const std::string kStagedFolder = KELVA_DIST;
const std::string kPageFolder = KELVA_TEST_PAGES;

std::string Utf8(const std::string& cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(cp932.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(cp932.data());
    size_t inLeft = cp932.size(), outLeft = out.size();
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Characters of a CP932 text, line ends and markers left out.
int Characters(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n' || b == '\r') continue;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ++i;
        ++n;
    }
    return n;
}

TEST(DigestDataTest, ThreePagesAtThreeRatesMatchTheirGoldenFiles) {
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(kStagedFolder + "/libQelHTM.so")) << library.Error();
    auto init = library.Function<decltype(&HtmDigestInit)>("HtmDigestInit");
    auto term = library.Function<decltype(&HtmDigestTerm)>("HtmDigestTerm");
    auto error = library.Function<decltype(&HtmDigestGetError)>("HtmDigestGetError");
    auto mem = library.Function<decltype(&HtmDigestResultMem)>("HtmDigestResultMem");
    auto release = library.Function<decltype(&HtmDigestResultFree)>("HtmDigestResultFree");
    ASSERT_TRUE(init && term && error && mem && release);
    testing::TempFolder tmp{"digest-data"};
    testing::ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    HtmDigestSession* s = init(0);
    ASSERT_NE(s, nullptr) << error();
    for (const char* page : {"news", "school", "body"}) {
        const std::string source = kPageFolder + "/" + page + ".htm";
        std::error_code ec;
        const int whole = Characters(platform::ReadWholeFile(source, ec).value_or(""));
        for (int rate : {10, 30, 50}) {
            HtmDigestRequest r{source.c_str(), nullptr, rate, 5};
            HtmDigestResult* d = mem(s, &r);
            ASSERT_NE(d, nullptr) << page << " " << error();
            std::string got = "digest:\n" + Utf8(d->digest) + "\nkeywords:\n";
            for (int k = 0; k < d->keywordCount; ++k) got += Utf8(d->keywords[k]) + "\n";
            const std::string digest = d->digest;
            EXPECT_LE(d->keywordCount, 5);
            release(d);
            const std::string name = std::string(page) + "-" + std::to_string(rate) + ".txt";
            const std::string path = kPageFolder + "/golden/digest-" + name;
            if (std::getenv("KELVA_UPDATE_GOLDEN")) {
                ASSERT_TRUE(platform::ReplaceFile(path, got, ec)) << path;
            } else {
                EXPECT_EQ(got, platform::ReadWholeFile(path, ec).value_or("(no golden file)"))
                    << name;
            }
            // The digest stays within its share of the page's text (whose
            // markup counts too, so the text's share is smaller still),
            // or is a single piece.
            EXPECT_TRUE(Characters(digest) <= rate * whole / 100 ||
                        digest.find("\n\n") == std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(term(s), 1);
}

}  // namespace
}  // namespace kelva::htmconv
