// The reading cursor's own logic, without a page: the order of the
// documents it reads, how it goes on from one document to the next, the
// checks of the page's answers, the paragraph position, and the rules
// table against the conformance pages.
#include "shell/reading_cursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "reading_table.h"
#include "shell/reading_cursor_rules.h"
#include "web/web_view.h"

namespace kelva::shell::testing {

namespace {

using web::ScriptValue;

// Documents by path text; only their existence and frame counts matter.
class FramesOnlyPage : public IPageInterface {
  public:
    std::map<std::string, int> frames;  // reachable documents and their frame counts

    std::optional<DocInfo> GetDocument(const DocPath& p) override {
        if (!frames.count(DocPathText(p))) return std::nullopt;
        return DocInfo{"complete", "", "", "BODY"};
    }
    int GetFrameCount(const DocPath& p) override {
        auto it = frames.find(DocPathText(p));
        return it == frames.end() ? -1 : it->second;
    }
    int GetElementCount(const DocPath&) override { return 0; }
    std::optional<ElementInfo> GetElement(const DocPath&, int) override { return std::nullopt; }
    std::optional<ElementInfo> GetActiveElement(const DocPath&) override { return std::nullopt; }
    std::optional<std::string> GetActiveValue(const DocPath&) override { return std::nullopt; }
    bool SetActiveValue(const DocPath&, const std::string&) override { return false; }
    bool SetFocusHook(const DocPath&, int, bool) override { return false; }
    bool SetProgramStyleSheet(const DocPath&, const std::string&) override { return false; }
    bool AddLinkedStyleSheet(const DocPath&, const std::string&) override { return false; }
    bool FocusWindow(const DocPath&) override { return false; }
    bool ScrollBy(const DocPath&, int, int) override { return false; }
    std::optional<std::string> GetWindowName(const DocPath&) override { return std::nullopt; }
};

ScriptValue Text(const std::string& s) {
    ScriptValue v;
    v.kind = ScriptValue::String;
    v.text = s;
    return v;
}

ScriptValue Bool(bool b) {
    ScriptValue v;
    v.kind = ScriptValue::Boolean;
    v.boolean = b;
    return v;
}

// A page whose documents answer from scripts of the test: per document,
// whether it holds a selection and the answers its chunk calls give in
// turn ("E" once they run out).
struct ScriptedDocs {
    std::map<std::string, bool> selection;
    std::map<std::string, std::vector<ScriptValue>> chunks;
    std::vector<std::string> calls;  // "path:op:restart"
    std::set<std::string> bodies;

