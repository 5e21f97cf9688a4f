// The content check: harmful-word statistics by document and by a window
// of ten sentences, the URL lists, the rating service (switched off by
// default, a fake here), the decision rules, the result bytes and the
// report against its golden file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "content_check.h"
#include "engine_folder.h"
#include "list_functions.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

// Answers by URL and label; counts the details it gave and freed.
class FakeRatings : public RatingService {
  public:
    bool enabled = true;
    // page answers a lookup without a label, dummy the one labelled " dummy " with its spaces, and
    // labelled any other label.
    Answer page = kAllowed, dummy = kFailed, labelled = kAllowed;
    int given = 0, freed = 0;
    std::vector<std::string> asked;
    bool Enabled() override { return enabled; }
    // Each call hands out its running number as the details handle. Counting starts at 1, so a
    // handle is never null, and it must never be dereferenced. The request is noted before the
    // answer is chosen, so asked also shows the order of the calls.
    Answer CheckAccess(const std::string& url, const char* label, void** details) override {
        asked.push_back(url + "|" + (label ? label : "<none>"));
        *details = reinterpret_cast<void*>(uintptr_t(++given));
        if (!label) return page;
        return std::strcmp(label, " dummy ") == 0 ? dummy : labelled;
    }
    void FreeDetails(void*) override { ++freed; }
};

// The kinds keep the order in which they are given, and that order matters: with mode 0 the
// decision goes through them in turn.
CheckSettings Settings(std::initializer_list<uint8_t> kinds, uint8_t mode = 0, uint8_t flag = 0) {
    CheckSettings s;
    for (uint8_t k : kinds) s.kinds[s.kindCount++] = k;
    s.decisionMode = mode;
    s.decisionFlag = flag;
    return s;
}

// One sentence per entry: the words (level, category) counted in it, in
// text class 0; a sentence of no words is not recorded.
void Sentences(ContentCheck& check, DocCheck& doc,
               const std::vector<std::vector<std::pair<int, uint8_t>>>& sentences) {
    int n = 0;
    for (const auto& words : sentences) {
        // The order is fixed: start the sentence, count its words, then record it for the
        // document.
        check.StartSentence("sentence " + std::to_string(++n), 0);
        for (const auto& [level, category] : words) {
            CountedWord w;
            // The surface is built from level and category, so equal pairs are the same word:
            // eleven times {2, 1} is one word, w2_1, met eleven times.
            const std::string surface = "w" + std::to_string(level) + "_" + std::to_string(category);
            w.surface = surface;
            w.level = level;
            w.category = category;
            check.CountWord(doc, w);
        }
        check.RecordSentence(doc);
    }
}

