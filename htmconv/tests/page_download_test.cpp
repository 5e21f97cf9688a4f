// Pages from a server on 127.0.0.1 that the test runs on a thread: what
// the library asks for and sends, redirects and their bound, the statuses
// and content types that fail, compressed bodies, POST, counter images, a
// server that stalls, and no download file left by a failure.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion_session.h"
#include "engine_folder.h"
#include "page_download.h"
#include "platform/file_io.h"
#include "qelhtm.h"
#include "testing/loopback_http.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

using kelva::testing::LoopbackServer;
using kelva::testing::SeenRequest;

// Packs text the way a server sends it under Content-Encoding: gzip. The output starts 256 bytes
// larger than the input, so one deflate call with Z_FINISH can take everything, and total_out then
// tells how much of the buffer to keep.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // Window bits 15 are zlib's largest window; the added 16 asks for a gzip header and trailer
    // instead of zlib's own wrapper. Without it the body would not match the encoding named in the
    // response header.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(text.size() + 256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// An unreadable file gives "<missing>" and not an exception, so a search for page text in it fails
// as an ordinary expectation.
std::string PageText(const std::string& path) {
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    return text ? *text : std::string("<missing>");
}

// Files of the folder named prefix, five digits, "." and ext.
size_t FilesNamed(const testing::TempFolder& folder, const std::string& prefix, const std::string& ext) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = e.path().filename().string();
        // The 6 stands for the five digits and the dot, which are counted but not looked at. For
        // "qlt" and "tmp" a name must have 3 + 6 + 3 = 12 characters, as in qlt00001.tmp.
        if (name.size() == prefix.size() + 6 + ext.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(prefix.size() + 6, ext.size(), ext) == 0)
            ++n;
    }
    return n;
}

const char kPage[] = "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY><P>abc</P></BODY></HTML>";

class PageDownloadTest : public ::testing::Test {
  protected:
    // A fatal assertion inside a helper returns from that helper alone, so SetUp has to ask
    // HasFatalFailure itself before it starts a session on a half-made folder. The session puts
    // its downloads in temp_ and its results in work_, and the tests count files in both.
    void SetUp() override {
        MakeEngineFolder(engine_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(HtmConvInit(&block_, temp_.Path().c_str(), work_.Path().c_str()), 1)
            << HtmConvGetError(&block_);
    }
    // A test may have ended its session already; a second HtmConvTerm then just returns 0. The
    // library folder and the timeouts are set without naming a session, so they have to be put
    // back here or they would reach the next test.
    void TearDown() override {
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
        SetDownloadTimeouts(0, 0);
    }
    // The options hold bare pointers into source and post, so both must live until HtmConvFile
    // returns. A temporary such as server_.Url(...) in the argument list does, because it lasts to
    // the end of the full expression.
    int Convert(const std::string& source, HtmConvResult& result, std::string_view post = {}) {
        HtmConvOptions o{};
        o.source = source.c_str();
        // With no post data the pointer is null and the length 0, and the page is asked for with
        // GET. Otherwise the length goes along, as a string_view need not end in a zero byte.
        o.postData = post.empty() ? nullptr : post.data();
        o.postDataLength = unsigned(post.size());
        o.grade = 1;
        o.form = 4;
        o.force = 1;
        return HtmConvFile(&block_, &o, &result);
    }

    // Keeps a proxy configured in the environment away from the loopback requests. As the first
    // member it is set before the others are made and undone after they are gone.
    testing::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};
    testing::TempFolder engine_{"htmeng"};
    testing::TempFolder work_{"htmwork"};
    testing::TempFolder temp_{"htmtemp"};
    // Starts zeroed, so TearDown has a block without a session to end when SetUp returns early.
    HtmConvHandle block_{};
    LoopbackServer server_;
};