    ScriptCaller Caller() {
        return [this](const std::string& body, const std::map<std::string, std::string>& args) {
            const std::string& path = args.at("path");
            bool chunk = body.find("examined") != std::string::npos;
            calls.push_back(path + (chunk ? ":chunk:" : ":sel:") + args.at("restart"));
            if (!chunk) return Bool(selection[path]);
            bodies.insert(body);
            auto& queue = chunks[path];
            if (queue.empty()) return Text("E");
            ScriptValue v = queue.front();
            queue.erase(queue.begin());
            return v;
        };
    }
};

std::string Answer(const std::string& text, const std::string& tag, const std::string& paraEnd,
                   const std::string& examined) {
    return "C\x1f" + text + "\x1f" + tag + "\x1f" + paraEnd + "\x1f" + examined;
}

}  // namespace

TEST(ReadingCursorTest, ReadsTheTopDocumentThenEachFrameBeforeItsOwnTwoLevelsDeep) {
    FramesOnlyPage page;
    // Frame 1 is of another origin; 0.0 has a third level that is never
    // read.
    page.frames = {{"", 3}, {"0", 1}, {"0.0", 1}, {"0.0.0", 0}, {"2", 0}};
    std::vector<std::string> order;
    for (const DocPath& d : CReadingCursor::ReadingDocuments(page)) order.push_back(DocPathText(d));
    EXPECT_EQ(order, (std::vector<std::string>{"", "0", "0.0", "2"}));
}

TEST(ReadingCursorTest, GoesOnFromTheDocumentWithTheSelectionToTheNextAndEndsAfterTheLast) {
    FramesOnlyPage page;
    page.frames = {{"", 2}, {"0", 0}, {"1", 0}};
    ScriptedDocs docs;
    docs.selection["0"] = true;
    docs.chunks["0"] = {Text(Answer("\xE4\xB8\x80\xE3\x80\x82", "P", "1", "a\x1e.\x1e<BR>"))};
    docs.chunks["1"] = {Text(Answer("\xE6\xAC\xA1", "A", "0", ""))};
    CReadingCursor cursor(docs.Caller());

    EXPECT_EQ(cursor.GetNextChunk(&page, false), "一。");
    EXPECT_EQ(cursor.GetChunkTag(), "P");
    EXPECT_TRUE(cursor.IsParagraphEnd());
    EXPECT_EQ(cursor.GetParagraphPosition(), 2);
    // Frame 0 is read out: the next chunk comes from frame 1, with the same
    // restart flag; the top document is never cut while a frame holds the
    // selection.
    docs.calls.clear();
    EXPECT_EQ(cursor.GetNextChunk(&page, false), "次");
    EXPECT_EQ(cursor.GetChunkTag(), "A");
    EXPECT_EQ(docs.calls,
              (std::vector<std::string>{":sel:0", "0:sel:0", "0:chunk:0", "1:chunk:0"}));
    docs.selection["0"] = false;
    docs.selection["1"] = true;
    EXPECT_EQ(cursor.GetNextChunk(&page, false), CReadingCursor::kEndMarker);
    EXPECT_EQ(cursor.GetChunkTag(), "");
    EXPECT_EQ(cursor.GetChunkUtf8(), "");
    // Every chunk call ran the same script: the page's text only ever
    // comes back as data.
    EXPECT_EQ(docs.bodies.size(), 1u);
    EXPECT_EQ(cursor.GetNextChunk(nullptr, false), CReadingCursor::kEndMarker);
}

TEST(ReadingCursorTest, AnAnswerOfTheWrongFormIsPassedOverLikeADocumentReadToItsEnd) {
    const ScriptValue bad[] = {
        ScriptValue{},  // the call failed
        Bool(true),     // not text
        Text("C\x1f\x1f"
             "P\x1f"
             "0\x1f"),                        // an empty chunk
        Text(Answer("x", "p", "0", "")),      // a tag not upper case
        Text(Answer("x", "P\"><", "0", "")),  // not a tag
        Text(Answer("x", "P", "2", "")),      // not a flag
        Text(Answer("x", "P", "0", "") + "\x1f"
                                         "extra"),  // a field too many
        Text("X\x1fx\x1fP\x1f"
             "0\x1f"),  // not a chunk
    };
    for (const ScriptValue& answer : bad) {
        SCOPED_TRACE(answer.text);
        FramesOnlyPage page;
        page.frames = {{"", 1}, {"0", 0}};
        ScriptedDocs docs;
        docs.chunks[""] = {answer};
        docs.chunks["0"] = {Text(Answer("\xE6\x9E\xA0", "BODY", "0", ""))};
        CReadingCursor cursor(docs.Caller());
        EXPECT_EQ(cursor.GetNextChunk(&page, true), "枠");
    }
}

TEST(ReadingCursorTest, TextWithoutACp932FormReachesTheSpeechAsABlank) {
    FramesOnlyPage page;
    page.frames = {{"", 0}};
    ScriptedDocs docs;
    docs.chunks[""] = {Text(Answer("\xE7\xB5\xB5\xF0\x9F\x98\x80\xE3\x80\x82", "P", "0", ""))};
    CReadingCursor cursor(docs.Caller());
    EXPECT_EQ(cursor.GetNextChunk(&page, false), "絵 。");
    EXPECT_EQ(cursor.GetChunkUtf8(), "\xE7\xB5\xB5\xF0\x9F\x98\x80\xE3\x80\x82");
}

TEST(ReadingCursorTest, TheParagraphPositionFollowsTheLineBreaksAroundTheChunk) {
    struct Case {
        std::vector<std::string> examined;
        int position;
    } cases[] = {
        {{}, 0},
        {{"a", "\xE3\x80\x82"}, 0},
        {{"a", "\xE3\x80\x82", "<BR>"}, 2},
        {{"a", "<br>"}, 2},
        {{" ", "<BR>", "a"}, 1},
        {{" ", " ", "<BR>", "a"}, 1},
        {{" ", "a", "<BR>", "b"}, 0},
        {{"<BR>", "a"}, 0},
        {{" "}, 0},
        {{" ", "<BR>"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.examined));
        EXPECT_EQ(CReadingCursor::ParagraphPosition(c.examined), c.position);
    }
}

TEST(ReadingCursorTest, EveryRangeRuleIsShownByAPageOfTheConformanceTable) {
    std::string error;
    std::vector<ReadingCase> cases =
        LoadReadingTable(KELVA_READING_PAGES_DIR "/expected.txt", error);
    ASSERT_FALSE(cases.empty()) << error;
    std::set<std::string> pages;
    for (const ReadingCase& c : cases) {
        EXPECT_TRUE(pages.insert(c.page).second) << c.page << " twice";
        EXPECT_TRUE(std::filesystem::exists(std::string(KELVA_READING_PAGES_DIR) + "/" + c.page))
            << c.page;
    }
    // No page of the folder is left out of the table.
    for (const auto& f : std::filesystem::directory_iterator(KELVA_READING_PAGES_DIR)) {
        if (f.path().extension() == ".html") {
            EXPECT_TRUE(pages.count(f.path().filename().string())) << f.path();
        }
    }
    EXPECT_GE(RangeRules().size(), 12u);
    for (const RangeRule& rule : RangeRules()) {
        EXPECT_TRUE(rule.behaviour && *rule.behaviour && rule.decision && *rule.decision);
        EXPECT_TRUE(pages.count(rule.page)) << rule.behaviour << ": " << rule.page;
    }
}

}  // namespace kelva::shell::testing
