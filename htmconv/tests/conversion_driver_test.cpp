// Conversion calls on a session over the engine's fake analyser: result
// files created exclusively, frames followed only where a page may lead,
// failures reported as failures, rendering again without reading again,
// memory input, and the saved-from comment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "content_check.h"
#include "conversion_driver.h"
#include "conversion_session.h"
#include "engine_folder.h"
#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "testing/test_support.h"
#include "word_attributes.h"

namespace kelva::htmconv {
namespace {

// A file that can't be read yields the text "<missing>", so a comparison fails with something
// visible instead of dereferencing an empty optional. A check that some text is absent would hold
// for that value too, so pair it with one that finds text in the same file.
std::string ReadText(const std::string& path) {
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    return text ? *text : std::string("<missing>");
}

// Probes the five-digit names from qlr00000.htm to qlr99999.htm one by one, so only files of that
// pattern count. A file such as r.htm in the same folder is left out. Each call costs 100000
// existence checks.
size_t FilesIn(const testing::TempFolder& folder) {
    size_t n = 0;
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "qlr%05d.htm", i);
        if (platform::PathExists(folder.File(name))) ++n;
    }
    return n;
}

// A dictionary entry's application data: the hiragana reading, then the
// word attribute record; empty when the record cannot be built.
std::vector<unsigned char> EntryData(const char* reading, const WordAttributes& a) {
    // The record's length comes back in one byte, so head can't receive more than 255 bytes.
    uint8_t head[256], stored[256], length = 0;
    if (!BuildWordAttributeRecord(a, head, length)) return {};
    const size_t n = StoredElement(head, stored);
    // The second item is the number of characters, not bytes: the literals hold two bytes per
    // character. あくご is six bytes, so the items begin 0x6F, 3, and then the three trail bytes
    // 0xA0, 0xAD, 0xB2.
    std::vector<unsigned char> items{0x6F, uint8_t(std::strlen(reading) / 2)};
    // Keeps the second byte of each pair and drops the lead byte, which is the same 0x82 for all
    // hiragana. The reading must consist of two-byte characters only: with an odd byte count the
    // step of two would jump over the terminator.
    for (const char* r = reading; *r; r += 2) items.push_back(uint8_t(r[1]));
    items.insert(items.end(), stored, stored + n);
    // The size shares its byte with the top bit, so the reading and the stored record together
    // must stay below 128 bytes. Five bytes of items give 0x85.
    std::vector<unsigned char> data{uint8_t(0x80 | items.size())};
    data.insert(data.end(), items.begin(), items.end());
    return data;
}

// Gives each test its own engine, work and site folders and a session already started on block_.
// Sources go into site_, result files appear in work_, and words reach the analyser through fake_
// once OpenFake has succeeded.
class ConversionDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeEngineFolder(engine_);
        // A fatal failure inside a helper returns only from that helper. Without this test the
        // session would be started on a half-made engine folder.
        if (HasFatalFailure()) return;
        ASSERT_EQ(HtmConvInit(&block_, nullptr, work_.Path().c_str()), 1) << HtmConvGetError(&block_);
    }
    // GoogleTest runs this even when SetUp failed fatally, so HtmConvTerm may be given a block on
    // which no session was started.
    void TearDown() override {
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
    }
    // Returns the call's own 1 or 0, and the error stays in block_. Force defaults to 1 because
    // many tests rewrite a source under the same name; with 0 the pages already read may be
    // rendered again.
    int File(const std::string& source, HtmConvResult& result, int form = 4, int force = 1) {
        HtmConvOptions o{};
        o.source = source.c_str();
        o.grade = 1;
        o.form = uint8_t(form);
        o.force = uint8_t(force);
        return HtmConvFile(&block_, &o, &result);
    }
    // The page as ruby at grade 1, under the check.
    int CheckedFile(const std::string& source, const HtmCheckSettings& check, HtmConvResult& result) {
        HtmConvOptions o{};
        o.source = source.c_str();
        o.grade = 1;
        o.form = 4;
        o.force = 1;
        return HtmConvFileEx(&block_, &o, &check, nullptr, &result);
    }

    // The fake analyser's script, in the library file the engine loaded.
    using AddWord = void (*)(const char*, unsigned char, unsigned char, unsigned char, int, int,
                             unsigned, const unsigned char*, size_t);
    // Opening the same library file twice in one process gives the same loaded instance, so words
    // added through fake_ are seen by the engine's analyser. Assert the result before fetching
    // other functions from fake_, since they are called without a check of their own.
    bool OpenFake() {
        return fake_.Open(engine_.File("libQelAnlz.so")) && fake_.Function<AddWord>("fake_add_word");
    }

    // A session whose engine runs with the check dictionary from its start.
    void StartCheckSession() {
        // SetUp has already started a session without the check dictionary, so that one is ended
        // before block_ is used for the new one.
        HtmConvTerm(&block_);
        // An empty file is enough to name the dictionary in the list; the words themselves are
        // added through the fake.
        engine_.Write("check.idx", "");
        const HtmDictSpec lists{"check.idx", nullptr, nullptr, nullptr};
        ASSERT_EQ(HtmConvInitDictSp(&block_, nullptr, work_.Path().c_str(), &lists), 1)
            << HtmConvGetError(&block_);
        ASSERT_TRUE(OpenFake());
    }
    // 悪語 (あくご) in the check dictionary, a decisive word of category 3
    // unless the attributes say otherwise.
    static WordAttributes DecisiveWord() {
        WordAttributes a;
        a.kind = kKindCheckWord;
        a.levelRule = 1;
        a.level = 1;
        // Category and level come back in the results: one such word gives the summary 1, 3, 1, 1
        // and a count of 1 in stats[4][3].
        a.firstCategory = 3;
        return a;
    }
    // The assertion here leaves only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test. OpenFake must have succeeded first.
    void AddCheckWord(const WordAttributes& a) {
        const std::vector<unsigned char> data = EntryData("あくご", a);
        ASSERT_FALSE(data.empty());
        fake_.Function<AddWord>("fake_add_word")("悪語", 1, 1, 81, 57, 0, unsigned(data.size()), data.data(),
                                                 data.size());
    }

    // Members are destroyed in reverse order, so fake_ goes before engine_, the folder its library
    // file was opened from.
    testing::TempFolder engine_{"htmeng"};
    platform::SharedLibrary fake_;
    testing::TempFolder work_{"htmwork"};
    testing::TempFolder site_{"htmsite"};
    HtmConvHandle block_{};
};

