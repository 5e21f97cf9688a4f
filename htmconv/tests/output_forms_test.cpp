// The rendering pass over hand-made word streams: the five forms at a
// grade, words without markup, replacement words, text inside attributes,
// the page encodings, roman readings, and the tags that are rewritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_pass.h"

namespace kelva::htmconv {
namespace {

// Builds small marker streams by hand, renders them with RenderStream and compares the resulting
// HTML byte for byte. The builders nest: Replacement makes the attribute part of a Word, words and
// loose text make up a run, and Block wraps the run together with the tags it refers to. Render
// holds the context, document table and options that the renderer needs, and a test changes these
// between calls to see the same stream come out differently. Every marker starts with the byte FF,
// which is no part of a two-byte Shift-JIS character and so cannot be confused with text.
const std::string M = "\xFF";

// A word record: grade, surface, reading, flags.
std::string Word(int grade, const std::string& surface, const std::string& reading,
                 uint8_t flags = kWordFlags, const std::string& attributes = "") {
    // The grade is stored one higher, so grade 0 becomes the byte 1. The surface has no length and
    // runs up to the next word marker, which lets it contain tag references; the reading has a
    // one-byte length and must stay below 256 bytes.
    return M + "\xEE" + char(flags) + char(grade + 1) + surface + M + "\xED" +
           char(reading.size()) + reading + M + "\xEC" + attributes;
}

// The tags follow the run in a list of their own. The run refers to them by FF E2 and a number
// counted from 1, so the first tag is 1.
std::string Block(const std::string& run, const std::vector<std::string>& tags = {}) {
    std::string b = M + "\xE7" + M + "\xEB" + run + M + "\xEA";
    for (const std::string& t : tags) b += M + "\xE9" + t + M + "\xE8";
    return b + M + "\xE6";
}

// The context points at the heap and the work folder inside this same object, so a Render must
// stay where it was made and not be copied.
struct Render {
    SessionHeap heap;
    HtmConvContext c{};
    DocTable table;
    RenderOptions o;
    char work[16] = "/work";
    Render() {
        c.heap = &heap;
        c.workFolder = work;
        table.count = 1;
        table.docs[0].encoding = kEncodingShiftJis;
        table.docs[0].url = "/site/page.htm";
        // Tags are rewritten only for pages read from files; the last test turns this on to see
        // them left alone.
        o.memoryInput = false;
    }
    // Setting the used count back to 0 lets each stream replace the previous one, so one Render
    // can serve several calls.
    std::string operator()(const std::string& stream) {
        c.firstPass.used = 0;
        EXPECT_TRUE(AppendBuffer(c, c.firstPass, stream.data(), stream.size()));
        std::string out;
        EXPECT_EQ(RenderStream(c, o, table, 0, 0, stream.size(), out), 0);
        return out;
    }
};

// Two bytes per character, so 4 and 6 bytes; the length bytes written by hand further down rely on
// this.
const std::string kKanji = "漢字", kReading = "かんじ";

// A word gets its reading only when its grade is greater than the level: grade 2 at level 1 is
// marked up, grade 2 at level 2 stays plain. Forms 3 and 9 give the same result.
TEST(OutputFormsTest, EachFormWritesTheReadingOfWordsAboveTheGrade) {
    const std::string ruby = "<RUBY><RB>漢字</RB><RP>(</RP><RT><BIG>かんじ</BIG></RT><RP>)</RP></RUBY>";
    const struct {
        int form, level, grade;
        uint8_t flags;
        std::string want;
    } cases[] = {
        {4, 1, 2, kWordFlags, ruby},
        {4, 2, 2, kWordFlags, "漢字"},
        {4, 0, 1, kWordFlags, ruby},
        {3, 1, 2, kWordFlags, "漢字<SMALL>(かんじ)</SMALL>"},
        {9, 1, 2, kWordFlags, "漢字<SMALL>(かんじ)</SMALL>"},
        {5, 1, 2, kWordFlags, "<SPAN TITLE=\"かんじ\">漢字</SPAN>"},
        {1, 1, 2, kWordFlags, "かんじ"},
        {2, 1, 2, kWordFlags, "　かんじ"},
        {1, 3, 2, kWordFlags, "漢字"},
        // Inside TITLE, BUTTON and the like: the bare reading, whatever the
        // form.
        {4, 1, 2, kWordFlags | kWordNoMarkup, "かんじ"},
        {5, 1, 2, kWordFlags | kWordNoMarkup, "かんじ"},
        {4, 3, 2, kWordFlags | kWordNoMarkup, "漢字"},
    };
    for (const auto& c : cases) {
        Render r;
        r.o.form = uint8_t(c.form);
        r.o.level = uint8_t(c.level);
        // All cases start with the same FF E5 mark, but only form 2 expects a space in front of
        // the reading.
        const std::string out = r(Block(M + "\xE5" + Word(c.grade, kKanji, kReading, c.flags)));
        EXPECT_EQ(out, c.want) << "form " << c.form << " level " << c.level;
    }
}

// In form 1 the reading takes the place of the surface, so a tag between 漢 and 字 has to find a new
// place: the three characters of かんじ are split after the first, at a character boundary. A tag in
// front of the surface stays in front of the markup.
TEST(OutputFormsTest, TagsInsideAWordKeepTheirPlaces) {
    Render r;
    r.o.form = 1;
    r.o.level = 0;
    const std::string stream = Block(Word(3, "漢" + M + "\xE2\x01" + "字", kReading), {"<B>"});
    EXPECT_EQ(r(stream), "か<B>んじ");
    r.o.form = 4;
    // Markup never cuts through the page's elements: the tag follows the
    // word.
    EXPECT_EQ(r(stream),
              "<RUBY><RB>漢字</RB><RP>(</RP><RT><BIG>かんじ</BIG></RT><RP>)</RP></RUBY><B>");
    r.o.form = 5;
    EXPECT_EQ(r(Block(Word(3, M + "\xE2\x01" + kKanji, kReading), {"<B>"})),
              "<B><SPAN TITLE=\"かんじ\">漢字</SPAN>");
}

// Attribute part: kind 2, categories, mode; the replacement with its grade,
// word and reading.
std::string Replacement(uint8_t mode, const std::string& word, int grade, const std::string& reading) {
    std::string a = M + "\xE4" + char(2) + char(255) + char(255) + char(mode);
    // Without a word the part ends at once, with neither grade nor length; the renderer then
    // writes one ● for each character of the surface, so 漢字 becomes ●●.
    if (word.empty()) return a + M + "\xE3";
    a += char(grade + 1);
    a += char(word.size());
    a += word;
    if (!reading.empty()) a += M + "\xE3" + char(reading.size()) + reading;
    return a;
}

// Mode 2 puts the replacement in 【】 behind the word, mode 1 puts it in the word's place. Both
// grades are 3 and the level is 1, so the word and its replacement each get their reading. In form
// 1 the replaced word survives as the title, in form 4 it does not.
TEST(OutputFormsTest, ReplacementWordsAreContrastedOrPutInPlace) {
    const struct {
        int form;
        uint8_t mode;
        std::string word, reading, want;
    } cases[] = {
        {4, 2, "言葉", "ことば",
         "<RUBY><RB>漢字</RB><RP>(</RP><RT><BIG>かんじ</BIG></RT><RP>)</RP></RUBY>【<RUBY><RB>言葉"
         "</RB><RP>(</RP><RT><BIG>ことば</BIG></RT><RP>)</RP></RUBY>】"},
        {3, 2, "言葉", "ことば", "漢字<SMALL>(かんじ)</SMALL>【言葉<SMALL>(ことば)</SMALL>】"},
        {1, 2, "言葉", "ことば", "かんじ【ことば】"},
        {1, 1, "言葉", "ことば", "<SPAN TITLE=\"かんじ\">ことば</SPAN>"},
        {1, 1, "", "", "<SPAN TITLE=\"かんじ\">●●</SPAN>"},
        {4, 1, "", "", "●●"},
        {5, 2, "言葉", "ことば", "<SPAN TITLE=\"かんじ【言葉(ことば)】\">漢字</SPAN>"},
    };
    for (const auto& c : cases) {
        Render r;
        r.o.form = uint8_t(c.form);
        r.o.level = 1;
        const std::string out = r(Block(Word(3, kKanji, kReading, kWordFlags, Replacement(c.mode, c.word, 3, c.reading))));
        EXPECT_EQ(out, c.want) << "form " << c.form << " mode " << int(c.mode);
    }
}

// The replacement text goes into a TITLE value here, so quotes, angle brackets and ampersands have
// to come out as entities. It has no reading, so no parentheses follow it.
TEST(OutputFormsTest, TextInsideAnAttributeNeverEndsItOrOpensATag) {
    Render r;
    r.o.form = 5;
    r.o.level = 1;
    const std::string evil = "\"><SCRIPT>&";
    const std::string out =
        r(Block(Word(3, kKanji, kReading, kWordFlags, Replacement(2, evil, 3, ""))));
    EXPECT_EQ(out, "<SPAN TITLE=\"かんじ【&quot;&gt;&lt;SCRIPT&gt;&amp;】\">漢字</SPAN>");
    // The replace form's title holds the surface without its tags.
    r.o.form = 1;
    // Grade 0 is not above level 1, so the title shows the surface and not かんじ as in the test
    // before. The tag from inside the word is kept, but moves behind the replacement.
    const std::string tagged = Block(
        Word(0, "漢" + M + "\xE2\x01" + "字", kReading, kWordFlags, Replacement(1, "語", 3, "")),
        {"<B title=\"x\">"});
    EXPECT_EQ(r(tagged), "<SPAN TITLE=\"漢字\">語<B title=\"x\"></SPAN>");
}

// The stream is Shift-JIS whatever the page uses; only the output is converted. In JIS each
// Japanese piece must switch back to ASCII before the next markup, as the escape sequences around
// 漢 show. In EUC a half-width katakana takes the prefix 8E, so B1 becomes 8E B1.
TEST(OutputFormsTest, ResultsAreWrittenInThePagesEncoding) {
    Render r;
    r.o.form = 4;
    r.o.level = 0;
    r.table.docs[0].encoding = kEncodingJis;
    const std::string jis = r(Block("a" + Word(2, "\x8A\xBF", "\x82\xA9\x82\xF1")));
    EXPECT_EQ(jis, "a<RUBY><RB>\x1B$B4A\x1B(B</RB><RP>(</RP><RT><BIG>\x1B$B$+$s\x1B(B</BIG></RT><RP>)</RP></RUBY>");
    r.table.docs[0].encoding = kEncodingEuc;
    EXPECT_EQ(r(Block("\xB1" + Word(0, "\x8A\xBF", "\x82\xA9\x82\xF1"))),
              "\x8E\xB1\xB4\xC1");
    r.table.docs[0].encoding = kEncodingShiftJis;
    // The half-width Japanese full stop and comma come out as ASCII ones.
    EXPECT_EQ(r(Block("\xA1\xA4")), ".,");
}

TEST(OutputFormsTest, RomanReadingsFollowTheLongVowelStyleAndArePadded) {
    // Style 1 shortens a long vowel, 2 leaves it, 3 writes a circumflex as an entity unless the
    // last argument is true, and 9 drops the pair altogether.
    EXPECT_EQ(LongVowels("toukyou", 1, false), "tokyo");
    EXPECT_EQ(LongVowels("toukyou", 2, false), "toukyou");
    EXPECT_EQ(LongVowels("toukyou", 3, false), "t&ocirc;ky&ocirc;");
    EXPECT_EQ(LongVowels("toukyou", 3, true), "toukyou");
    EXPECT_EQ(LongVowels("sensei", 1, false), "sense");
    EXPECT_EQ(LongVowels("kaa ia", 9, false), "k ia");

    Render r;
    r.o.form = 4;
    r.o.level = 0;
    r.o.romeOn = true;
    // With this at 0 even a grade 0 kana word gets roman letters at level 0. Its 12 letters stand
    // over 12 bytes and are padded by one space too.
    r.o.wordsOnly = 0;
    r.o.longVowel = 2;
    // 漢字 (4 bytes) over "kanji" (5): one padding space; a kana word gets
    // its roman letters too.
    EXPECT_EQ(r(Block(Word(2, kKanji, "kanji") + Word(0, "ひらがなです", "hiraganadesu"))),
              "<RUBY><RB>漢字</RB><RP>(</RP><RT><BIG>kanji　</BIG></RT><RP>)</RP></RUBY>"
              "<RUBY><RB>ひらがなです</RB><RP>(</RP><RT><BIG>hiraganadesu　</BIG></RT><RP>)</RP></RUBY>");
    r.o.form = 2;
    EXPECT_EQ(r(Block(M + "\xE5" + "a。b、")), " a.b,");
}

// A frame source is replaced only if it names a document that has a result file: menu.htm becomes
// the work folder plus that file, while gone.htm has none and stays. The refresh address is
// resolved against the page's own folder and loses its inner quotes.
TEST(OutputFormsTest, FrameSourcesJumpMenusAndRefreshesArePointedRight) {
    Render r;
    r.o.form = 4;
    r.table.count = 3;
    r.table.docs[0].url = "/site/top.htm";
    r.table.docs[1].url = "/site/menu.htm";
    r.table.docs[1].resultFile = "qlr00042.htm";
    r.table.docs[2].url = "/site/gone.htm";  // not converted
    const std::vector<std::string> tags = {
        "<FRAME SRC=\"menu.htm\">",
        "<FRAME SRC=\"menu.htm#top\">",
        "<IFRAME SRC=\"gone.htm\">",
        "<OPTION VALUE=\"next.htm\">",
        "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL='next.htm' \">",
        "<IMG ALT=\"" + M + "\xEE\x81\x07\x04" + kKanji + M + "\xED\x06" + kReading + M + "\xEC\">",
    };
    std::string run;
    for (int i = 1; i <= 6; ++i) run += M + "\xE2" + char(i);
    const std::string stream = Block(run, tags);
    // The word in ALT has the grade byte 7, so grade 6: above level 3, which gives the reading,
    // but not above level 6 further down.
    r.o.level = 3;
    EXPECT_EQ(r(stream),
              "<FRAME SRC=\"/work/qlr00042.htm\"><FRAME SRC=\"menu.htm#top\"><IFRAME SRC=\"gone.htm\">"
              "<OPTION VALUE=\"next.htm\"><META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=/site/next.htm\">"
              "<IMG ALT=\"かんじ\">");
    // Inside a frame the jump menu becomes absolute; at grade 6 the ALT
    // word stays.
    r.table.docs[0].depth = 1;
    r.o.level = 6;
    const std::string framed = r(stream);
    EXPECT_NE(framed.find("<OPTION VALUE=\"/site/next.htm\">"), std::string::npos);
    EXPECT_NE(framed.find("<IMG ALT=\"漢字\">"), std::string::npos);
    // Text from memory is written with its tags as they are.
    r.o.memoryInput = true;
    EXPECT_NE(r(stream).find("<FRAME SRC=\"menu.htm\">"), std::string::npos);
}

}  // namespace
}  // namespace kelva::htmconv
