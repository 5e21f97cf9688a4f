// The after-load steps on a page of documents held in memory: readings for
// the page and its frames on the generated dictionaries, the program's
// style sheet, and signed page manifests checked against a throw-away
// signing authority.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/signed_message.h"
#include "foundation/tests/test_pki.h"
#include "shell/after_load.h"
#include "shell/corvane_app.h"
#include "shell/hiragana_client.h"
#include "hiragana_fixture.h"

namespace kelva::shell {
namespace {

namespace testpki = foundation::testpki;

using testing::U8;

// The defaults describe a document that can be reached, has a BODY and holds no frames, so a test
// sets only what differs. The fields are read and changed by MemoryPage and compared directly by
// the tests.
struct MemoryDoc {
    DocInfo info{"complete", "", "http://example.jp/", "BODY"};
    std::string body;
    int frames = 0;
    // False makes Find answer as if the document were absent, while the entry stays in the map so
    // that a test can still check its text was left alone.
    bool reachable = true;
    // Without a value until SetProgramStyleSheet reaches the document, which tells "no sheet was
    // set" from "an empty sheet was set".
    std::optional<std::string> css;
    std::map<std::string, std::pair<std::string, std::string>> byId;  // id: tag, inner HTML
};

// Documents are keyed by the text of their path: "" is the top document, "0" its first frame,
// "0.0" the first frame of that one. Bodies, titles, style sheets and elements by id work on the
// map; the element list, focus and scroll calls answer with nothing or false, as no test here
// needs them.
class MemoryPage : public IPageInterface {
  public:
    std::map<std::string, MemoryDoc> docs;
    // SetBodyHtml adds a path here after a successful write and not after a refusal, so the list
    // shows both which bodies were replaced and in what order.
    std::vector<std::string> written;  // bodies written, in order