TEST_F(ConversionDriverTest, ResultNamesAreNeverTakenOverNorFollowedThroughALink) {
    // Both seeds start equal and rand_r depends on nothing else, so drawing from probe foretells
    // the first number CreateNumberedFile will draw from seed, while seed itself stays unused
    // until the call.
    unsigned seed = 77, probe = 77;
    const unsigned first = unsigned(rand_r(&probe)) % 32768;
    char taken[16], next[16];
    std::snprintf(taken, sizeof taken, "qlr%05u.htm", first);
    std::snprintf(next, sizeof next, "qlr%05u.htm", first + 1);
    site_.Write("victim.txt", "keep");
    // The foretold name is occupied by a link to a file outside the work folder. Opening it
    // without exclusive creation would follow the link and write into victim.txt.
    ASSERT_EQ(symlink(site_.File("victim.txt").c_str(), work_.File(taken).c_str()), 0);
    std::string name;
    int fd = -1;
    // A taken name moves the search on by one, so the expected file is first + 1. Even the largest
    // draw, 32767, leaves 32768, which still fits five digits.
    ASSERT_EQ(CreateNumberedFile(work_.Path().c_str(), "qlr", "htm", seed, name, fd), 0);
    EXPECT_EQ(name, next);
    ::close(fd);
    EXPECT_EQ(ReadText(site_.File("victim.txt")), "keep");
    // A missing folder has to end the search with an error at once; it must not be treated like a
    // name that is already taken.
    EXPECT_EQ(CreateNumberedFile(site_.File("no/such").c_str(), "qlr", "htm", seed, name, fd),
              HTMCONV_E_NOT_FOUND);
}

TEST_F(ConversionDriverTest, FramesAreConvertedFirstAndOnlyWherePagesMayLead) {
    site_.Write("deep.htm", "<HTML><BODY>deep</BODY></HTML>");
    site_.Write("mid.htm", "<HTML><FRAMESET><FRAME SRC=\"deep.htm\"></FRAMESET></HTML>");
    // Of the six references only mid.htm is to be followed. The others stand for an absolute file
    // address, a drive path, a script, a web address from a local page and an empty browser page.
    site_.Write("top.htm",
                "<HTML><FRAMESET><FRAME SRC=\"mid.htm\"><FRAME SRC=\"file:///etc/hosts.htm\">"
                "<FRAME SRC=\"C:\\x.htm\"><IFRAME SRC=\"javascript:alert(1)\">"
                "<FRAME SRC=\"http://example.jp/a.htm\"><FRAME SRC=\"about:blank\"></FRAMESET></HTML>");
    HtmConvResult result{};
    ASSERT_EQ(File(site_.File("top.htm"), result), 1) << HtmConvGetError(&block_);
    // The three documents are top, mid and deep. The table lists a parent before its frames,
    // although the frames are converted before their parent.
    ASSERT_EQ(result.documentCount, 3u);
    const HtmDocResult& top = *result.documents[0];
    const HtmDocResult& mid = *result.documents[1];
    const HtmDocResult& deep = *result.documents[2];
    EXPECT_EQ(std::string(mid.source), site_.File("mid.htm"));
    EXPECT_EQ(deep.level, 2);
    // The page is plain ASCII and no encoding was asked for; it is reported as Shift-JIS.
    EXPECT_EQ(top.encoding, HTMCONV_DOC_SJIS);
    // The deepest frame went first: its parent names its result file.
    EXPECT_NE(ReadText(work_.File(mid.resultFile))
                  .find("SRC=\"" + work_.Path() + "/" + deep.resultFile + "\""),
              std::string::npos);
    // The followed reference now holds the full path of the result file, while the one that was
    // not followed keeps its text exactly as written.
    const std::string page = ReadText(work_.File(top.resultFile));
    EXPECT_NE(page.find("SRC=\"" + work_.Path() + "/" + mid.resultFile + "\""), std::string::npos);
    EXPECT_NE(page.find("SRC=\"file:///etc/hosts.htm\""), std::string::npos);
    // A local page has no address comment.
    EXPECT_EQ(page.find("saved from"), std::string::npos);
}