// A single level-1 word decides at once. Level-2 words need numbers: in text class 0 each weighs
// 10, so ten of them, with a score of 100, stay clear and eleven, with 110, are a hit. Level-3
// words decide when four fall within ten neighbouring sentences. In the spread case sentences 1 to
// 10 hold those of 1, 4 and 8, and sentences 3 to 12 those of 4, 8 and 12, so three at most.
TEST(ContentCheckTest, DocumentTotalsAndTheTenSentenceWindowDecideTheContent) {
    using Words = std::vector<std::pair<int, uint8_t>>;
    const Words level3cat2{{3, 2}};
    const Words otherCat{{2, 4}};
    const struct {
        const char* what;
        std::vector<Words> sentences;
        uint8_t content;
        // harmful is 0 below the limits and also when only the window makes the hit, as with the
        // four sentences in a row; watchedSentences counts the recorded sentences either way.
        uint32_t watchedSentences, harmful;
    } cases[] = {
        {"one decisive word", {{{1, 3}}}, kCheckHit, 1, 1},
        {"eleven level-2 words: count and score", {Words(11, {2, 1})}, kCheckHit, 1, 11},
        {"ten level-2 words stay below", {Words(10, {2, 1})}, kCheckClear, 1, 0},
        {"four level-3 words in four sentences in a row",
         {level3cat2, level3cat2, level3cat2, level3cat2}, kCheckHit, 4, 0},
        // Sentences 1, 4, 8 and 12 (the others count a word of another
        // watched category, so that they are recorded): no window of ten
        // holds four.
        {"four level-3 words spread over twelve sentences",
         {level3cat2, otherCat, otherCat, level3cat2, otherCat, otherCat, otherCat, level3cat2, otherCat,
          otherCat, otherCat, level3cat2},
         kCheckClear, 12, 0},
        {"a category past the table counts nothing", {{{1, 9}}}, kCheckClear, 0, 0},
        {"level 4 is not counted", {{{4, 1}}}, kCheckClear, 0, 0},
    };
    for (const auto& c : cases) {
        ContentCheck check;
        const CheckSettings s = Settings({kKindContent});
        check.SetUp(&s);
        DocCheck& doc = check.AddDocument("http://s/a.html");
        Sentences(check, doc, c.sentences);
        // Without lists there is no slot to record a harmful page in; the status is set all the
        // same.
        check.EvaluateContent(nullptr);
        EXPECT_EQ(doc.status[kContent], c.content) << c.what;
        EXPECT_EQ(doc.watchedSentences, c.watchedSentences) << c.what;
        EXPECT_EQ(doc.harmfulTotal, c.harmful) << c.what;
        EXPECT_EQ(check.Decide() == 1, c.content == kCheckHit) << c.what;  // kind 2 decides
        EXPECT_EQ(check.ResultBits(), c.content == kCheckHit ? 2 : 0) << c.what;
    }
}

TEST(ContentCheckTest, WeightsCountByTextClass) {
    // Classes outside the weighted range, here 6 and -1, fall back to 10, the weight of class 0.
    const struct {
        int textClass, weight;
    } cases[] = {{0, 10}, {1, 20}, {2, 15}, {3, 12}, {4, 30}, {5, 30}, {6, 10}, {-1, 10}};
    for (const auto& c : cases) EXPECT_EQ(ClassWeight(c.textClass), c.weight) << c.textClass;
    // The same word is one table entry however often it occurs.
    ContentCheck check;
    const CheckSettings s = Settings({kKindContent});
    check.SetUp(&s);
    DocCheck& doc = check.AddDocument("x");
    check.StartSentence("t", 1);
    CountedWord w;
    w.surface = "a";
    w.level = 2;
    w.category = 1;
    w.textClass = 1;
    check.CountWord(doc, w);
    check.CountWord(doc, w);
    // Surface and reading together identify a word, so the new reading opens a second table entry
    // although the surface is still "a".
    w.reading = "b";
    check.CountWord(doc, w);
    check.RecordSentence(doc);
    ASSERT_EQ(doc.words.size(), 2u);
    EXPECT_EQ(doc.words[0].occurrences, 2u);
    // The statistics add up by category across both entries: 2 + 1 occurrences make 3, and at
    // weight 20 for text class 1 the score is 3 * 20 = 60.
    EXPECT_EQ(doc.stats.Count2(1), 3);
    EXPECT_EQ(doc.stats.Score2(1), 60);
    EXPECT_EQ(doc.wordTotal, 3u);
}

// Slots are numbered from 1 and the arrays from 0: slot 1 holds the allowed addresses, slot 2 the
// prohibited ones and slot 3 the record of harmful pages. files_ is declared first and so
// destroyed last, after the lists whose files lie in its folder.
class ContentCheckListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int slot = 1; slot <= 3; ++slot) {
            paths_[slot - 1] = files_.File("list" + std::to_string(slot) + ".dat");
            lists_.path[slot - 1] = paths_[slot - 1];
        }
    }
    void List(int slot, const char* url) {
        UrlParts p = SplitUrl(url, nullptr);
        lists_.slot[slot - 1].Load(paths_[slot - 1]);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(lists_.slot[slot - 1].Insert(p, true), kListOk);
    }
    testing::TempFolder files_{"htmcheck"};
    std::string paths_[3];
    UrlListSlots lists_;
};

