// The DOM drill over a page of the test's own: the order of visits, the
// rules for reading and writing the focused field, and the checks of the
// page's answers.
#include <gtest/gtest.h>

#include <map>

#include "shell/address_bar.h"
#include "shell/corvane_view.h"
#include "shell/html_drill.h"
#include "web/web_view.h"

namespace kelva::shell::testing {

namespace {

// Checks the drill, the page's parsers and the script-backed page against documents held in
// memory, with no browser behind them. The drill tests build a FakePage from El and Doc, run a
// drill over it, then compare what it noted: log holds the elements read, in order, and hooked the
// fields given a focus hook. The later tests put CScriptPage over a lambda that plays the script
// call, so they set the raw answer and look at what the parsing makes of it.
struct FakeDoc {
    bool reachable = true;
    std::vector<ElementInfo> elements;
    std::vector<std::string> values;
    // Index into both elements and values, so the two must keep the same length; -1 means nothing
    // has the focus.
    int active = -1;
    // The number the document reports, not derived from docs: a frame may be counted here and
    // still be unreachable.
    int frames = 0;
};

// Documents by path text ("" top, "0", "0.1", ...).
class FakePage : public IPageInterface {
  public:
    std::map<std::string, FakeDoc> docs;
    std::vector<std::string> log;
    std::vector<std::string> hooked;