TEST_F(PageDownloadTest, APageIsDownloadedWithTheRequestHeadersAndConverted) {
    server_.On("/page.html", LoopbackServer::Page(kPage, "text/html; charset=Shift_JIS"));
    HtmConvResult result{};
    ASSERT_EQ(Convert(server_.Url("/page.html"), result), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(result.documentCount, 1u);
    EXPECT_EQ(std::string(result.documents[0]->source), server_.Url("/page.html"));
    const std::string page = PageText(work_.File(result.documents[0]->resultFile));
    EXPECT_NE(page.find("<!-- saved from url="), std::string::npos);
    EXPECT_NE(page.find("abc"), std::string::npos);

    const auto seen = server_.Seen();
    // A single request also shows that the page was not fetched twice, for instance once to look
    // at its type and once to store it.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/page.html");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0 (compatible; Trevix)");
    EXPECT_EQ(seen[0].Header("Referer"), "<none>");  // nothing converted before
    // The library's own headers, in their order.
    std::vector<std::string> own;
    // Picks out the headers under test, so others that a request carries, such as Host, do not
    // matter. Comparing the whole vector then checks order, values and duplicates at once.
    for (const std::string& h : seen[0].headers)
        if (h.rfind("Accept", 0) == 0 || h.rfind("Connection", 0) == 0) own.push_back(h);
    EXPECT_EQ(own, (std::vector<std::string>{"Accept: */*", "Connection: Keep-Alive",
                                              "Accept-Language: ja", "Accept-Encoding: gzip, deflate"}));
    // The download stays in the temporary folder until the next conversion
    // or the end of the session.
    EXPECT_EQ(FilesNamed(temp_, "qlt", "tmp"), 1u);
    HtmConvTerm(&block_);
    EXPECT_EQ(FilesNamed(temp_, "qlt", "tmp"), 0u);
}

// The local page is converted first on purpose. The first request after it still has no Referer,
// which shows that the local path was not sent, and the second request names /a.html.
TEST_F(PageDownloadTest, TheRefererIsTheLastPageFromAServerNeverALocalPath) {
    server_.On("/a.html", LoopbackServer::Page(kPage));
    server_.On("/b.html", LoopbackServer::Page(kPage));
    work_.Write("local.html", kPage);
    HtmConvResult result{};
    ASSERT_EQ(Convert(work_.File("local.html"), result), 1);
    ASSERT_EQ(Convert(server_.Url("/a.html"), result), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(Convert(server_.Url("/b.html"), result), 1) << HtmConvGetError(&block_);
    const auto seen = server_.Seen();
    // Two requests for three conversions: the local page needs none.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("Referer"), "<none>");
    EXPECT_EQ(seen[1].Header("Referer"), server_.Url("/a.html"));
    // The previous conversion's download went when this one began.
    EXPECT_EQ(FilesNamed(temp_, "qlt", "tmp"), 1u);
}

// The chain covers both forms of Location: /r1 answers with a path, to be completed with the
// server's address, and /dir/r2 with a full address that has a fragment.
TEST_F(PageDownloadTest, RedirectsAreFollowedToTheFinalAddressUpToABound) {
    server_.On("/r1", LoopbackServer::Status(302, "Location: /dir/r2\r\n"));
    server_.On("/dir/r2", LoopbackServer::Status(301, "Location: " + server_.Url("/final.htm#part") + "\r\n"));
    server_.On("/final.htm", LoopbackServer::Page(kPage));
    HtmConvResult result{};
    ASSERT_EQ(Convert(server_.Url("/r1"), result), 1) << HtmConvGetError(&block_);
    // The document is known by the address where the chain ended, without the fragment; that comes
    // back separately in partId with its "#".
    EXPECT_EQ(std::string(result.documents[0]->source), server_.Url("/final.htm"));
    EXPECT_EQ(std::string(result.documents[0]->partId), "#part");
    EXPECT_EQ(server_.Seen().size(), 3u);

    server_.On("/loop", LoopbackServer::Status(302, "Location: /loop\r\n"));
    EXPECT_EQ(Convert(server_.Url("/loop"), result), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_IO);
    // The count goes on from the three requests above: one for /loop itself and kMaxRedirects for
    // the redirects followed. The redirect that goes past the bound is reported as HTMCONV_E_IO
    // and not requested.
    EXPECT_EQ(server_.Seen().size(), 3u + 1 + kMaxRedirects);
}

TEST_F(PageDownloadTest, FailuresLeaveNeitherDownloadNorResult) {
    server_.On("/image", LoopbackServer::Page("GIF89a", "image/gif"));
    // The extra header makes a second Content-Type in one response. The first says text/html, but
    // the image type after it is enough to fail the page.
    server_.On("/two-types", LoopbackServer::Page(kPage, "text/html", "Content-Type: image/png\r\n"));
    // With no body to judge, the content type alone has to give the error.
    server_.On("/empty-image", LoopbackServer::Page("", "image/png"));
    server_.On("/auth", LoopbackServer::Status(401, "WWW-Authenticate: Basic realm=\"r\"\r\n"));
    server_.On("/error", LoopbackServer::Status(500));
    server_.On("/no-location", LoopbackServer::Status(302));
    // A redirect to a scheme that is not accepted ends in HTMCONV_E_SOURCE, the same error as
    // naming such an address directly, as the https and ftp rows below do.
    server_.On("/to-https", LoopbackServer::Status(302, "Location: https://127.0.0.1/x.htm\r\n"));
    server_.On("/to-file", LoopbackServer::Status(301, "Location: file:///etc/hosts.htm\r\n"));
    // The same words are served under two names. /data has neither markup nor a telling extension
    // and fails as not HTML; /plain.txt passes at the end of the test.
    server_.On("/data", LoopbackServer::Page("just words, no markup"));
    server_.On("/plain.txt", LoopbackServer::Page("just words, no markup"));
    struct Case {
        std::string url;
        int error;
    };
    const Case cases[] = {
        {server_.Url("/missing.htm"), HTMCONV_E_NOT_HTML},
        {server_.Url("/image"), HTMCONV_E_NOT_HTML},
        {server_.Url("/two-types"), HTMCONV_E_NOT_HTML},
        {server_.Url("/empty-image"), HTMCONV_E_NOT_HTML},
        {server_.Url("/auth"), HTMCONV_E_IO},
        {server_.Url("/error"), HTMCONV_E_IO},
        {server_.Url("/no-location"), HTMCONV_E_IO},
        {server_.Url("/to-https"), HTMCONV_E_SOURCE},
        {server_.Url("/to-file"), HTMCONV_E_SOURCE},
        {server_.Url("/data"), HTMCONV_E_NOT_HTML},
        {"https://127.0.0.1/page.html", HTMCONV_E_SOURCE},
        {"ftp://127.0.0.1/page.html", HTMCONV_E_SOURCE},
        {"http://", HTMCONV_E_IO},
    };
    // The cases share one session, so a failure must also leave it fit for the next conversion.
    // The folders are looked at right after each call, before a later conversion could remove a
    // leftover download.
    for (const Case& c : cases) {
        HtmConvResult result{};
        EXPECT_EQ(Convert(c.url, result), 0) << c.url;
        EXPECT_EQ(HtmConvGetError(&block_), c.error) << c.url;
        EXPECT_EQ(FilesNamed(temp_, "qlt", "tmp"), 0u) << c.url;
        EXPECT_EQ(FilesNamed(work_, "qlr", "htm"), 0u) << c.url;
    }
    // A plain text named as one passes.
    HtmConvResult result{};
    EXPECT_EQ(Convert(server_.Url("/plain.txt"), result), 1) << HtmConvGetError(&block_);
}

TEST_F(PageDownloadTest, AConnectionRefusedIsATransferFailure) {
    std::string url;
    {
        // The inner scope ends this server before the conversion starts, so url names a loopback
        // port on which it no longer listens.
        LoopbackServer gone;
        url = gone.Url("/x.htm");
    }
    HtmConvResult result{};
    EXPECT_EQ(Convert(url, result), 0);
    // A transfer that breaks down gives HTMCONV_E_OTHER, unlike a server that answers with an
    // error status, which gives HTMCONV_E_IO.
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
}

TEST_F(PageDownloadTest, ACompressedBodyIsStoredAsThePageItself) {
    std::string big = "<HTML><BODY>";
    // A paragraph takes 13 bytes and its digits, so the 4000 come to 52,000 + 14,890 = 66,890
    // bytes. Finding both the first and the last in the result shows that the body was unpacked to
    // its end.
    for (int i = 0; i < 4000; ++i) big += "<P>line " + std::to_string(i) + "</P>\n";
    big += "</BODY></HTML>";
    server_.On("/gz.html", LoopbackServer::Page(Gzip(big), "text/html", "Content-Encoding: gzip\r\n"));
    HtmConvResult result{};
    ASSERT_EQ(Convert(server_.Url("/gz.html"), result), 1) << HtmConvGetError(&block_);
    const std::string page = PageText(work_.File(result.documents[0]->resultFile));
    EXPECT_NE(page.find("line 0</P>"), std::string::npos);
    EXPECT_NE(page.find("line 3999</P>"), std::string::npos);
}

// The frameset makes the conversion fetch a second document by itself. That request must be a
// plain GET, or the form data would be sent to an address it was not meant for.
TEST_F(PageDownloadTest, PostDataGoesAsTheBodyOfThePageRequestOnly) {
    server_.On("/form.cgi", LoopbackServer::Page("<HTML><FRAMESET><FRAME SRC=\"f.htm\"></FRAMESET></HTML>"));
    server_.On("/f.htm", LoopbackServer::Page(kPage));
    HtmConvResult result{};
    ASSERT_EQ(Convert(server_.Url("/form.cgi"), result, "name=%8A%BF&x=1"), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(result.documentCount, 2u);
    EXPECT_EQ(std::string(result.documents[1]->source), server_.Url("/f.htm"));
    const auto seen = server_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    // The percent sequences arrive as they were given, neither decoded nor encoded again.
    EXPECT_EQ(seen[0].body, "name=%8A%BF&x=1");
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].target, "/f.htm");
}

TEST_F(PageDownloadTest, CounterImagesAreAskedForOutsideScriptsAndTheirFailuresIgnored) {
    server_.On("/count.html",
               LoopbackServer::Page("<HTML><BODY><IMG SRC=\"cgi-bin/Count.cgi?id=1\"><IMG SRC=\"photo.gif\">"
                                    "<IMG SRC=\"missing-counter.exe\">"
                                    "<SCRIPT><IMG SRC=\"script-count.gif\"></SCRIPT>"
                                    "<IMG SRC=\"http://127.0.0.1:1/count.gif\">abc</BODY></HTML>"));
    // The query string is part of the address the server answers to, so the request has to carry
    // it unchanged.
    server_.On("/cgi-bin/Count.cgi?id=1", LoopbackServer::Page("GIF89a", "image/gif"));
    HtmConvResult result{};
    ASSERT_EQ(Convert(server_.Url("/count.html"), result), 1) << HtmConvGetError(&block_);
    const auto seen = server_.Seen();
    // The page and two images make three. photo.gif is not asked for, nor is the image inside the
    // script. The image at port 1 goes to another port, so it cannot show up here; its failure,
    // like that of the unregistered missing-counter.exe, leaves the conversion successful.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].target, "/cgi-bin/Count.cgi?id=1");
    // Counter requests carry their own User-Agent, different from the one sent for pages, and name
    // the page being converted as Referer.
    EXPECT_EQ(seen[1].Header("User-Agent"), "RODaziz");
    EXPECT_EQ(seen[1].Header("Accept"), "*/*");
    EXPECT_EQ(seen[1].Header("Referer"), server_.Url("/count.html"));
    EXPECT_EQ(seen[2].target, "/missing-counter.exe");
}

TEST_F(PageDownloadTest, TheCheckLooksAPageUpBeforeItsDownloadAndFollowsItsRedirect) {
    // The fixture's session was started without a check dictionary, so it is ended and the block
    // started again with one.
    HtmConvTerm(&block_);
    engine_.Write("check.idx", "");
    const HtmDictSpec lists{"check.idx", nullptr, nullptr, nullptr};
    ASSERT_EQ(HtmConvInitDictSp(&block_, temp_.Path().c_str(), work_.Path().c_str(), &lists), 1);
    server_.On("/old/", LoopbackServer::Status(302, "Location: /new/page.html\r\n"));
    server_.On("/new/page.html", LoopbackServer::Page(kPage));
    const std::string list = temp_.File("prohibited.dat");
    ASSERT_EQ(HtmSetListName(&block_, 2, list.c_str()), 1);
    const std::string listed = server_.Url("/old/");
    // The entry points into listed, which must therefore outlive the call. Only the address before
    // the redirect is listed; a lookup made with the final address alone would find nothing.
    HtmListEntry entry{2, const_cast<char*>(listed.c_str()), 0, nullptr, 0};
    ASSERT_EQ(HtmListAddURL(&block_, &entry), 1);

    HtmCheckSettings check{};
    check.kindCount = 1;
    check.kinds[0] = 1;
    check.resultHandling = 1;
    HtmConvOptions o{};
    o.source = listed.c_str();
    o.force = 1;
    HtmConvResult result{};
    ASSERT_EQ(HtmConvFileEx(&block_, &o, &check, nullptr, &result), 1) << HtmConvGetError(&block_);
    // The call returns 1 and still leaves an error code: a page rejected by the check is a
    // finished conversion with a result, not a failed one.
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_REJECTED);
    EXPECT_EQ(result.check, 1);
    ASSERT_EQ(result.documentCount, 1u);
    // The record went with the page to its new address.
    EXPECT_EQ(std::string(result.documents[0]->source), server_.Url("/new/page.html"));
    EXPECT_EQ(result.documents[0]->check[0], 1);
    EXPECT_EQ(result.documents[0]->check[1], 3);
}

TEST_F(PageDownloadTest, AServerThatStallsTimesOutWithNothingHalfWritten) {
    // Short limits keep the test quick; TearDown takes them back.
    SetDownloadTimeouts(2000, 1000);
    // The header promises 100000 bytes and 16 follow, so the page cannot be complete. Some body
    // has arrived by then, which is what might leave a partial file behind.
    server_.On("/slow.html",
               "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n<HTML><BODY>half",
               true);
    const auto start = std::chrono::steady_clock::now();
    HtmConvResult result{};
    EXPECT_EQ(Convert(server_.Url("/slow.html"), result), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    // The bound is wide because it has to tell a timeout from a hang, not measure the timeout.
    // steady_clock keeps a change of the system time out of it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(FilesNamed(temp_, "qlt", "tmp"), 0u);
    EXPECT_EQ(FilesNamed(work_, "qlr", "htm"), 0u);
}

}  // namespace
}  // namespace kelva::htmconv