TEST_F(ContentCheckListsTest, AllowedPagesAreNotLookedUpAsProhibited) {
    List(1, "http://s/ok/");
    // The same folder is in the allowed list too. The first case expects no prohibited status at
    // all, not a hit that is outweighed later, which shows that the second lookup was skipped.
    List(2, "http://s/ok/");
    List(2, "http://bad/");
    List(3, "http://rec/x/");
    const CheckSettings s = Settings({kKindUrlLists, kKindContent});
    const struct {
        const char* url;
        uint8_t allowed, prohibited, record;
        // A prohibited address sets bit 1, and one found in the record sets bit 2, the same bit as
        // harmful content.
        uint8_t bits;
    } cases[] = {
        {"http://s/ok/page.html", kCheckClear, kCheckNone, kCheckNone, 0},
        {"http://bad/", kCheckNone, kCheckHit, kCheckNone, 1},
        {"http://bad/any/page.html", kCheckNone, kCheckHit, kCheckNone, 1},
        {"http://bad/any/", kCheckNone, kCheckNone, kCheckNone, 0},  // a folder must be listed itself
        {"http://rec/x/y.html", kCheckNone, kCheckNone, kCheckHit, 2},
        {"http://other/", kCheckNone, kCheckNone, kCheckNone, 0},
    };
    for (const auto& c : cases) {
        ContentCheck check;
        check.SetUp(&s);
        DocCheck& doc = check.AddDocument(c.url);
        // A prohibited page does not stop the input here: with mode 0 the call returns 1 for it as
        // well.
        EXPECT_EQ(check.CheckPage(doc, &lists_), 1);
        EXPECT_EQ(doc.status[kAllowedList], c.allowed) << c.url;
        EXPECT_EQ(doc.status[kProhibitedList], c.prohibited) << c.url;
        EXPECT_EQ(doc.status[kProhibitionRecord], c.record) << c.url;
        check.Decide();
        EXPECT_EQ(doc.bits, c.bits) << c.url;
    }
}

TEST_F(ContentCheckListsTest, AHarmfulPageIsRecordedInSlotThree) {
    ContentCheck check;
    const CheckSettings s = Settings({kKindContent});
    check.SetUp(&s);
    DocCheck& doc = check.AddDocument("http://found/dir/page.html");
    Sentences(check, doc, {{{1, 1}}});
    check.AddDocument("no address");
    check.EvaluateContent(&lists_);
    // The page asked for is not the one that was flagged but its neighbour: the record covers the
    // folder, not just the single page.
    EXPECT_TRUE(PageInSlot(lists_, 3, "http://found/dir/other.html", false));
    std::error_code ec;
    // Reading the file of slot 3 shows that the record reached the disk and not only the list in
    // memory.
    auto text = platform::ReadWholeFile(paths_[2], ec);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("found"), std::string::npos);
}

