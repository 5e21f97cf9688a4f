// The first pass without the engine: element contexts decide which
// characters may be converted and which words get no markup, run ends,
// the block format with its tag list, and the BASE element.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "html_pass.h"

namespace kelva::htmconv {
namespace {

// Holds a page with what a FirstPass needs: the heap, the context that points to it, and the
// document state. The pass gets a pointer into text, so a Pass must outlive the FirstPass built on
// it. The helpers each build a fresh FirstPass and start again at the first byte.
struct Pass {
    SessionHeap heap;
    HtmConvContext c{};
    DocEntry doc;
    std::string text;
    explicit Pass(std::string page) : text(std::move(page)) {
        c.heap = &heap;
        doc.encoding = kEncodingShiftJis;
        doc.baseWritten = true;
    }
    // Every run's cells as text, a "|" between runs.
    std::string Runs() {
        FirstPass pass(c, doc, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::string out;
        // A result of 3 marks the last run, which can still hold cells, so they are appended
        // before the result is tested. A run of tags alone adds no text but keeps its separator:
        // "<P>a<P>b" becomes "|a|b".
        while (true) {
            const int got = pass.CollectRun();
            for (const Cell& cell : pass.Cells())
                if (!(cell.flags & kCellTag)) out.append(reinterpret_cast<const char*>(cell.bytes), cell.length);
            if (got == 3) return out;
            out += '|';
        }
    }
    // The flags of the cell of the first "x".
    uint32_t FlagsOfX() {
        FirstPass pass(c, doc, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        while (true) {
            const int got = pass.CollectRun();
            for (const Cell& cell : pass.Cells())
                if (cell.length == 1 && cell.bytes[0] == 'x') return cell.flags;
            if (got == 3) return 0xDEAD;
        }
    }
    std::string Stream() {
        FirstPass pass(c, doc, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        EXPECT_EQ(pass.Run(), 0);
        return std::string(reinterpret_cast<const char*>(c.firstPass.data), c.firstPass.used);
    }
};

// An OPTION without VALUE sends its own text with the form, so converting it would change what the
// server receives; with VALUE the text is free. A TR with an attribute, as in the ALIGN=left case,
// no longer holds back markup. An end tag such as </CODE> or </TITLE> gives the text after it the
// plain flags again.
TEST(TextRunsTest, ElementContextsDecideWhatIsConvertedAndWhatGetsMarkup) {
    const struct {
        const char* page;
        uint32_t flags;
    } cases[] = {
        {"<P>x</P>", kCellConvertible},
        {"<SCRIPT>x</SCRIPT>", 0},
        {"<STYLE>x</STYLE>", 0},
        {"<CODE>x</CODE>", 0},
        {"<KBD>x</KBD>", 0},
        {"<SAMP>x</SAMP>", 0},
        {"<VAR>x</VAR>", 0},
        {"<APPLET>x</APPLET>", 0},
        {"<RUBY>x</RUBY>", 0},
        {"<CODE>a</CODE>x", kCellConvertible},
        {"<OPTION>x", 0},
        {"<OPTION VALUE=\"1\">x", kCellConvertible},
        {"<TITLE>x</TITLE>", kCellConvertible | kCellNoMarkup},
        {"<BUTTON>x</BUTTON>", kCellConvertible | kCellNoMarkup},
        {"<TEXTAREA>x", kCellConvertible | kCellNoMarkup},
        {"<HEAD>x", kCellConvertible | kCellNoMarkup},
        {"<TR>x", kCellConvertible | kCellNoMarkup},
        {"<TR ALIGN=left>x", kCellConvertible},
        {"<TITLE>a</TITLE>x", kCellConvertible},
        {"<UNKNOWN>x", kCellConvertible},
        {"--x", kCellConvertible},
        {"a-->x", kCellConvertible},
    };
    for (const auto& c : cases) {
        Pass p(c.page);
        EXPECT_EQ(p.FlagsOfX(), c.flags) << c.page;
    }
    // The characters of "-->" stay as they are.
    Pass comment("<B>a-->b");
    FirstPass pass(comment.c, comment.doc, reinterpret_cast<const uint8_t*>(comment.text.data()),
                   comment.text.size());
    pass.CollectRun();
    std::vector<uint32_t> flags;
    for (const Cell& cell : pass.Cells()) flags.push_back(cell.flags);
    // A whole tag is one cell, so the six entries are <B>, a, the three characters of "-->" and b;
    // 1 is the plain convertible flag. One CollectRun call is enough because nothing here ends the
    // run early.
    EXPECT_EQ(flags, (std::vector<uint32_t>{kCellTag, 1, 0, 0, 0, 1}));
}

TEST(TextRunsTest, RunsEndAtSentenceEndsBlockTagsLinesInPreAndTheEnginesLimit) {
    const struct {
        const char* page;
        const char* runs;
    } cases[] = {
        {"pi is 3.14 ok", "pi is 3.14 ok"},
        {"www.example ok", "www.example ok"},
        {"end. next", "end.| next"},
        {"why? yes! a;b", "why?| yes!| a;|b"},
        {"文。次", "文。|次"},
        {"３．１４", "３．１４"},
        {"<PRE>a\nb</PRE>c\nd", "|a\n|b|c\nd"},
        {"<P>a<P>b", "|a|b"},
        {"<SCRIPT>if (a<b) x</SCRIPT>z", "|if (a<b) x|z"},
        // A ">" inside a quoted value stays in the tag; an unclosed quote
        // ends at the first ">".
        {"<IMG ALT=\"a>b\" SRC='c>d'>e", "|e"},
        {"<IMG ALT=\"a>b", "|b"},
    };
    for (const auto& c : cases) {
        Pass p(c.page);
        EXPECT_EQ(p.Runs(), c.runs) << c.page;
    }
    // A quote that never closes ends its tag at the first ">", and the
    // rest of a large page is read as usual.
    std::string quotes = "<A HREF=\"x>";
    while (quotes.size() < 4 * 1024 * 1024) quotes += "y<B>";
    Pass q(quotes);
    std::string text = q.Runs();
    text.erase(std::remove(text.begin(), text.end(), '|'), text.end());
    // The opening tag has 11 bytes and each "y<B>" has 4, so the loop stops at 11 + 4 * 1048574 =
    // 4194307 bytes, and 1048574 letters must come back.
    EXPECT_EQ(text.size(), (quotes.size() - 11) / 4);
    EXPECT_EQ(text.find_first_not_of('y'), std::string::npos);

    // 600 kanji without a full stop: runs the engine can read whole.
    std::string kanji;
    for (int i = 0; i < 600; ++i) kanji += "漢";
    Pass p(kanji);
    FirstPass pass(p.c, p.doc, reinterpret_cast<const uint8_t*>(kanji.data()), kanji.size());
    size_t total = 0;
    for (int got = 0; got != 3;) {
        got = pass.CollectRun();
        // A kanji takes two bytes, hence the doubled cell count against a limit in bytes.
        EXPECT_LE(pass.Cells().size() * 2, kMaxEngineBytes);
        total += pass.Cells().size();
    }
    EXPECT_EQ(total, 600u);
}

TEST(TextRunsTest, BlocksCarryTheirTagsAndTheBaseElementGoesInOnce) {
    // A page without HEAD and HTML: BASE at the very beginning.
    Pass bare("<P>ab");
    bare.doc.baseWritten = false;
    bare.doc.url = "/site/a\"b<c>.htm";
    const std::string s = bare.Stream();
    // In the first block the text lies between \xFF\xEB and \xFF\xEA, with \xFF\xE2 and a number
    // in place of each tag; the tags follow in the same order, BASE before <P>. The literal is cut
    // before "ab" because a hex escape would take those letters as further digits.
    const std::string want = std::string("\xFF\xE7\xFF\xEB\n\xFF\xE2\x01\xFF\xE2\x02\xFF\xEA") +
                             "\xFF\xE9<BASE href=\"/site/a%22b%3Cc%3E.htm\">\xFF\xE8" +
                             "\xFF\xE9<P>\xFF\xE8\xFF\xE6" +
                             "\xFF\xE7\xFF\xEB" + "ab\xFF\xEA\xFF\xE6";
    EXPECT_EQ(s, want);

    // Right after the HEAD tag, a folder address ending in "/".
    Pass head("<HTML><HEAD><TITLE>t</TITLE></HEAD>");
    head.doc.baseWritten = false;
    head.doc.headSeen = head.doc.htmlSeen = true;
    head.doc.url = "http://example.jp/dir";
    const std::string h = head.Stream();
    const size_t at = h.find("\xFF\xE2\x01\n\xFF\xE2\x02");
    EXPECT_NE(at, std::string::npos);
    EXPECT_NE(h.find("\xFF\xE9<HEAD>\xFF\xE8\xFF\xE9<BASE href=\"http://example.jp/dir/\">\xFF\xE8"),
              std::string::npos);
    // The second search starts one past the first hit, so npos means that BASE occurs once; the
    // check before it has shown that there is a first hit.
    EXPECT_EQ(h.find("<BASE", h.find("<BASE") + 1), std::string::npos);
}

TEST(TextRunsTest, PagesInJisAndEucAreReadAsShiftJisCharacters) {
    const struct {
        uint8_t encoding;
        const char* page;
        const char* runs;
    } cases[] = {
        {kEncodingJis, "\x1B$B4A;z\x1B(Ba\x81" "b", "漢字a?|b"},
        {kEncodingJis, "\x1B(I1\x1B(Bx", "\xB1x"},  // half-width katakana
        {kEncodingEuc, "\xB4\xC1\x8E\xB1\x81x", "漢\xB1?|x"},
    };
    for (const auto& c : cases) {
        Pass p(c.page);
        p.doc.encoding = c.encoding;
        EXPECT_EQ(p.Runs(), c.runs) << c.page;
    }
}

TEST(TextRunsTest, TextModeLeavesOutTheCharacterEntitiesOfHtml4) {
    Pass p("a&amp;b&#38;c &eacute;&#124;d&bogus;e&#9999;f&amp");
    FirstPass pass(p.c, p.doc, reinterpret_cast<const uint8_t*>(p.text.data()), p.text.size());
    std::string text, run, runs;
    pass.textOut = &text;
    for (int got = 0; got != 3;) {
        got = pass.CollectRun();
        ASSERT_EQ(pass.WriteWords(run), 0);
        runs += run;
    }
    // Known entities vanish from the text, and the space after c is gone as well. An unknown name,
    // a number HTML 4 has no entity for, and an entity without its semicolon stay. The words
    // written out are not affected, so runs equals the page.
    EXPECT_EQ(text, "abcd&bogus;e&#9999;f&amp");
    EXPECT_EQ(runs, p.text);
}

}  // namespace
}  // namespace kelva::htmconv