TEST_F(ConversionDriverTest, TheDocumentTableHoldsThirtyTwoDocuments) {
    std::string top = "<HTML><FRAMESET>";
    // With the top page this offers 41 documents. The table stops at 32 and the call still
    // succeeds, with one result file for each document listed.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".htm";
        site_.Write(name, "<P>" + name);
        top += "<FRAME SRC=\"" + name + "\">";
    }
    site_.Write("top.htm", top + "</FRAMESET></HTML>");
    HtmConvResult result{};
    ASSERT_EQ(File(site_.File("top.htm"), result), 1) << HtmConvGetError(&block_);
    EXPECT_EQ(result.documentCount, 32u);
    EXPECT_EQ(FilesIn(work_), 32u);
}

TEST_F(ConversionDriverTest, ADocumentThatCannotBeConvertedFailsTheCall) {
    // ok.htm could be converted on its own, but one missing frame fails the whole call, and no
    // result file of the good frame may remain.
    site_.Write("top.htm", "<HTML><FRAMESET><FRAME SRC=\"ok.htm\"><FRAME SRC=\"missing.htm\"></FRAMESET>");
    site_.Write("ok.htm", "<P>ok");
    HtmConvResult result{};
    EXPECT_EQ(File(site_.File("top.htm"), result), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_NOT_FOUND);
    EXPECT_EQ(FilesIn(work_), 0u);  // nothing left behind without a name given out

    // Neither notes.txt nor none.htm exists. The first still reports a source error and only the
    // second a missing file, so the extension is judged before the file is looked for.
    const struct {
        std::string source;
        int error;
    } cases[] = {
        {"", HTMCONV_E_NOT_HTML},
        {site_.File("notes.txt"), HTMCONV_E_SOURCE},
        {site_.File("none.htm"), HTMCONV_E_NOT_FOUND},
        {"https://example.jp/a.html", HTMCONV_E_SOURCE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File(c.source, result), 0) << c.source;
        EXPECT_EQ(HtmConvGetError(&block_), c.error) << c.source;
    }
}