TEST(ContentCheckTest, TheRatingServiceIsAskedWithAndWithoutALabel) {
    // By default ratings are switched off: statuses stay 1.
    {
        ContentCheck check;
        // Mode 3 is the one that can stop the input, so the 1 expected from CheckPage shows that a
        // service that is off never does.
        const CheckSettings s = Settings({kKindRating}, 3);
        check.SetUp(&s);
        DocCheck& doc = check.AddDocument("http://s/");
        EXPECT_EQ(check.CheckPage(doc, nullptr), 1);
        check.FrameRating(doc, "(PICS-1.1 ...)");
        EXPECT_EQ(doc.status[kPageRating], kCheckNone);
        EXPECT_EQ(doc.status[kFrameRating], kCheckNone);
    }
    FakeRatings fake;
    SetRatingService(&fake);
    const struct {
        // A page is clear only when both lookups are allowed. A denied page is a hit, and a failed
        // lookup leaves the status undetermined. Only a denial under mode 3 makes go 0.
        RatingService::Answer page, dummy;
        uint8_t mode;
        uint8_t status;
        int go;
    } cases[] = {
        {RatingService::kAllowed, RatingService::kFailed, 0, kCheckNone, 1},  // only the dummy label fails: undetermined
        {RatingService::kAllowed, RatingService::kAllowed, 0, kCheckClear, 1},
        {RatingService::kDenied, RatingService::kAllowed, 0, kCheckHit, 1},
        {RatingService::kDenied, RatingService::kAllowed, 3, kCheckHit, 0},  // stops the input
        {RatingService::kFailed, RatingService::kAllowed, 3, kCheckNone, 1},
    };
    for (const auto& c : cases) {
        fake.page = c.page;
        fake.dummy = c.dummy;
        // One fake serves all the cases: asked has to start empty for the exact comparison below,
        // while given and freed run on to the final check.
        fake.asked.clear();
        ContentCheck check;
        const CheckSettings s = Settings({kKindRating}, c.mode);
        check.SetUp(&s);
        DocCheck& doc = check.AddDocument("http://s/");
        EXPECT_EQ(check.CheckPage(doc, nullptr), c.go);
        EXPECT_EQ(doc.status[kPageRating], c.status);
        EXPECT_EQ(fake.asked, (std::vector<std::string>{"http://s/| dummy ", "http://s/|<none>"}));
        // This stays set for the later cases without changing their page status, because CheckPage
        // asks only with the dummy label and with none.
        fake.labelled = RatingService::kDenied;
        check.FrameRating(doc, "label");
        EXPECT_EQ(doc.status[kFrameRating], kCheckHit);
        check.Decide();
        EXPECT_EQ(doc.bits, c.status == kCheckClear ? 0 : 4);  // a clear page outweighs its frame rating
    }
    // Every details handle was freed: replaced ones at once, the rest with
    // the next conversion.
    EXPECT_EQ(fake.freed, fake.given);
    // The fake is local to this test, so the service must not keep pointing at it once the test
    // returns.
    SetRatingService(nullptr);
}

