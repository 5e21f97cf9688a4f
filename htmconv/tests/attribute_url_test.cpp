// The attribute finder and the addresses of a page, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "attribute_finder.h"
#include "page_encoding.h"
#include "url_resolution.h"

namespace kelva::htmconv {
namespace {

// Result 1 means a quoted value was found, 0 that the name has none to give. An empty value counts
// as 0 in double quotes but as 1, with empty text, in single ones. A quote still open at the end
// of the tag gives -1, and the bytes 82 A0 under encoding 4 give 2. Names match in either case and
// only whole, so SRC passes over SRCSET.
TEST(AttributeFinderTest, QuotedValuesOnly) {
    struct Case {
        std::string tag, name;
        uint8_t encoding;
        int result;
        std::string value;
    } cases[] = {
        {"<FRAME NAME=\"top\" SRC='b.htm'>", "SRC", 1, 1, "b.htm"},
        {"<FRAME SRC=b.htm>", "SRC", 1, 0, ""},
        {"<FRAME SRC=b.htm NAME=\"SRC\">", "NAME", 1, 1, "SRC"},
        {"<img src=\"a.gif\">", "SRC", 1, 1, "a.gif"},
        {"<IMG SRCSET=\"x\" SRC=\"y\">", "SRC", 1, 1, "y"},
        {"<A HREF = \"x.htm\">", "HREF", 1, 1, "x.htm"},
        // Only a space ends a name: tabs and line breaks belong to it.
        {"<A\r\nHREF=\"x\">", "HREF", 1, 0, ""},
        {"<A\tHREF=\"x\">", "HREF", 1, 0, ""},
        {"<IMG ALT=\"\" SRC=\"z\">", "ALT", 1, 0, ""},
        {"<IMG ALT='' SRC=\"z\">", "ALT", 1, 1, ""},
        {"<X A='say \"hi\"'>", "A", 1, 1, "say \"hi\""},
        {"<X A=\"1>2\">", "A", 1, 0, ""},
        {"<X TITLE=\"日本語\" SRC=\"s\">", "TITLE", 1, 1, "日本語"},
        {"<X 名前=\"v\" SRC=\"s\">", "SRC", 1, 1, "s"},
        {"<X A=\"b", "A", 1, -1, ""},
        {"<X A=\"\x82\xA0\">", "A", 4, 2, ""},
        {"<X B=\"1\">", "A", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " " + c.name);
        AttributeValue v;
        EXPECT_EQ(FindAttribute(c.tag, c.name, c.encoding, kShiftSingle, v), c.result);
        if (c.result == 1) {
            EXPECT_EQ(v.text, c.value);
            // start and end are byte offsets into the tag, end exclusive, with the quotes left
            // outside: for a.gif in the lower-case img row they are 10 and 15.
            EXPECT_EQ(c.tag.substr(v.start, v.end - v.start), c.value);
        }
    }
}

TEST(AttributeFinderTest, DoubleByteCharactersStayWhole) {
    // In JIS the bytes of "あ" (0x24 0x22) and "ぇ" (0x24 0x27) hold a
    // double and a single quote: read as pairs, they do not end the value.
    const std::string jis = "<IMG ALT=\"\x1B$B$\"$'\x1B(B\" SRC='x'>";
    AttributeValue v;
    ASSERT_EQ(FindAttribute(jis, "ALT", kEncodingJis, kShiftSingle, v), 1);
    // The value keeps its escape sequences: the finder returns the page's own bytes, not converted
    // text.
    EXPECT_EQ(v.text, "\x1B$B$\"$'\x1B(B");
    // SRC stands behind the JIS value, so finding it shows that the search went on after the real
    // closing quote and not after a quote byte inside a pair.
    ASSERT_EQ(FindAttribute(jis, "SRC", kEncodingJis, kShiftSingle, v), 1);
    EXPECT_EQ(v.text, "x");
    // The same in EUC-JP.
    const std::string euc = "<IMG ALT=\"\xA4\xA2\xA4\xA7\" SRC=\"x\">";
    ASSERT_EQ(FindAttribute(euc, "ALT", kEncodingEuc, kShiftSingle, v), 1);
    EXPECT_EQ(v.text, "\xA4\xA2\xA4\xA7");
}

// A relative reference is joined to the document's folder: from /a/b/ one step up gives /a/, and
// steps beyond the root are dropped, so four of them still end at /c.html. Slashes in the
// document's query are no folders, which is why ?p=/q/r leaves /a/ as the folder.
TEST(UrlResolutionTest, RelativeReferences) {
    struct Case {
        // host is empty for local documents; for the others it replaces the host in the address,
        // while scheme and port are still taken from the document.
        std::string document, ref, host;
        bool ok;
        std::string expected;
    } cases[] = {
        // A downloaded document two folders deep.
        {"http://www.ex.jp/a/b/index.html", "../c.html", "www.ex.jp", true,
         "http://www.ex.jp/a/c.html"},
        {"http://www.ex.jp/a/b/index.html", "../../../../c.html", "www.ex.jp", true,
         "http://www.ex.jp/c.html"},
        {"http://www.ex.jp/a/b/index.html", "./f.html", "www.ex.jp", true,
         "http://www.ex.jp/a/b/f.html"},
        {"http://www.ex.jp/a/b/index.html", "/top.html", "www.ex.jp", true,
         "http://www.ex.jp/top.html"},
        {"HTTP://www.ex.jp/a/index.html", "x/y.html", "www.ex.jp", true,
         "HTTP://www.ex.jp/a/x/y.html"},
        {"http://www.ex.jp/a/b/", "c.html", "www.ex.jp", true, "http://www.ex.jp/a/b/c.html"},
        {"http://www.ex.jp", "c.html", "www.ex.jp", true, "http://www.ex.jp/c.html"},
        {"http://h/a/x.cgi?p=/q/r", "y.html", "h", true, "http://h/a/y.html"},
        // The port stays unless it is 80, also before a root-relative path.
        {"http://h:8080/a/x.html", "y.html", "h", true, "http://h:8080/a/y.html"},
        {"http://h:8080/a/x.html", "/z.html", "h", true, "http://h:8080/z.html"},
        {"http://h:80/a/x.htm", "y.htm", "h", true, "http://h/a/y.htm"},
        // The document's own scheme.
        {"https://h/a/p.html", "q.html", "h", true, "https://h/a/q.html"},
        // The host the download found wins over the address's.
        {"http://old/a/p.html", "q.html", "new.example", true, "http://new.example/a/q.html"},
        // Local documents: no folders climbed, the root kept.
        {"C:\\dir\\sub\\page.htm", "x.htm", "", true, "C:\\dir\\sub\\x.htm"},
        {"C:\\dir\\sub\\page.htm", "../x.htm", "", true, "C:\\dir\\sub\\x.htm"},
        {"C:\\dir\\sub\\page.htm", "/img.htm", "", true, "C:/img.htm"},
        {"/home/u/page.html", "x.html", "", true, "/home/u/x.html"},
        {"/home/u/page.html", "/srv/x.html", "", true, "/srv/x.html"},
        {"file:///home/u/page.html", "/srv/x.html", "", true, "file:///srv/x.html"},
        {"\\\\srv\\share\\p.htm", "/x.htm", "", true, "\\\\srv/x.htm"},
        {"page.htm", "x.htm", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document + " + " + c.ref);
        std::string out = "unchanged";
        EXPECT_EQ(ResolveUrl(c.document, c.ref, c.host, out), c.ok);
        // The text is compared only when the reference resolves. The one row that does not is
        // page.htm, a bare file name with neither a folder nor a root to build on.
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(UrlResolutionTest, BaseFolderAndFolderTest) {
    struct Base {
        std::string address, folder;
    } bases[] = {
        {"C:\\a\\b.htm", "C:\\a\\"},
        {"/home/u/p.html", "/home/u/"},
        {"http://h/a/p.htm", "http://h/a"},
        {"http://h/a/", "http://h/a/"},
        {"FILE:///x/p.html", "FILE:///x"},
        {"ftp://h/p.htm", ""},
        {"http:", ""},
    };
    for (const Base& b : bases) EXPECT_EQ(BaseFolder(b.address), b.folder) << b.address;

    // The expected answers follow from the text after the last slash: a dot, # or ? there means a
    // file, anything else, even nothing, a folder. So A?X=1 is a file, but A?X=1/2 ends in a plain
    // 2 and counts as a folder.
    struct Folder {
        std::string address;
        bool folder;
    } folders[] = {
        {"HTTP://H/A/", true},
        {"HTTP://H/A/B", true},
        {"HTTP://H/A/P.HTML", false},
        {"HTTP://H/A/INDEX.PHP3", false},
        {"HTTP://H/X.SHTML", false},
        {"HTTP://H/A#TOP", false},
        {"HTTP://H/A?X=1", false},
        {"HTTP://H/A?X=1/2", true},
        {"FOLDER", true},
        {"HTTP://H/A.HTM#TOP/", true},
    };
    for (const Folder& f : folders) EXPECT_EQ(IsFolderAddress(f.address), f.folder) << f.address;
}

}  // namespace
}  // namespace kelva::htmconv