TEST_F(ConversionDriverTest, AnotherFormOfTheSamePageIsRenderedWithoutReadingItAgain) {
    site_.Write("page.htm", "<HTML><BODY><P>first</P></BODY></HTML>");
    HtmConvResult result{};
    ASSERT_EQ(File(site_.File("page.htm"), result, 4, 1), 1);
    const std::string before = ReadText(work_.File(result.documents[0]->resultFile));
    site_.Write("page.htm", "<HTML><BODY><P>second</P></BODY></HTML>");
    // Force is 0 and only the form changes, so the text read earlier is used although the file now
    // says "second". The page has nothing that takes a reading, so forms 4 and 3 give identical
    // text and a plain comparison shows which version was rendered.
    ASSERT_EQ(File(site_.File("page.htm"), result, 3, 0), 1);
    const std::string again = ReadText(work_.File(result.documents[0]->resultFile));
    EXPECT_EQ(again, before);
    EXPECT_EQ(result.documents[0]->form, 3);
    // Another encoding asked for reads the documents again, frames
    // included, without adding them twice.
    site_.Write("page.htm", "<HTML><FRAMESET><FRAME SRC=\"f.htm\"></FRAMESET></HTML>");
    site_.Write("f.htm", "<P>frame");
    ASSERT_EQ(File(site_.File("page.htm"), result, 3, 1), 1);
    // Only the frame changes after the forced call. Finding "changed" in the next result therefore
    // shows that frames are read again along with the page that holds them.
    site_.Write("f.htm", "<P>changed");
    HtmConvOptions o{};
    const std::string source = site_.File("page.htm");
    o.source = source.c_str();
    o.form = 3;
    // Force stays 0 here, so the new encoding alone has to cause the reading. The count must be 2
    // afterwards, not 4.
    o.encoding = 3;
    ASSERT_EQ(HtmConvFile(&block_, &o, &result), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(result.documentCount, 2u);
    EXPECT_NE(ReadText(work_.File(result.documents[1]->resultFile)).find("changed"), std::string::npos);
    // Force reads the page again.
    site_.Write("page.htm", "<HTML><BODY><P>second</P></BODY></HTML>");
    ASSERT_EQ(File(site_.File("page.htm"), result, 3, 1), 1);
    EXPECT_NE(ReadText(work_.File(result.documents[0]->resultFile)).find("second"), std::string::npos);
}

TEST_F(ConversionDriverTest, MemoryInputComesBackAsItWasWithoutBaseOrRewriting) {
    // The page has a head, a relative frame and an entity, the places where a file conversion
    // might insert or rewrite something. Equality with the input shows that memory input leaves
    // them alone.
    const std::string page = "<HTML><HEAD></HEAD><FRAME SRC=\"a.htm\"><P>text &amp; more</P></HTML>";
    HtmMemInput in{page.data(), unsigned(page.size()), 1, 4, 3, 0};
    HtmMemOutput out{};
    ASSERT_EQ(HtmConvMemory(&block_, &in, nullptr, nullptr, &out), 1) << HtmConvGetError(&block_);
    // The string is built from the returned length, so nothing here relies on a terminator in the
    // output buffer.
    EXPECT_EQ(std::string(out.buffer, out.length), page);
    EXPECT_EQ(FilesIn(work_), 0u);
    // Asking for a validity without passing check settings is refused with an error of its own.
    in.validity = 255;
    EXPECT_EQ(HtmConvMemory(&block_, &in, nullptr, nullptr, &out), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_NO_CHECK);
}

TEST_F(ConversionDriverTest, RomanLettersGoToEveryPhraseOrToTheWordsAboveTheGrade) {
    ASSERT_TRUE(OpenFake());
    const auto addWord = fake_.Function<AddWord>("fake_add_word");
    // Reading data: one short entry with one hiragana reading (low bytes).
    auto word = [&](const std::string& surface, const std::string& reading) {
        // The low bits of the first byte count what follows: しゃしん has four characters, so the
        // bytes are 0x86, 0x6F, 4 and then four trail bytes. EntryData builds the same layout with
        // a word attribute record added.
        std::vector<unsigned char> data{uint8_t(0x80 | (reading.size() / 2 + 2)), 0x6F,
                                        uint8_t(reading.size() / 2)};
        for (size_t i = 1; i < reading.size(); i += 2) data.push_back(uint8_t(reading[i]));
        addWord(surface.c_str(), 1, 1, 81, 57, 0, unsigned(data.size()), data.data(), data.size());
    };
    word("写真", "しゃしん");
    word("学校", "がっこう");
    // The particle gets no reading data. It is still spelled out when whole phrases are asked for,
    // as in "Shashinto", and stays as written beside the ruby when only words are.
    addWord("と", 33, 34, 0, 55, 0, 0, nullptr, 0);
    const std::string page = "<P>写真と学校。</P>";
    // Read across the rows, the last field of the roman options chooses the whole text with 0 or
    // the words above the grade with 1. The first chooses the spelling, "shashin" with 1 and
    // "syasin" with 2. With 3 in the second field, gakkou becomes gakk&ocirc;.
    const struct {
        int grade, form;
        HtmRomeOptions rome;
        std::string want;
    } cases[] = {
        // The whole text, each phrase with its particles (the text's first
        // letter a capital), whatever the grade.
        {3, HTMCONV_FORM_BRACKETS, {1, 2, 2, 1, 0},
         "<P>写真と<SMALL>(Shashinto)</SMALL>学校<SMALL>(gakkou)</SMALL>"
         "。<SMALL>(.)</SMALL></P>"},
        // Words only: the words with readings, in the first spelling,
        // padded under the ruby.
        {3, HTMCONV_FORM_RUBY, {2, 2, 2, 1, 1},
         "<P><RUBY><RB>写真</RB><RP>(</RP><RT><BIG>syasin　</BIG></RT><RP>)</RP></RUBY>と"
         "<RUBY><RB>学校</RB><RP>(</RP><RT><BIG>gakkou　</BIG></RT><RP>)</RP></RUBY>。</P>"},
        // Hiragana alone becomes spaced words; long vowels get a
        // circumflex; a word at or below the grade stays as it is.
        {3, HTMCONV_FORM_HIRAGANA, {2, 3, 2, 1, 1}, "<P> Syasinto gakk&ocirc; .</P>"},
        {10, HTMCONV_FORM_HIRAGANA, {2, 3, 2, 1, 1}, "<P> 写真と 学校 .</P>"},
    };
    for (const auto& c : cases) {
        HtmMemInput in{page.data(), unsigned(page.size()), uint8_t(c.grade), uint8_t(c.form), 3, 0};
        HtmMemOutput out{};
        ASSERT_EQ(HtmConvMemory(&block_, &in, nullptr, &c.rome, &out), 1) << HtmConvGetError(&block_);
        EXPECT_EQ(std::string(out.buffer, out.length), c.want) << c.form;
    }
    // A file call reports the level and form it used.
    site_.Write("page.htm", page);
    const std::string source = site_.File("page.htm");
    HtmConvOptions o{};
    o.source = source.c_str();
    o.grade = 4;
    o.form = HTMCONV_FORM_HIRAGANA;
    HtmConvResult result{};
    const HtmRomeOptions whole{1, 2, 2, 1, 0};
    // Whole-text spelling ignores the grade, so the requested 4 is reported as 0, and the
    // requested hiragana form is reported as the spaced form actually produced.
    ASSERT_EQ(HtmConvFileEx(&block_, &o, nullptr, &whole, &result), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(result.documentCount, 1u);
    EXPECT_EQ(result.documents[0]->grade, 0);
    EXPECT_EQ(result.documents[0]->form, HTMCONV_FORM_SPACED);
    EXPECT_NE(ReadText(work_.File(result.documents[0]->resultFile)).find(" Shashinto gakkou ."),
              std::string::npos);
}

TEST_F(ConversionDriverTest, AUserWordCarriesItsReplacementIntoTheOutput) {
    ASSERT_TRUE(OpenFake());
    const auto addWord = fake_.Function<AddWord>("fake_add_word");
    // 本日 (ほんじつ) with the replacement 今日 (きょう) in its entry.
    auto userWord = [&](uint8_t mode, const std::string& replacement) {
        WordAttributes a;
        a.mode = mode;
        a.word = replacement;
        a.reading = replacement.empty() ? "" : "きょう";
        const std::vector<unsigned char> data = EntryData("ほんじつ", a);
        ASSERT_FALSE(data.empty());
        addWord("本日", 1, 1, 81, 57, 0, unsigned(data.size()), data.data(), data.size());
    };
    const std::string page = "<P>本日は</P>";
    const struct {
        uint8_t mode;
        std::string replacement;
        int form;
        bool rome;
        std::string want;
    } cases[] = {
        {kModeContrast, "今日", HTMCONV_FORM_BRACKETS, false,
         "<P>本日<SMALL>(ほんじつ)</SMALL>【今日<SMALL>(きょう)</SMALL>】は</P>"},
        {kModeReplace, "今日", HTMCONV_FORM_RUBY, false,
         "<P><RUBY><RB>今日</RB><RP>(</RP><RT><BIG>きょう</BIG></RT><RP>)</RP></RUBY>は</P>"},
        // No replacement word: the word is masked.
        {kModeReplace, "", HTMCONV_FORM_RUBY, false, "<P>●●は</P>"},
        // With roman letters the replacement's reading is spelled too.
        {kModeContrast, "今日", HTMCONV_FORM_BRACKETS, true,
         "<P>本日<SMALL>(honjitsu)</SMALL>【今日<SMALL>(kyou)</SMALL>】は</P>"},
    };
    for (const auto& c : cases) {
        // Every case adds 本日 again with other attributes, so the fake is reset first; otherwise
        // entries of earlier cases would still be there.
        fake_.Function<void (*)()>("fake_reset")();
        userWord(c.mode, c.replacement);
        // The last field is 1, so only words are spelled and the particle は stays as it is. That
        // keeps the expected text comparable with the case without roman letters.
        const HtmRomeOptions rome{1, 2, 2, 1, 1};
        HtmMemInput in{page.data(), unsigned(page.size()), 8, uint8_t(c.form), 3, 0};
        HtmMemOutput out{};
        ASSERT_EQ(HtmConvMemory(&block_, &in, nullptr, c.rome ? &rome : nullptr, &out), 1)
            << HtmConvGetError(&block_);
        EXPECT_EQ(std::string(out.buffer, out.length), c.want) << int(c.mode) << c.replacement;
    }
}

TEST_F(ConversionDriverTest, FixedReadingsOfAPageInEscapeModeGoToTheEngineAndLeaveTheText) {
    // FF 01 opens an annotation, FF E3 separates the text from its fixed reading, and FF 03 closes
    // it. Here 明日 is to be read あした.
    const std::string fixed = "\xFF\x01明日\xFF\xE3あした\xFF\x03";
    // Rows with an error are checked for that code alone. The refused pages have a separator
    // without an opening mark, a second opening inside the first, an unknown byte after FF, an
    // annotation left open, and an encoding escape mode does not accept.
    const struct {
        std::string body;
        int encoding, error;
        std::string want;
    } cases[] = {
        {"<P>" + fixed + "は<B TITLE=\"\xFF\x01x\">晴</B></P>", 3, 0,
         "<P><RUBY><RB>明日</RB><RP>(</RP><RT><BIG>あした</BIG></RT><RP>)</RP></RUBY>は"
         "<B TITLE=\"x\">晴</B></P>"},
        // A lead byte right before a mark is no character.
        {"<P>\x88" + fixed + "</P>", 3, 0,
         "<P>?<RUBY><RB>明日</RB><RP>(</RP><RT><BIG>あした</BIG></RT><RP>)</RP></RUBY></P>"},
        // A tag inside an annotation stays.
        {"<P>\xFF\x01明日\xFF\xE3あ<I>した\xFF\x03</P>", 3, 0,
         "<P><RUBY><RB>明日</RB><RP>(</RP><RT><BIG>あした</BIG></RT><RP>)</RP></RUBY><I></P>"},
        // Marks outside text that is converted leave it too.
        {"<SCRIPT>" + fixed + "</SCRIPT>", 3, 0, "<SCRIPT>明日</SCRIPT>"},
        {"<P>明日\xFF\xE3あした\xFF\x03</P>", 3, HTMCONV_E_MARKS, ""},
        {"<P>\xFF\x01明日\xFF\x01あ\xFF\x03</P>", 3, HTMCONV_E_MARKS, ""},
        {"<P>\xFF\x41明日</P>", 3, HTMCONV_E_MARKS, ""},
        {"<P>\xFF\x01明日</P>", 3, HTMCONV_E_MARKS, ""},
        {"<P>" + fixed + "</P>", 4, HTMCONV_E_ESC_ENCODING, ""},
    };
    const std::string source = site_.File("esc.htm");
    auto options = [&](int encoding) {
        HtmConvOptions o{};
        o.source = source.c_str();
        o.grade = 1;
        o.form = HTMCONV_FORM_RUBY;
        // All cases share one path. Without force a case could be rendered from the page read for
        // the case before it.
        o.force = 1;
        o.encoding = uint8_t(encoding);
        return o;
    };
    for (const auto& c : cases) {
        site_.Write("esc.htm", c.body);
        const HtmConvOptions o = options(c.encoding);
        HtmConvResult result{};
        const int ok = HtmConvFileEsc(&block_, &o, nullptr, nullptr, &result);
        if (c.error) {
            EXPECT_EQ(ok, 0) << c.body;
            EXPECT_EQ(HtmConvGetError(&block_), c.error) << c.body;
            // A failed call has no result to look at, so the text checks are skipped.
            continue;
        }
        ASSERT_EQ(ok, 1) << HtmConvGetError(&block_) << c.body;
        const std::string text = ReadText(work_.File(result.documents[0]->resultFile));
        // Searched for rather than compared whole, so the test doesn't depend on anything else a
        // file conversion puts into the page.
        EXPECT_NE(text.find(c.want), std::string::npos) << text;
        EXPECT_EQ(text.find('\xFF'), std::string::npos);
    }
    // Without escape mode the same bytes are dropped as they are read.
    site_.Write("esc.htm", "<P>" + fixed + "</P>");
    const HtmConvOptions o = options(0);
    HtmConvResult result{};
    ASSERT_EQ(HtmConvFile(&block_, &o, &result), 1);
    // Only the FF bytes go. The bytes 01, E3 and 03 that followed them stay in the text, and 明日
    // gets no ruby from the page's annotation.
    EXPECT_NE(ReadText(work_.File(result.documents[0]->resultFile)).find("<P>\x01明日\xE3あした\x03</P>"),
              std::string::npos);
}

TEST_F(ConversionDriverTest, AHostilePageConvertsWholeInEveryForm) {
    // Packs a word split by a tag, stray quotes, a lone "<", two FF bytes and an attribute with a
    // doubled quote and a ">" inside quotes into one line.
    std::string page = "<HTML><BODY><P>漢<B>字</B>\"'<\xFF\xFF漢字<IMG ALT=\"漢字\"\" x=\"a>b\">";
    // Ten thousand open elements would exhaust a converter that went one call deeper for each of
    // them.
    for (int i = 0; i < 10000; ++i) page += "<DIV>";
    page += "漢字";
    for (int i = 0; i < 10000; ++i) page += "</DIV>";
    // Each step adds five two-byte characters, ten bytes, so the run ends at 1048580 bytes, the
    // first multiple of ten that reaches one mebibyte.
    std::string run;
    while (run.size() < 1024 * 1024) run += "漢字と漢字";
    page += run + "\x81";  // a lead byte at the very end
    for (uint8_t form = 1; form <= 5; ++form) {
        HtmMemInput in{page.data(), unsigned(page.size()), 0, form, 0, 0};
        HtmMemOutput out{};
        ASSERT_EQ(HtmConvMemory(&block_, &in, nullptr, nullptr, &out), 1) << HtmConvGetError(&block_);
        const std::string text(out.buffer, out.length);
        // This test adds no words to the fake, so the run must come back unbroken in all five
        // forms: no readings, no spaces and nothing lost between blocks of text.
        EXPECT_NE(text.find(run), std::string::npos);
        EXPECT_EQ(text.find('\xFF'), std::string::npos);
        EXPECT_NE(text.find("x=\"a>b\">"), std::string::npos);
    }
}

TEST_F(ConversionDriverTest, TheSavedFromCommentGoesBeforeAnEarlyHtmlTag) {
    // The tag comes after 100 blanks in one text and after 3003 characters in the other. Only the
    // early tag is found as the place for the comment; with the late one the comment goes to the
    // very front.
    const std::string early = std::string(100, ' ') + "<HTML><BODY>x</BODY></HTML>";
    const std::string late = "<P>" + std::string(3000, 'a') + "<html><body>x</body></html>";
    // The number in brackets is the length of the address as written out. The last address has 20
    // characters, but "-->" becomes "---", "<" becomes %3C and the quote %22, which makes 24. Left
    // as it was, "-->" would end the comment early.
    const struct {
        std::string text, url, want;
    } cases[] = {
        {early, "http://example.jp/a.htm",
         std::string(100, ' ') + "<!-- saved from url=(0023)http://example.jp/a.htm -->\r\n<HTML>"},
        {late, "http://example.jp/a.htm", "<!-- saved from url=(0023)http://example.jp/a.htm -->\r\n<P>"},
        {early, "http://ex.jp/--><x\"y",
         std::string(100, ' ') + "<!-- saved from url=(0024)http://ex.jp/---%3Cx%22y -->\r\n<HTML>"},
    };
    for (const auto& c : cases) {
        // The call changes the file in place, so each case starts from a fresh copy.
        work_.Write("r.htm", c.text);
        EXPECT_TRUE(WriteSavedFromUrl(work_.File("r.htm"), c.url));
        EXPECT_EQ(ReadText(work_.File("r.htm")).substr(0, c.want.size()), c.want) << c.url;
    }
    work_.Write("r.htm", early);
    // A path that is no web address gives false, and the file must keep its exact content.
    EXPECT_FALSE(WriteSavedFromUrl(work_.File("r.htm"), "/local/a.htm"));
    EXPECT_EQ(ReadText(work_.File("r.htm")), early);
}

}  // namespace
}  // namespace kelva::htmconv