// Mode 2 lets a single clear outweigh any hit, and mode 3 lets a single hit outweigh any clear.
// Mode 0 takes the kinds in order, and the first one with an outcome decides: the allowed address
// gives 0 although the second document has harmful content. The flag settles what is left
// undecided, and flag 2 turns it into 1.
TEST(ContentCheckTest, DecisionRules) {
    // Documents given by their statuses: allowed, prohibited, frame, page,
    // content, record.
    using Statuses = std::array<uint8_t, 6>;
    // In these arrays 1 stands for no result, 2 for clear and 3 for a hit.
    const Statuses clearContent{1, 1, 1, 1, 2, 1};
    const Statuses hitContent{1, 1, 1, 1, 3, 1};
    const Statuses prohibited{1, 3, 1, 1, 1, 1};
    const Statuses allowedAndProhibited{2, 3, 1, 1, 1, 1};
    const Statuses nothing{1, 1, 1, 1, 1, 1};
    const Statuses frameHit{1, 1, 3, 1, 1, 1};
    const struct {
        const char* what;
        CheckSettings settings;
        std::vector<Statuses> docs;
        int decision;
        // The first byte joins the bits of all documents, whatever was decided: in the first row
        // it is 1 for the prohibited document although the decision is 0. Then come the outcomes
        // of the lists, the content and the frame rating; the last byte stays 1 throughout.
        uint8_t summary[5];
    } cases[] = {
        {"mode 2: a clear decides not flagged", Settings({kKindContent}, 2), {clearContent, prohibited}, 0, {1, 3, 2, 1, 1}},
        {"mode 2: no clear, hits", Settings({kKindContent}, 2), {hitContent}, 1, {2, 1, 3, 1, 1}},
        {"mode 2 flag 1: no clear and no hit", Settings({kKindContent}, 2, 1), {nothing}, 0, {0, 1, 1, 1, 1}},
        {"mode 3: a hit", Settings({kKindContent}, 3), {clearContent, hitContent}, 1, {2, 1, 3, 1, 1}},
        {"mode 3 flag 2: no clear", Settings({kKindContent}, 3, 2), {nothing}, 1, {0, 1, 1, 1, 1}},
        {"mode 3: nothing", Settings({kKindContent}, 3), {nothing}, 0, {0, 1, 1, 1, 1}},
        {"kinds: allowed decides first", Settings({kKindUrlLists, kKindContent}), {allowedAndProhibited, hitContent}, 0, {2, 2, 3, 1, 1}},
        {"kinds: content after undecided lists", Settings({kKindUrlLists, kKindContent}), {hitContent}, 1, {2, 1, 3, 1, 1}},
        {"kinds: 8 reads the frame rating", Settings({kKindRatingDecision}), {frameHit}, 1, {4, 1, 1, 3, 1}},
        {"kinds: flag 2 flags an undecided first kind", Settings({kKindUrlLists, kKindContent}, 0, 2), {clearContent}, 1, {0, 1, 2, 1, 1}},
        {"kinds: nothing decides", Settings({kKindUrlLists}), {nothing}, 0, {0, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        ContentCheck check;
        check.SetUp(&c.settings);
        // The statuses are written straight into the document, past the checks that normally set
        // them, so the array must keep the order and size of DocCheck's status field.
        for (const Statuses& st : c.docs) std::memcpy(check.AddDocument("d").status, st.data(), 6);
        EXPECT_EQ(check.Decide(), c.decision) << c.what;
        uint8_t summary[5];
        check.Summary(summary);
        EXPECT_EQ(std::vector<uint8_t>(summary, summary + 5), std::vector<uint8_t>(c.summary, c.summary + 5))
            << c.what;
    }
}

TEST(ContentCheckTest, AFlaggedPageAppendsTheReport) {
    testing::TempFolder folder{"htmreport"};
    CheckSettings s = Settings({kKindContent, kKindRating, kKindUrlLists});
    s.reportPath = folder.File("report.txt");
    ContentCheck check;
    check.SetUp(&s);
    DocCheck& doc = check.AddDocument("http://example.jp/page.html");
    check.StartSentence("悪い言葉の文。", 0);
    CountedWord w;
    const std::string bad = "悪語", mild = "軽語";  // code page 932 in the program
    w.surface = bad;
    w.level = 1;
    w.category = 3;
    check.CountWord(doc, w);
    w.surface = mild;
    w.level = 2;
    // Category 9 lies past the table of watched categories, so the hit rests on the level-1 word
    // alone.
    w.category = 9;
    check.CountWord(doc, w);
    check.RecordSentence(doc);
    check.StartSentence("no words", 0);
    check.RecordSentence(doc);
    check.AddDocument("http://example.jp/frame.html");
    // doc is used again after a second AddDocument, so adding a document must not move the earlier
    // ones.
    ASSERT_EQ(check.CheckPage(doc, nullptr), 1);
    check.EvaluateContent(nullptr);
    // Decide writes the report when it flags the page, so the checks have to run before it and the
    // file can be read only afterwards.
    ASSERT_EQ(check.Decide(), 1);
    std::error_code ec;
    auto report = platform::ReadWholeFile(s.reportPath, ec);
    ASSERT_TRUE(report);
    auto golden = platform::ReadWholeFile(KELVA_TEST_GOLDEN "/content_report.txt", ec);
    ASSERT_TRUE(golden);
    EXPECT_EQ(platform::ToUtf8(*report), *golden);
    // A second flagged conversion appends.
    check.SetUp(&s);
    std::memcpy(check.AddDocument("http://x/").status, std::array<uint8_t, 6>{1, 1, 1, 1, 3, 1}.data(), 6);
    check.Decide();
    report = platform::ReadWholeFile(s.reportPath, ec);
    ASSERT_TRUE(report);
    const std::string both = platform::ToUtf8(*report);
    EXPECT_EQ(both.compare(0, golden->size(), *golden), 0);
    // The search starts behind the first report, so only the appended part can satisfy it. The
    // offset fits because both texts are UTF-8 by now.
    EXPECT_NE(both.find("URL     : http://x/\n", golden->size()), std::string::npos);
}

}  // namespace
}  // namespace kelva::htmconv
