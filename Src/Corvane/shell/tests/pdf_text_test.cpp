// The sentences of PDF documents: the walk over the node tree, its
// outcomes, and real documents made here.
#include "shell/pdf_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdf_fixture.h"
#include "platform/cp932.h"
#include "shell/pdf_document.h"

// Fontconfig and Pango, which draw the test documents, keep their caches
// for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions() {
    // Each line is one suppression, matched as part of a module, function or source name in the
    // leak's stack. The newline separates the two patterns.
    return "leak:libfontconfig.so\nleak:libpango\n";
}

namespace kelva::shell::testing {

namespace {

// A node of a fixture tree. Texts are CP932.
struct FakeNode : IPdfNode {
    uint32_t state = 0;
    NodeRole role{true, false, 10, {}};
    std::string name, value;
    // A vector of the type being defined: std::vector allows this since C++17, so a tree is held
    // by value and copying a node copies its whole subtree.
    std::vector<FakeNode> children;
    // These make the matching getter answer false, though it still fills its out parameter. A walk
    // that ignores the answer would take the value for a good one.
    bool failState = false, failCount = false;
    // Runs inside GetValue before the text is returned, which lets a test act in the middle of a
    // walk.
    std::function<void()> onValue;

    bool GetState(uint32_t& s) override {
        s = state;
        return !failState;
    }
    NodeRole GetRole() override { return role; }
    std::string GetName() override { return name; }
    std::string GetValue() override {
        if (onValue) onValue();
        return value;
    }
    bool GetChildCount(long& count) override {
        count = static_cast<long>(children.size());
        return !failCount;
    }
    std::unique_ptr<IPdfNode> GetChild(long i) override {
        // The caller owns only the wrapper; the node stays in this tree. So children must not be
        // resized while a walk holds a wrapper, and i must lie within the count, since the index
        // is not checked.
        return std::make_unique<Ref>(children[i]);
    }
    // Hands out a child without copying it.
    struct Ref : IPdfNode {
        explicit Ref(FakeNode& n) : node(n) {}
        // A reference, so hooks and failure flags set on the tree take effect when the walk
        // reaches the node through its wrapper.
        FakeNode& node;
        bool GetState(uint32_t& s) override { return node.GetState(s); }
        NodeRole GetRole() override { return node.GetRole(); }
        std::string GetName() override { return node.GetName(); }
        std::string GetValue() override { return node.GetValue(); }
        bool GetChildCount(long& c) override { return node.GetChildCount(c); }
        std::unique_ptr<IPdfNode> GetChild(long i) override { return node.GetChild(i); }
    };
};

// A page carries its text as its value, whereas a note carries it as its name.
FakeNode Page(const char* text) {
    FakeNode page;
    page.role = {true, true, 0, "page"};
    page.value = text;
    return page;
}

FakeNode Note(uint32_t state, const char* name) {
    FakeNode note;
    note.state = state;
    note.role = {true, false, kRoleStaticText, {}};
    note.name = name;
    return note;
}

// The viewer's client node over the given content.
FakeNode Viewer(std::vector<FakeNode> content) {
    FakeNode viewer;
    viewer.children = std::move(content);
    return viewer;
}

FakeNode Document(std::vector<FakeNode> pages) {
    FakeNode doc;
    doc.role = {true, false, kRoleDocument, {}};
    doc.children = std::move(pages);
    return doc;
}

TEST(PdfTextTest, SentencesEndAtBlanksAndLineEndsAndAfterTheirMarks) {
    struct Case {
        const char* value;
        std::vector<std::string> sentences;
    } cases[] = {
        {"今日は、晴れ。 明日", {"今日は、", "晴れ。", "明日"}},
        {"一行目\r\n二行目\n\n三　四", {"一行目", "二行目", "三", "四"}},
        {"本当！？　はい", {"本当！", "？", "はい"}},
        {"v1.2 は.で切らない", {"v1.2", "は.で切らない"}},
        {"  \r\n　", {}},
        {"", {}},
        // The second byte of 「ー」 (0x81 0x5B) is no bracket of its own.
        {"データ。", {"データ。"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAccessiblePdf::SplitSentences(c.value), c.sentences)
            << platform::ToUtf8(c.value);
    // A lone lead byte at the end is kept as it is.
    EXPECT_EQ(CAccessiblePdf::SplitSentences("ab\x82"), std::vector<std::string>{"ab\x82"});
}

TEST(PdfTextTest, TheTreeDecidesTheOutcome) {
    struct Case {
        const char* what;
        FakeNode root;
        DOC_STATE state;
        DOC_TYPE type;
        // A count over all pages: "一。二。" gives 2 and "三", which has no mark and ends with its
        // page, gives 1, so 3.
        size_t sentences;
    };
    FakeNode failing = Document({Page("一。")});
    // The page below is readable and the count is still filled with 1, so only the false answer
    // can lead to DOC_STATE_FAILED. The type must stay unknown too, although the node has the
    // document role.
    failing.failCount = true;
    FakeNode unreadableNote = Note(0, "x");
    unreadableNote.failState = true;
    Case cases[] = {
        {"document", Viewer({Document({Page("一。二。"), Page("三")})}), DOC_STATE_READABLE,
         DOC_TYPE_DOCUMENT, 3},
        {"page alone", Viewer({Page("一。")}), DOC_STATE_READABLE, DOC_TYPE_PAGE, 1},
        {"pictures only", Viewer({Document({Page(""), Page(" \n")})}), DOC_STATE_EMPTY,
         DOC_TYPE_DOCUMENT, 0},
        {"empty note", Viewer({Note(0, kEmptyNoteName)}), DOC_STATE_EMPTY, DOC_TYPE_UNKNOWN, 0},
        {"protected", Viewer({Note(kNodeStateAlertMedium, kProtectedNoteName)}),
         DOC_STATE_PROTECTED, DOC_TYPE_UNKNOWN, 0},
        // The protected note counts only with its alert state.
        {"protected name alone", Viewer({Note(0, kProtectedNoteName)}), DOC_STATE_EMPTY,
         DOC_TYPE_UNKNOWN, 0},
        {"busy", Viewer({Note(kNodeStateBusy, "")}), DOC_STATE_UNAVAILABLE, DOC_TYPE_UNKNOWN, 0},
        {"child count fails", Viewer({failing}), DOC_STATE_FAILED, DOC_TYPE_UNKNOWN, 0},
        {"state fails", Viewer({unreadableNote}), DOC_STATE_FAILED, DOC_TYPE_UNKNOWN, 0},
    };
    for (Case& c : cases) {
        CAccessiblePdf pdf;
        // A new object for each case, so no state, type or position carries over from the one
        // before.
        pdf.Extract(&c.root);
        EXPECT_EQ(pdf.GetState(), c.state) << c.what;
        EXPECT_EQ(pdf.GetType(), c.type) << c.what;
        EXPECT_EQ(pdf.Sentences().size(), c.sentences) << c.what;
        EXPECT_EQ(pdf.GetPosition(), 0) << c.what;
        // Only a document read whole is not collected again.
        EXPECT_EQ(pdf.NeedsExtraction(),
                  !(c.state == DOC_STATE_READABLE && c.type == DOC_TYPE_DOCUMENT))
            << c.what;
    }
    CAccessiblePdf none;
    none.Extract(nullptr);  // the document could not be opened
    EXPECT_EQ(none.GetState(), DOC_STATE_FAILED);
}

TEST(PdfTextTest, CancelStopsTheWalkAtTheNextNodeButNotAFinishedOne) {
    CAccessiblePdf pdf;
    FakeNode root = Viewer({Document({Page("一。"), Page("二。"), Page("三。")})});
    int valuesRead = 0;
    // The hooks are set on the tree's own pages, not on copies, and they capture pdf and
    // valuesRead by reference; both outlive the walks.
    for (FakeNode& page : root.children[0].children)
        page.onValue = [&] {
            // Cancels from within Extract, while the second page's value is being read.
            if (++valuesRead == 2) pdf.Cancel();
        };
    pdf.Extract(&root);
    EXPECT_EQ(pdf.GetState(), DOC_STATE_BREAK);
    // "一。" had been read before the cancel; a broken-off walk keeps no part of its result.
    EXPECT_TRUE(pdf.Sentences().empty());
    // Still 2, so the third page was never asked for its value.
    EXPECT_EQ(valuesRead, 2);
    EXPECT_TRUE(pdf.NeedsExtraction());

    for (FakeNode& page : root.children[0].children) page.onValue = nullptr;
    // A new Extract starts afresh: the earlier Cancel must not break it off.
    pdf.Extract(&root);
    pdf.Cancel();
    EXPECT_EQ(pdf.GetState(), DOC_STATE_READABLE);
}

TEST(PdfTextTest, SentencesAreHandedOutInOrderAndStepBackStopsAtTheStart) {
    CAccessiblePdf pdf;
    FakeNode root = Viewer({Document({Page("一。二。三。")})});
    pdf.Extract(&root);
    EXPECT_EQ(pdf.GetNextSentence(), "一。");
    // Two back from position 1 would be -1; the position is held at 0 instead.
    pdf.StepBack(2);  // at position 1
    EXPECT_EQ(pdf.GetPosition(), 0);
    EXPECT_EQ(pdf.GetNextSentence(), "一。");
    EXPECT_EQ(pdf.GetNextSentence(), "二。");
    EXPECT_EQ(pdf.GetNextSentence(), "三。");
    EXPECT_TRUE(pdf.IsAtEnd());
    // Past the end an empty string comes back and the position stays at 3, which is why one step
    // back gives the 2 checked below.
    EXPECT_EQ(pdf.GetNextSentence(), "");
    pdf.StepBack(1);
    EXPECT_FALSE(pdf.IsAtEnd());
    CAccessiblePdf taken;
    // The position goes along with the sentences and state, and the source is left empty, so the
    // two never share a result.
    taken.TakeResult(pdf);
    EXPECT_EQ(taken.GetPosition(), 2);
    EXPECT_EQ(taken.GetState(), DOC_STATE_READABLE);
    EXPECT_EQ(pdf.GetState(), DOC_STATE_EMPTY);
}

TEST(PdfTextTest, RealDocumentsGiveTheirSentencesOrTheirOutcome) {
    ASSERT_TRUE(PdfTextSupported());
    const std::string text =
        MakeTextPdf({"今日は良い天気です。明日は雨が降るでしょう。", "二ページ目、最後の文！"});
    CAccessiblePdf pdf;
    CollectPdfText(text, pdf);
    EXPECT_EQ(pdf.GetState(), DOC_STATE_READABLE);
    EXPECT_EQ(pdf.GetType(), DOC_TYPE_DOCUMENT);
    // The comma 、 ends a sentence as well, so the second page gives two and the two pages four, in
    // page order.
    EXPECT_EQ(pdf.Sentences(),
              (std::vector<std::string>{"今日は良い天気です。", "明日は雨が降るでしょう。",
                                        "二ページ目、", "最後の文！"}));

    struct Case {
        const char* what;
        std::string bytes;
        DOC_STATE state;
    } cases[] = {
        {"pictures only", MakePicturePdf(), DOC_STATE_EMPTY},
        {"password", MakeLockedPdf(text), DOC_STATE_PROTECTED},
        {"cut short", text.substr(0, text.size() / 3), DOC_STATE_FAILED},
        {"no PDF", "<html>not a document</html>", DOC_STATE_FAILED},
        {"nothing", "", DOC_STATE_FAILED},
    };
    for (const Case& c : cases) {
        // MakeLockedPdf returns an empty string when it finds no trailer entries, and a cut of an
        // empty text is empty too. Empty bytes end in DOC_STATE_FAILED, so without this check "cut
        // short" could pass without testing a damaged document.
        ASSERT_FALSE(c.bytes.empty() && std::string(c.what) != "nothing") << c.what;
        CAccessiblePdf other;
        CollectPdfText(c.bytes, other);
        EXPECT_EQ(other.GetState(), c.state) << c.what;
        EXPECT_TRUE(other.Sentences().empty()) << c.what;
    }
}

}  // namespace

}  // namespace kelva::shell::testing