    // An absent document and one marked unreachable give the same null, so the callers below need
    // one check for both.
    FakeDoc* Find(const DocPath& p) {
        auto it = docs.find(DocPathText(p));
        return it != docs.end() && it->second.reachable ? &it->second : nullptr;
    }
    std::optional<DocInfo> GetDocument(const DocPath& p) override {
        if (!Find(p)) return std::nullopt;
        return DocInfo{"complete", "", "", "BODY"};
    }
    // Answers -1 for a document that cannot be reached, which keeps it apart from a reachable one
    // with 0 frames. GetElementCount makes no such difference and gives 0.
    int GetFrameCount(const DocPath& p) override {
        FakeDoc* d = Find(p);
        return d ? d->frames : -1;
    }
    int GetElementCount(const DocPath& p) override {
        FakeDoc* d = Find(p);
        return d ? static_cast<int>(d->elements.size()) : 0;
    }
    // A successful read is logged as path and tag, for example "0.0:B", and the top document's
    // empty path gives ":HTML". A failed read leaves no entry, so the log is exactly the order of
    // visits.
    std::optional<ElementInfo> GetElement(const DocPath& p, int i) override {
        FakeDoc* d = Find(p);
        if (!d || i < 0 || i >= static_cast<int>(d->elements.size())) return std::nullopt;
        log.push_back(DocPathText(p) + ":" + d->elements[i].tag);
        return d->elements[i];
    }
    // The index is not checked against the list, so a test must set active to an existing element
    // or to -1. Nothing is logged here.
    std::optional<ElementInfo> GetActiveElement(const DocPath& p) override {
        FakeDoc* d = Find(p);
        if (!d || d->active < 0) return std::nullopt;
        return d->elements[d->active];
    }
    std::optional<std::string> GetActiveValue(const DocPath& p) override {
        FakeDoc* d = Find(p);
        if (!d || d->active < 0) return std::nullopt;
        return d->values[d->active];
    }
    // Stores the text as it comes, whatever the field's type, read-only flag or maximum length.
    // The limits seen in the writing test are therefore the drill's own work.
    bool SetActiveValue(const DocPath& p, const std::string& v) override {
        FakeDoc* d = Find(p);
        if (!d || d->active < 0) return false;
        d->values[d->active] = v;
        return true;
    }
    // Notes the path and index, such as "0:1" for the second element of the first frame. Whether
    // the hook is set or removed is not recorded.
    bool SetFocusHook(const DocPath& p, int i, bool) override {
        hooked.push_back(DocPathText(p) + ":" + std::to_string(i));
        return true;
    }
    // From here on the answers are fixed and touch neither log nor hooked, so such calls cannot
    // disturb the compared lists.
    bool SetProgramStyleSheet(const DocPath&, const std::string&) override { return true; }
    bool AddLinkedStyleSheet(const DocPath&, const std::string&) override { return true; }
    bool FocusWindow(const DocPath&) override { return true; }
    bool ScrollBy(const DocPath&, int, int) override { return true; }
    std::optional<std::string> GetWindowName(const DocPath&) override { return "main"; }
};

// The defaults describe a writable element that sets no maximum length, which the record writes as
// -1.
ElementInfo El(const char* tag, const char* type = "", bool ro = false, int max = -1) {
    return ElementInfo{tag, type, ro, max};
}

FakeDoc Doc(std::vector<ElementInfo> els, int frames = 0, int active = -1) {
    FakeDoc d;
    // Must come before the move below: els may be empty afterwards, and values would then have no
    // entry for the active index.
    d.values.assign(els.size(), "");
    d.elements = std::move(els);
    d.frames = frames;
    d.active = active;
    return d;
}

}  // namespace

// The top document counts three frames, so the paths tried are "0", then its child "0.0", then "1"
// and "2". The missing "1:I" shows the unreachable frame is passed over without ending the walk.
TEST(HtmlDrillTest, VisitsTheTopDocumentThenEachFrameDepthFirstSkippingUnreachableOnes) {
    FakePage page;
    page.docs[""] = Doc({El("HTML"), El("FRAMESET")}, 3);
    page.docs["0"] = Doc({El("P")}, 1);
    page.docs["0.0"] = Doc({El("B")});
    page.docs["1"] = Doc({El("I")});
    page.docs["1"].reachable = false;  // another origin's frame
    page.docs["2"] = Doc({El("U")});
    CHtmlDrill drill;
    EXPECT_TRUE(drill.Drill(&page));
    EXPECT_EQ(page.log, (std::vector<std::string>{":HTML", ":FRAMESET", "0:P", "0.0:B", "2:U"}));

    page.log.clear();
    // With recursion off the walk still succeeds, yet reads no element, not even those of the top
    // document. A null page is the case that returns false.
    drill.SetRecurse(false);
    EXPECT_TRUE(drill.Drill(&page));
    EXPECT_TRUE(page.log.empty());
    EXPECT_FALSE(drill.Drill(nullptr));
}

TEST(HtmlDrillTest, AVisitThatSaysStopEndsTheWholeWalk) {
    struct Stopper : CHtmlDrill {
        int seen = 0;
        // The return value steers the walk: true goes on, false ends it. The count goes up before
        // the test, so STOP itself is included.
        bool OnElement(IPageInterface&, const DocPath&, int, const ElementInfo& e) override {
            ++seen;
            return e.tag != "STOP";
        }
    } drill;
    FakePage page;
    page.docs[""] = Doc({El("A"), El("STOP"), El("C")}, 1);
    page.docs["0"] = Doc({El("D")});
    // The stop also becomes the result of Drill. A and STOP make 2; neither C in the same document
    // nor D in the frame is reached.
    EXPECT_FALSE(drill.Drill(&page));
    EXPECT_EQ(drill.seen, 2);
}

TEST(HtmlDrillTest, FindsTheFocusedFieldInAFrameWhenTheTopDocumentHasOnlyTheFrameFocused) {
    FakePage page;
    // The active index 1 is the FRAME element, which holds no text itself, so the search has to go
    // down into document "0".
    page.docs[""] = Doc({El("FRAMESET"), El("FRAME")}, 1, 1);
    page.docs["0"] = Doc({El("INPUT", "text"), El("INPUT", "password")}, 0, 0);
    page.docs["0"].values = {"天気", "secret"};
    CHtmlElementDrill drill;
    std::string text;
    EXPECT_TRUE(drill.GetFocusedText(&page, text));
    EXPECT_EQ(text, "天気");
    // A plain text field is not taken for a password field. The refusal also empties the string,
    // so the text read before does not linger in it.
    EXPECT_FALSE(drill.GetFocusedPassword(&page, text));
    EXPECT_EQ(text, "");
    // Moves the focus to the second input, whose value stands at the same index.
    page.docs["0"].active = 1;
    EXPECT_TRUE(drill.GetFocusedPassword(&page, text));
    EXPECT_EQ(text, "secret");
}

TEST(HtmlDrillTest, WritesTheFocusedFieldByItsKind) {
    // One write: the field, its value before, the text offered, the value expected after, and
    // whether the drill reports a write.
    struct Case {
        ElementInfo field;
        std::string before, text, after;
        bool written;
    };
    // Where both limits apply, the line break cuts first or last with the same result:
    // "abc\r\ndef" gives "abc", and a maximum of 2 leaves "ab". In the last case the letter takes
    // one unit and the emoji two, 3 against a maximum of 2, so the letter alone remains.
    const Case cases[] = {
        // A line break ends the text of an input; its maximum length cuts.
        {El("INPUT", "text", false, 2), "x", "abc\r\ndef", "ab", true},
        // No maximum length limits nothing (a page that sets none).
        {El("INPUT", "text"), "x", "abc\ndef", "abc", true},
        {El("INPUT", "search"), "x", "検索", "検索", true},
        {El("INPUT", "password", false, 3), "", "hunter2", "hun", true},
        // An empty text leaves an input as it was, but empties a text area.
        {El("INPUT", "text"), "keep", "", "keep", false},
        {El("TEXTAREA"), "old", "", "", true},
        {El("TEXTAREA"), "old", "one\r\ntwo", "one\r\ntwo", true},
        // Read-only fields and other inputs are left alone.
        {El("INPUT", "text", true), "fixed", "new", "fixed", false},
        {El("TEXTAREA", "", true), "fixed", "new", "fixed", false},
        {El("INPUT", "checkbox"), "on", "new", "on", false},
        // A character never splits: the surrogate pair does not fit in 2.
        {El("INPUT", "text", false, 2), "", "a\xF0\x9F\x98\x80", "a", true},
    };
    // A new page and drill for each case keep one write from affecting the next.
    for (const Case& c : cases) {
        FakePage page;
        page.docs[""] = Doc({c.field}, 0, 0);
        page.docs[""].values = {c.before};
        CHtmlElementDrill drill;
        // Result and value are checked separately, since an unchanged value alone would not show
        // whether the drill claimed to have written.
        EXPECT_EQ(drill.WriteFocusedText(&page, c.text), c.written) << c.field.tag << " " << c.text;
        EXPECT_EQ(page.docs[""].values[0], c.after) << c.field.tag << " " << c.text;
    }
}

// In the top document the read-only input, the submit button and the IFRAME are passed over,
// leaving indexes 0 and 3. Both inputs of the frame qualify, as email and password count as text
// fields.
TEST(HtmlDrillTest, HooksEveryWritableTextFieldOfEveryDocument) {
    FakePage page;
    page.docs[""] = Doc({El("INPUT", "text"), El("INPUT", "text", true), El("INPUT", "submit"),
                         El("TEXTAREA"), El("IFRAME")},
                        1);
    page.docs["0"] = Doc({El("INPUT", "email"), El("INPUT", "password")});
    CHtmlElementDrill drill;
    EXPECT_TRUE(drill.AttachFocusHandler(&page, true));
    EXPECT_EQ(page.hooked, (std::vector<std::string>{":0", ":3", "0:0", "0:1"}));
    FakePage none;
    none.docs[""] = Doc({El("P")});
    // A page with no field to hook gives false, so the result tells whether anything was attached.
    EXPECT_FALSE(drill.AttachFocusHandler(&none, true));
}

// A record is four fields parted by tabs: tag, type, read-only flag as 0 or 1, and maximum length
// with -1 for none. The type may be empty, as it is for a text area.
TEST(PageInterfaceTest, TakesOnlyWellFormedElementRecords) {
    EXPECT_TRUE(ParseElementInfo("INPUT\ttext\t0\t-1"));
    auto el = ParseElementInfo("TEXTAREA\t\t1\t20");
    ASSERT_TRUE(el);
    EXPECT_TRUE(el->readOnly);
    EXPECT_EQ(el->maxLength, 20);
    // The refused records cover missing and extra fields, a lower-case tag, an upper-case type, a
    // flag of 2, lengths that are no number, below -1 or too large for an int, and a tag with
    // characters no tag name has.
    for (const char* bad : {"", "INPUT", "input\ttext\t0\t-1", "INPUT\tTEXT\t0\t-1",
                            "INPUT\ttext\t2\t-1", "INPUT\ttext\t0\tx", "INPUT\ttext\t0\t-5",
                            "INPUT\ttext\t0\t99999999999", "INPUT\ttext\t0\t1\textra",
                            "<script>\ttext\t0\t1"})
        EXPECT_FALSE(ParseElementInfo(bad)) << bad;

    web::ScriptValue v;
    v.kind = web::ScriptValue::Number;
    v.number = 3;
    EXPECT_EQ(ParseCount(v, 10), 3);
    // With a limit of 10 a count must be whole and within range. 1e300 fits no int, so the range
    // has to be tested before any conversion.
    for (double n : {-1.0, 2.5, 11.0, 1e300}) {
        v.number = n;
        EXPECT_FALSE(ParseCount(v, 10)) << n;
    }
    // The kind decides: a string that reads "3" is still not a count.
    v.kind = web::ScriptValue::String;
    v.text = "3";
    EXPECT_FALSE(ParseCount(v, 10));
}

TEST(PageInterfaceTest, AnswersOfTheWrongKindOrFormCountAsNothing) {
    // Whatever the page answers, each operation fails cleanly.
    std::vector<web::ScriptValue> answers;
    auto add = [&](web::ScriptValue::Kind kind, std::string text = {}, double number = 0) {
        web::ScriptValue v;
        v.kind = kind;
        v.text = std::move(text);
        v.number = number;
        answers.push_back(v);
    };
    add(web::ScriptValue::Failed);
    add(web::ScriptValue::Other);
    add(web::ScriptValue::Null);
    add(web::ScriptValue::Number, "", 1e12);
    add(web::ScriptValue::Number, "", -3);
    add(web::ScriptValue::String, "complete");
    // The first line has a lower-case tag and the second lacks its fourth field, so neither can be
    // taken as an element.
    add(web::ScriptValue::String, "a\tb\t0\t1\nINPUT\ttext\t0");
    // Thousands of empty fields must be refused as well, not read as a record whose parts are
    // blank.
    add(web::ScriptValue::String, std::string(5000, '\t'));
    for (const web::ScriptValue& answer : answers) {
        // The same answer goes to every question, so an operation also meets kinds that would suit
        // another one. The lambda refers to the loop's answer, which outlives the page made in
        // this turn.
        CScriptPage page([&](const std::string&, const std::map<std::string, std::string>&) {
            return answer;
        });
        EXPECT_FALSE(page.GetDocument({}));
        EXPECT_EQ(page.GetFrameCount({}), -1);
        EXPECT_EQ(page.GetElementCount({}), 0);
        EXPECT_FALSE(page.GetElement({}, 0));
        EXPECT_FALSE(page.GetActiveElement({}));
        EXPECT_FALSE(page.SetActiveValue({}, "x"));
        EXPECT_FALSE(page.SetProgramStyleSheet({}, "p{}"));
        CHtmlElementDrill drill;
        std::string text = "kept";
        EXPECT_FALSE(drill.GetFocusedText(&page, text));
        EXPECT_FALSE(drill.AttachFocusHandler(&page, true));
    }
}

TEST(PageInterfaceTest, WholeBodiesGoThroughTheCallerForLongWork) {
    std::string asked;
    auto caller = [&](const char* who) {
        // The name is captured by value because the outer call has ended by the time the page uses
        // the inner lambda; asked lives as long as the test and can be a reference.
        return [&asked, who](const std::string&, const std::map<std::string, std::string>&) {
            asked += who;
            web::ScriptValue v;
            v.kind = web::ScriptValue::String;
            v.text = "<p>x</p>";
            return v;
        };
    };
    // The first caller serves short questions, the second long work. Reading and writing the body
    // both take the second, while the document's state takes the first.
    CScriptPage page(caller("quick "), caller("long "));
    EXPECT_EQ(page.GetBodyHtml({}), "<p>x</p>");
    page.SetBodyHtml({}, "<p>y</p>");
    page.GetDocument({});
    EXPECT_EQ(asked, "long long quick ");
    // Without a caller for long work, every call takes the one there is.
    asked.clear();
    CScriptPage one(caller("quick "));
    EXPECT_EQ(one.GetBodyHtml({}), "<p>x</p>");
    EXPECT_EQ(asked, "quick ");
}

TEST(PageInterfaceTest, ElementsComeInBatchesInTheirOrder) {
    int calls = 0;
    CScriptPage page([&](const std::string&, const std::map<std::string, std::string>& args) {
        ++calls;
        web::ScriptValue v;
        // The two questions are told apart by their arguments: a batch names an index and a count,
        // the element count does not.
        if (!args.count("count")) {  // the element count
            v.kind = web::ScriptValue::Number;
            v.number = 300;
            return v;
        }
        int from = std::stoi(args.at("index"));
        v.kind = web::ScriptValue::String;
        // Writes one line per element with its own index as the maximum length, so a shifted
        // element would show. Element 5 becomes an empty line, and the end is held to 300.
        for (int i = from; i < std::min(300, from + std::stoi(args.at("count"))); ++i)
            v.text += std::string(i ? "\n" : "") + (i == 5 ? "" : "P\t\t0\t" + std::to_string(i));
        // In a later batch even the first line got a line break in front; left there, it would
        // read as an empty element and shift the rest by one.
        if (from) v.text.erase(0, 1);
        return v;
    });
    ASSERT_EQ(page.GetElementCount({}), 300);
    int seen = 0;
    for (int i = 0; i < 300; ++i) {
        std::optional<ElementInfo> el = page.GetElement({}, i);
        // The empty record fails alone. Elements from 6 on must keep their places, which the
        // length check below proves.
        if (i == 5) {
            EXPECT_FALSE(el);
            continue;
        }
        ASSERT_TRUE(el) << i;
        EXPECT_EQ(el->maxLength, i);
        ++seen;
    }
    EXPECT_EQ(seen, 299);
    // Reading element 5 without success did not ask again, and 300 elements in two batches mean
    // that a batch holds at least 150.
    EXPECT_EQ(calls, 3);  // the count and two batches
}

// The limit counts bytes: 95 pass whole, and the 96th is dropped.
TEST(PageViewRulesTest, TitlesAreCutAtACharacterAndListsAreReadWithinBounds) {
    std::string ascii95(95, 'a');
    EXPECT_EQ(CutPageTitle(ascii95, 95), ascii95);
    std::string ascii96 = ascii95;
    ascii96.push_back('b');
    EXPECT_EQ(CutPageTitle(ascii96, 95), ascii95);
    // 94 single bytes and a double-byte character: cut before it, never
    // inside.
    std::string title(94, 'a');
    // The two bytes are one CP932 character, which makes 96 in all. A plain cut at 95 would leave
    // its lead byte alone at the end, so the title goes back to 94.
    title.push_back('\x82');
    title.push_back('\xA0');
    EXPECT_EQ(CutPageTitle(title, 95), std::string(94, 'a'));
    // The emoji has no CP932 code and its four UTF-8 bytes become a single question mark.
    EXPECT_EQ(ToCp932Lossy("\xE5\xA4\xA9\xE6\xB0\x97\xF0\x9F\x98\x80"), "天気?");

    std::vector<std::string> list{"a", "b"};
    EXPECT_EQ(GetArrayString(list, 1), "b");
    // An index just past the end gives an empty string instead of reading outside the list.
    EXPECT_EQ(GetArrayString(list, 2), "");
}

}  // namespace kelva::shell::testing