    // Looks up without operator[], so asking for an unknown path does not create a document. The
    // pointer leads into the map and stays good while the entry is not erased.
    MemoryDoc* Find(const DocPath& p) {
        auto it = docs.find(DocPathText(p));
        return it != docs.end() && it->second.reachable ? &it->second : nullptr;
    }
    std::optional<DocInfo> GetDocument(const DocPath& p) override {
        MemoryDoc* d = Find(p);
        if (!d) return std::nullopt;
        return d->info;
    }
    int GetFrameCount(const DocPath& p) override {
        MemoryDoc* d = Find(p);
        // -1 keeps a document that cannot be reached apart from one that has 0 frames.
        return d ? d->frames : -1;
    }
    int GetElementCount(const DocPath&) override { return 0; }
    std::optional<ElementInfo> GetElement(const DocPath&, int) override { return std::nullopt; }
    std::optional<ElementInfo> GetActiveElement(const DocPath&) override { return std::nullopt; }
    std::optional<std::string> GetActiveValue(const DocPath&) override { return std::nullopt; }
    bool SetActiveValue(const DocPath&, const std::string&) override { return false; }
    bool SetFocusHook(const DocPath&, int, bool) override { return false; }
    bool SetProgramStyleSheet(const DocPath& p, const std::string& css) override {
        MemoryDoc* d = Find(p);
        if (d) d->css = css;
        return d != nullptr;
    }
    bool AddLinkedStyleSheet(const DocPath&, const std::string&) override { return false; }
    bool FocusWindow(const DocPath&) override { return false; }
    bool ScrollBy(const DocPath&, int, int) override { return false; }
    std::optional<std::string> GetWindowName(const DocPath&) override { return std::nullopt; }
    std::optional<std::string> GetBodyHtml(const DocPath& p) override {
        MemoryDoc* d = Find(p);
        if (!d) return std::nullopt;
        return d->body;
    }
    bool SetBodyHtml(const DocPath& p, const std::string& html) override {
        MemoryDoc* d = Find(p);
        // A frameset refuses a new body: nothing changes, and its path does not get into the
        // written list.
        if (!d || d->info.bodyTag != "BODY") return false;
        d->body = html;
        written.push_back(DocPathText(p));
        return true;
    }
    bool SetTitle(const DocPath& p, const std::string& title) override {
        MemoryDoc* d = Find(p);
        if (d) d->info.title = title;
        return d != nullptr;
    }
    std::optional<ElementHtml> GetElementHtmlById(const DocPath& p, const std::string& id,
                                                  size_t limit) override {
        MemoryDoc* d = Find(p);
        if (!d || !d->byId.count(id)) return std::nullopt;
        // The id was found just above, so operator[] does not add an entry here, and the two names
        // refer to the stored strings without copying.
        const auto& [tag, html] = d->byId[id];
        // The size is given even when the text is longer than the limit and therefore left out, so
        // the caller can tell an element that is too long from one that does not exist. Text of
        // exactly the limit is still handed over.
        ElementHtml e{tag, html.size(), std::nullopt};
        if (html.size() <= limit) e.html = html;
        return e;
    }
};

MemoryDoc Body(const char8_t* html, const char8_t* title, int frames = 0) {
    MemoryDoc d;
    d.body = U8(html);
    d.info.title = U8(title);
    d.frames = frames;
    return d;
}

using AfterLoadDataTest = testing::HiraganaDataTest;

// The chain "", "0", "0.0", "0.0.0" is four documents deep. The expected order "0.0", "0", ""
// shows that a frame is written before the document that holds it, and that the fourth level and
// the unreachable "1" are passed over.
TEST_F(AfterLoadDataTest, FramesAreConvertedDeepestFirstThreeLevelsDownAndOnlyOnce) {
    MemoryPage page;
    page.docs[""] = Body(u8"<p>上</p>", u8"表紙", 2);
    page.docs["0"] = Body(u8"<p>左</p>", u8"目次", 1);
    page.docs["0.0"] = Body(u8"<p>雨</p>", u8"天気", 1);
    page.docs["0.0.0"] = Body(u8"<p>深</p>", u8"深層");  // a fourth level: left alone
    page.docs["1"] = Body(u8"<p>右</p>", u8"本文");
    page.docs["1"].reachable = false;  // another origin's frame
    ConvertFramesToHiragana(page, {}, 0, 1);
    EXPECT_EQ(page.written, (std::vector<std::string>{"0.0", "0", ""}));
    // The marker follows the converted text in the body itself. It is what the second run finds,
    // so a body written without it would be converted again.
    EXPECT_EQ(page.docs["0.0"].body, U8(u8"<p>あめ</p>") + kConvertedMarker);
    EXPECT_EQ(page.docs[""].info.title, U8(u8"ひょうし"));
    EXPECT_EQ(page.docs["0.0"].info.title, U8(u8"てんき"));
    EXPECT_EQ(page.docs["0.0.0"].body, U8(u8"<p>深</p>"));
    EXPECT_EQ(page.docs["1"].body, U8(u8"<p>右</p>"));

    // The same state again: the marker stops a second conversion, and a
    // title the page changed meanwhile is left as it is.
    page.written.clear();
    page.docs[""].info.title = U8(u8"新しい表紙");
    ConvertFramesToHiragana(page, {}, 0, 1);
    EXPECT_TRUE(page.written.empty());
    EXPECT_EQ(page.docs[""].info.title, U8(u8"新しい表紙"));

    // Hiragana display off: nothing at all.
    MemoryPage off;
    off.docs[""] = Body(u8"<p>上</p>", u8"表紙");
    ConvertFramesToHiragana(off, {}, 0, 0);
    EXPECT_TRUE(off.written.empty());
    EXPECT_EQ(off.docs[""].info.title, U8(u8"表紙"));
}

TEST_F(AfterLoadDataTest, AFramesetGetsItsTitleConvertedButNoBodyAndNoStyleSheet) {
    MemoryPage page;
    page.docs[""] = Body(u8"", u8"学校の案内", 2);
    // The title is converted independently of the body, so a frameset still gets its reading while
    // its two frames get both.
    page.docs[""].info.bodyTag = "FRAMESET";
    page.docs["0"] = Body(u8"<p>左</p>", u8"目次");
    page.docs["1"] = Body(u8"<p>右</p>", u8"本文");
    ConvertFramesToHiragana(page, {}, 0, 1);
    EXPECT_EQ(page.written, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(page.docs[""].info.title, U8(u8"がっこうのあんない"));

    // MemoryPage would accept a style sheet for a frameset, so the empty css checked below shows
    // that ApplyUserStyleSheet itself passed the frameset over and went on to its frames.
    ApplyUserStyleSheet(page, {}, "*{color:#000}", 0);
    EXPECT_FALSE(page.docs[""].css);
    EXPECT_EQ(page.docs["0"].css, "*{color:#000}");
    EXPECT_EQ(page.docs["1"].css, "*{color:#000}");
}

// A page that carries a manifest signed by the administrator or another
// signer of the same authority.
class ManifestTest : public testing::ShellFoldersTest {
  protected:
    // The authority has to stay declared first: members are initialised in the order of
    // declaration, and both signers are made from it.
    struct Pki {
        testpki::Party authority = testpki::MakeAuthority("Kelva Test Root");
        testpki::Party administrator = testpki::MakeSigner(authority, Subject("Administrator"));
        testpki::Party editor = testpki::MakeSigner(authority, Subject("Editor"));
        // The two signers differ in the common name alone. The other parts equal the identity that
        // Run expects, so a refusal of the editor comes down to the name.
        static testpki::Name Subject(const std::string& cn) {
            return {{"C", "JP"},  {"ST", "Tokyo"}, {"O", "Kelva Test"},
                    {"OU", "Dictionary"}, {"CN", cn}, {"emailAddress", "admin@example.com"}};
        }
    };
    // Made at the first call and kept for the later ones, so the manifests and the verifier's
    // trusted certificate come from the same authority.
    static const Pki& Shared() {
        static Pki pki;
        return pki;
    }
    // The opening line, the signed message in Base64 lines and the closing line together form one
    // HTML comment. The content travels inside the signed message and is not readable beside it.
    static std::string Manifest(const testpki::Party& signer, const std::string& content) {
        return "<!-- Kelva data 1.0\n" + testpki::Base64Lines(testpki::Sign(signer, content)) +
               "\n-->";
    }
    // CurrentURL names the page the manifest was made for. It has to agree with the address of the
    // page it is found on, or the manifest is refused.
    static std::string Content(const std::string& action, const std::string& current) {
        return "Action=" + action + "\r\nBaseURL=https://dic.example.jp/\r\nCurrentURL=" + current +
               "\r\nNavigateURL=https://example.jp/done.html\r\n";
    }
    // Checks the page's manifest as a newly started program would: the verifier is made anew each
    // time, so it cannot remember an earlier run, while the path of manifest.dat stays the same.
    // Starts of the update are noted in the started list instead of being carried out.
    int Run(MemoryPage& page) {
        foundation::CSignedMessage verifier(
            testpki::Pem(Shared().authority.cert.get()),
            {"JP", "Tokyo", "Kelva Test", "Dictionary", "Administrator", "admin@example.com"});
        // A reporter that does nothing keeps the verifier's own messages out of the error log,
        // which the tests compare.
        verifier.SetErrorReporter([](const char*, const char*) {});
        return ProcessPageManifest(page, verifier, UserFolder() + "manifest.dat",
                                   [this](const std::string& navigate, const std::string& base) {
                                       // One entry is the page to go to, a space, and the base
                                       // address, so a single comparison checks both values and
                                       // their order.
                                       started.push_back(navigate + " " + base);
                                       return 1;
                                   });
    }
    static MemoryPage PageWith(const std::string& tag, const std::string& html,
                               const std::string& url = "https://example.jp/news.html") {
        MemoryPage page;
        page.docs[""].info.url = url;
        page.docs[""].byId["KelvaInformation"] = {tag, html};
        return page;
    }
    std::vector<std::string> started;
};

TEST_F(ManifestTest, TheAdministratorsManifestStartsTheUpdateOnce) {
    // The manifest stands after other markup, and its CurrentURL has the scheme in capitals while
    // the page's address has it in small letters. Both must be accepted.
    const std::string html =
        "<b>x</b>" + Manifest(Shared().administrator,
                              Content("UpdateDictionary", "HTTPS://example.jp/news.html"));
    MemoryPage page = PageWith("SPAN", html);
    EXPECT_EQ(Run(page), 1);
    EXPECT_EQ(started, (std::vector<std::string>{"https://example.jp/done.html https://dic.example.jp/"}));
    // The update leads back here: the same manifest does not start it again.
    EXPECT_EQ(Run(page), 0);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(ManifestTest, ManifestsThatMustNotActAreLoggedOrLeftAlone) {
    const std::string url = "https://example.jp/news.html";
    // Each case spoils one thing in a manifest that would otherwise act. Those with a log text
    // were recognised as manifests for the update but refused; those with "" are passed over
    // silently: an action in other letters, a tag other than SPAN, no closing line, or an element
    // made too long by 4096 added spaces. The '*' in the Base64 case is outside that alphabet.
    const struct {
        const char* what;
        std::string tag;
        std::string html;
        const char* logged;  // error-log text, or "" for none
    } cases[] = {
        {"another page's", "SPAN",
         Manifest(Shared().administrator, Content("UpdateDictionary", "https://example.jp/other")),
         "[E]_[HTMM_00000005]HTML マニフェストが別の URL に置かれています。(https://example.jp/news.html)"},
        {"action in other letters", "SPAN",
         Manifest(Shared().administrator, Content("updatedictionary", url)), ""},
        {"another signer", "SPAN", Manifest(Shared().editor, Content("UpdateDictionary", url)),
         "[E]_[HTMM_00000004]HTML マニフェストの改竄を検出しました。(Sign)"},
        {"broken Base64", "SPAN", "<!-- Kelva data 1.0\nMIAG*CSq\n-->",
         "[E]_[HTMM_00000004]HTML マニフェストの改竄を検出しました。(Base64)"},
        {"a key missing", "SPAN",
         Manifest(Shared().administrator, "Action=UpdateDictionary\r\nCurrentURL=" + url + "\r\n"),
         "[E]_[HTMM_00000003]HTML マニフェスト中に必要な項目がみつかりませんでした。(https://example.jp/news.html)"},
        {"not a SPAN", "DIV", Manifest(Shared().administrator, Content("UpdateDictionary", url)), ""},
        {"no closing line", "SPAN", "<!-- Kelva data 1.0\nAAAA", ""},
        {"too long", "SPAN",
         Manifest(Shared().administrator, Content("UpdateDictionary", url)) + std::string(4096, ' '),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the seven numbered logs, so that a line from the case before can neither satisfy
        // nor spoil this one.
        for (char d = '1'; d <= '7'; ++d)
            platform::DeleteFile(UserFolder() + "LogFiles/ErrLog_" + d + ".log");
        MemoryPage page = PageWith(c.tag, c.html, url);
        EXPECT_EQ(Run(page), 0);
        // The list is not cleared between cases, so one wrong start would also fail the cases
        // after it.
        EXPECT_TRUE(started.empty());
        const std::string log = ErrorLog();
        // An expected text may stand anywhere in the log, but "" demands that the log be
        // completely empty.
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

}  // namespace
}  // namespace kelva::shell