namespace kelva::htmconv {
namespace {

TEST_F(ConversionDriverTest, TheContentCheckCountsItsWordsAndDecidesTheCall) {
    // Without a check dictionary the check cannot run.
    {
        HtmCheckSettings check{};
        check.kindCount = 1;
        check.kinds[0] = 2;
        site_.Write("plain.htm", "<P>text</P>");
        HtmConvOptions o{};
        const std::string source = site_.File("plain.htm");
        o.source = source.c_str();
        o.force = 1;
        HtmConvResult result{};
        EXPECT_EQ(HtmConvFileEx(&block_, &o, &check, nullptr, &result), 0);
        EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    }
    ASSERT_NO_FATAL_FAILURE(StartCheckSession());
    site_.Write("page.htm", "<HTML><BODY><H1>悪語です</H1><P>ふつう</P></BODY></HTML>");
    const std::string report = site_.File("report.txt");
    // With handling 1 the flagged page is delivered. With 2 the call fails and leaves no file, and
    // with 0 it fails but the result file stays. All three set HTMCONV_E_REJECTED, so after a
    // success the error value still tells that something was found.
    const struct {
        uint8_t handling;
        int ok;
        size_t files;
    } cases[] = {{1, 1, 1}, {2, 0, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        fake_.Function<void (*)()>("fake_reset")();
        ASSERT_NO_FATAL_FAILURE(AddCheckWord(DecisiveWord()));
        HtmCheckSettings check{};
        check.kindCount = 2;
        check.kinds[0] = 2;
        check.kinds[1] = 4;
        check.resultHandling = c.handling;
        check.reportPath = report.c_str();
        HtmConvResult result{};
        // Result files of earlier cases stay in work_, so only the difference counts.
        const size_t before = FilesIn(work_);
        EXPECT_EQ(CheckedFile(site_.File("page.htm"), check, result), c.ok) << int(c.handling);
        EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_REJECTED);
        EXPECT_EQ(FilesIn(work_) - before, c.files) << int(c.handling);
        if (c.ok) {
            EXPECT_EQ(result.check, 2);
            EXPECT_EQ(std::vector<int>(result.summary, result.summary + 4), (std::vector<int>{1, 3, 1, 1}));
            ASSERT_EQ(result.documentCount, 1u);
            const unsigned char* bytes = result.documents[0]->check;
            // A document's bytes start with its check bits, followed by the same four numbers as
            // the summary, since this is the only document.
            EXPECT_EQ(std::vector<int>(bytes, bytes + 5), (std::vector<int>{2, 1, 3, 1, 1}));
        }
    }
    // Each flagged call appended its report: the word, in its heading.
    const std::string text = ReadText(report);
    EXPECT_NE(text.find("【文】悪語です\n【単語】\n  \t悪語●：言語\n"), std::string::npos);
    EXPECT_EQ(text.find("ふつう"), std::string::npos);

    // Without the check the same page converts as ever, on an engine
    // without the check dictionary, which comes back with the next check.
    const auto lastInit = fake_.Function<const char* (*)(int)>("fake_last_init");
    HtmConvResult result{};
    ASSERT_EQ(File(site_.File("page.htm"), result), 1) << HtmConvGetError(&block_);
    EXPECT_EQ(result.check, 0);
    // The fake hands back what the engine was last started with, which shows whether the check
    // dictionary was among it.
    EXPECT_EQ(std::string(lastInit(1)).find("check.idx"), std::string::npos) << lastInit(1);

    // Memory input is checked as one document.
    HtmCheckSettings check{};
    check.kindCount = 1;
    check.kinds[0] = 2;
    const std::string page = "<P>悪語</P>";
    HtmMemInput in{page.data(), unsigned(page.size()), 8, 4, 3, 0};
    HtmMemOutput out{};
    // The result handling is still 0 here, so the flagged text fails the call; the settings are
    // changed to 1 further down to get output.
    EXPECT_EQ(HtmConvMemory(&block_, &in, &check, nullptr, &out), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_REJECTED);
    EXPECT_NE(std::string(lastInit(1)).find("check.idx"), std::string::npos) << lastInit(1);

    // The page's keywords count too, in a sentence of their own.
    site_.Write("meta.htm", "<HTML><HEAD><META NAME=\"keywords\" CONTENT=\"ふつう,悪語\"></HEAD>"
                            "<BODY><P>ふつう</P></BODY></HTML>");
    check.resultHandling = 1;
    check.reportPath = report.c_str();
    HtmConvOptions o{};
    const std::string meta = site_.File("meta.htm");
    o.source = meta.c_str();
    o.grade = 1;
    o.form = 4;
    ASSERT_EQ(HtmConvFileEx(&block_, &o, &check, nullptr, &result), 1) << HtmConvGetError(&block_);
    EXPECT_EQ(result.check, 2);
    EXPECT_NE(ReadText(report).find("【文】ふつう,悪語\n【単語】\n  \t悪語●：言語\n"), std::string::npos);
    check.reportPath = nullptr;

    // Watched words with a replacement are contrasted or replaced as the
    // caller asks.
    fake_.Function<void (*)()>("fake_reset")();
    WordAttributes a = DecisiveWord();
    // Level 2 instead of 1 turns the decisive word into a watched one, and the replacement 良語
    // gives the word handling something to show.
    a.level = 2;
    a.word = "良語";
    a.reading = "りょうご";
    ASSERT_NO_FATAL_FAILURE(AddCheckWord(a));
    check.resultHandling = 1;
    const struct {
        uint8_t handling;
        std::string want;
    } shown[] = {
        {1, "<P>悪語<SMALL>(あくご)</SMALL>【良語<SMALL>(りょうご)</SMALL>】</P>"},
        {2, "<P>良語<SMALL>(りょうご)</SMALL></P>"},
        {0, "<P>悪語<SMALL>(あくご)</SMALL></P>"},
    };
    // The page in memory is still 悪語 alone. Handling 1 puts the replacement beside the word, 2
    // puts it in the word's place, and 0 leaves the word with just its reading.
    for (const auto& c : shown) {
        check.wordHandling = c.handling;
        in.form = HTMCONV_FORM_BRACKETS;
        ASSERT_EQ(HtmConvMemory(&block_, &in, &check, nullptr, &out), 1) << HtmConvGetError(&block_);
        EXPECT_EQ(std::string(out.buffer, out.length), c.want) << int(c.handling);
    }
}

TEST_F(ConversionDriverTest, TheCheckOfTheLastConversionIsReadBackDocumentByDocument) {
    ASSERT_NO_FATAL_FAILURE(StartCheckSession());

    // Before any conversion there is nothing to report.
    HtmCheckResult summary{7, 7};
    EXPECT_EQ(HtmGetCheckResult(&block_, &summary), 1);
    EXPECT_EQ(summary.documentCount, 0u);
    EXPECT_EQ(summary.check, 0u);
    HtmDocDetail detail{};
    EXPECT_EQ(HtmGetDocDetail(&block_, 0, &detail), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);

    // A page whose second frame holds a decisive word of category 3.
    fake_.Function<void (*)()>("fake_reset")();
    ASSERT_NO_FATAL_FAILURE(AddCheckWord(DecisiveWord()));
    site_.Write("clean.htm", "<HTML><BODY><P>ふつう</P></BODY></HTML>");
    site_.Write("bad.htm", "<HTML><BODY><P>悪語です</P></BODY></HTML>");
    site_.Write("top.htm", "<HTML><FRAMESET><FRAME SRC=\"clean.htm\"><FRAME SRC=\"bad.htm\"></FRAMESET></HTML>");
    HtmCheckSettings check{};
    check.kindCount = 1;
    check.kinds[0] = 2;
    // The flagged page has to be delivered, or the call would fail before there is a result to
    // compare with the queries.
    check.resultHandling = 1;
    const std::string top = site_.File("top.htm");
    HtmConvResult result{};
    ASSERT_EQ(CheckedFile(top, check, result), 1) << HtmConvGetError(&block_);
    ASSERT_EQ(result.documentCount, 3u);

    EXPECT_EQ(HtmGetCheckResult(&block_, &summary), 1);
    EXPECT_EQ(summary.documentCount, 3u);
    EXPECT_EQ(summary.check, 2u);
    const struct {
        const char* file;
        unsigned bits;
        uint8_t content;
    } docs[] = {{"top.htm", 0, kCheckClear}, {"clean.htm", 0, kCheckClear}, {"bad.htm", 2, kCheckHit}};
    // The order is the table's own, the parent first. The loop ends with detail holding bad.htm,
    // and the checks after it rely on that.
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_EQ(HtmGetDocDetail(&block_, i, &detail), 1) << i;
        EXPECT_EQ(std::string(detail.url), site_.File(docs[i].file)) << i;
        EXPECT_EQ(detail.check, docs[i].bits) << i;
        EXPECT_EQ(detail.status[kContent], docs[i].content) << i;
        EXPECT_EQ(detail.status[kPageRating], kCheckNone) << i;
    }
    // The bad frame's word, counted once at level 1 in category 3.
    EXPECT_EQ(detail.stats[4][3], 1);
    EXPECT_EQ(detail.wordCount, 1u);
    EXPECT_EQ(detail.sentenceCount, 1u);
    // The queries leave the conversion's own results as they were.
    EXPECT_EQ(std::string(result.documents[2]->source), site_.File("bad.htm"));

    // The index equal to the count, and missing blocks, fail without
    // touching anything.
    detail = HtmDocDetail{};
    EXPECT_EQ(HtmGetDocDetail(&block_, 3, &detail), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    EXPECT_EQ(detail.url, nullptr);
    EXPECT_EQ(HtmGetDocDetail(&block_, 0, nullptr), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    EXPECT_EQ(HtmGetCheckResult(&block_, nullptr), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_OTHER);
    // Without a session block there is nowhere to store an error, so the return value of 0 is all
    // the caller gets.
    EXPECT_EQ(HtmGetCheckResult(nullptr, &summary), 0);
    EXPECT_EQ(HtmGetDocDetail(nullptr, 0, &detail), 0);

    // A conversion without the check leaves no documents to report.
    ASSERT_EQ(File(top, result), 1) << HtmConvGetError(&block_);
    EXPECT_EQ(HtmGetCheckResult(&block_, &summary), 1);
    EXPECT_EQ(summary.documentCount, 0u);
    EXPECT_EQ(summary.check, 0u);

    // Without a session: the call-order error.
    HtmConvHandle none{};
    EXPECT_EQ(HtmGetCheckResult(&none, &summary), 0);
    EXPECT_EQ(HtmConvGetError(&none), HTMCONV_E_CALL_ORDER);
}

}  // namespace
}  // namespace kelva::htmconv
