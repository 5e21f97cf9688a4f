// Real-looking pages through the staged library on the generated
// dictionaries: each output form at two grades against golden files, the
// same pages in EUC-JP and JIS, a frameset converted into result files,
// and a hostile page.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

const std::string kStaged = KELVA_DIST;
const std::string kPages = KELVA_TEST_PAGES;

std::string Read(const std::string& path) {
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    return text ? *text : std::string();
}

// Independent of the library: glibc's converters.
std::string GlibcConvert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return {};
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv(cd, nullptr, nullptr, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

class ConversionDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Open(kStaged + "/libQelHTM.so")) << library_.Error();
        init_ = library_.Function<decltype(&HtmConvInit)>("HtmConvInit");
        term_ = library_.Function<decltype(&HtmConvTerm)>("HtmConvTerm");
        error_ = library_.Function<decltype(&HtmConvGetError)>("HtmConvGetError");
        memory_ = library_.Function<decltype(&HtmConvMemory)>("HtmConvMemory");
        file_ = library_.Function<decltype(&HtmConvFile)>("HtmConvFile");
        ASSERT_TRUE(init_ && term_ && error_ && memory_ && file_);
        ASSERT_EQ(init_(&block_, tmp_.Path().c_str(), work_.Path().c_str()), 1) << error_(&block_);
    }
    void TearDown() override { term_(&block_); }

    std::string Memory(const std::string& page, int grade, int form, int encoding = 0,
                       const HtmRomeOptions* rome = nullptr) {
        HtmMemInput in{page.data(), unsigned(page.size()), uint8_t(grade), uint8_t(form),
                       uint8_t(encoding), 0};
        HtmMemOutput out{};
        EXPECT_EQ(memory_(&block_, &in, nullptr, rome, &out), 1) << error_(&block_);
        return std::string(out.buffer ? out.buffer : "", out.length);
    }

    platform::SharedLibrary library_;
    decltype(&HtmConvInit) init_ = nullptr;
    decltype(&HtmConvTerm) term_ = nullptr;
    decltype(&HtmConvGetError) error_ = nullptr;
    decltype(&HtmConvMemory) memory_ = nullptr;
    decltype(&HtmConvFile) file_ = nullptr;
    testing::TempFolder tmp_{"htmdt"};
    testing::TempFolder work_{"htmdw"};
    HtmConvHandle block_{};
};

// Compares with the golden file, or writes it when KELVA_UPDATE_GOLDEN is
// set.
void Golden(const std::string& name, const std::string& got) {
    const std::string path = kPages + "/golden/" + name;
    if (std::getenv("KELVA_UPDATE_GOLDEN")) {
        std::error_code ec;
        ASSERT_TRUE(platform::ReplaceFile(path, got, ec)) << path;
        return;
    }
    const std::string want = Read(path);
    ASSERT_FALSE(want.empty()) << "no golden file " << path;
    EXPECT_EQ(got, want) << name;
}

TEST_F(ConversionDataTest, PagesInEveryFormAtTwoGradesMatchTheirGoldenFiles) {
    for (const char* page : {"news", "school", "frames"}) {
        const std::string text = Read(kPages + "/" + page + ".htm");
        ASSERT_FALSE(text.empty());
        for (int grade : {1, 4}) {
            for (int form = 1; form <= 5; ++form) {
                const std::string sjis = Memory(text, grade, form);
                Golden(std::string(page) + "-g" + std::to_string(grade) + "-f" +
                           std::to_string(form) + ".htm",
                       sjis);
                // The same page in EUC-JP and JIS comes back in its own
                // encoding with the same text.
                for (const char* encoding : {"EUC-JP", "ISO-2022-JP"}) {
                    const std::string page2 = GlibcConvert(text, encoding, "CP932");
                    ASSERT_FALSE(page2.empty());
                    const std::string out = Memory(page2, grade, form);
                    EXPECT_EQ(GlibcConvert(out, "CP932", encoding), sjis)
                        << page << " " << encoding << " form " << form;
                }
            }
        }
        // Roman letters: the main program's options (the whole text, long
        // vowels as both vowels) in ruby; words above the grade only, with
        // circumflexes, in brackets; spaced words asked for as hiragana.
        const struct {
            const char* name;
            int grade, form;
            HtmRomeOptions rome;
        } romans[] = {
            {"-g4-f4-roman.htm", 4, HTMCONV_FORM_RUBY, {1, 2, 2, 1, 0}},
            {"-g1-f3-roman-words.htm", 1, HTMCONV_FORM_BRACKETS, {2, 3, 1, 2, 1}},
            {"-g4-f1-roman-words.htm", 4, HTMCONV_FORM_HIRAGANA, {1, 1, 2, 3, 1}},
        };
        for (const auto& r : romans) {
            const std::string sjis = Memory(text, r.grade, r.form, 0, &r.rome);
            Golden(std::string(page) + r.name, sjis);
            const std::string page2 = GlibcConvert(text, "EUC-JP", "CP932");
            EXPECT_EQ(GlibcConvert(Memory(page2, r.grade, r.form, 0, &r.rome), "CP932", "EUC-JP"), sjis)
                << page << r.name;
        }
    }
}

TEST_F(ConversionDataTest, RubyGoesAboveTheKanjiAboveTheGradeOnly) {
    const std::string text = Read(kPages + "/news.htm");
    const std::string g1 = Memory(text, 1, HTMCONV_FORM_RUBY);
    const std::string g6 = Memory(text, 6, HTMCONV_FORM_RUBY);
    // 市立図書館 (kanji up to grade 3) gets its reading at grade 1, over
    // its kanji only (not over the particle after it), and none at grade
    // 6, where 一 and 日 (grade 1) get none either.
    EXPECT_NE(g1.find("<RUBY><RB>市立図書館</RB><RP>(</RP><RT><BIG>しりつとしょかん</BIG></RT><RP>)</RP>"
                      "</RUBY>が"),
              std::string::npos);
    EXPECT_EQ(g6.find("図書館</RB>"), std::string::npos);
    EXPECT_NE(g6.find("図書館が"), std::string::npos);
    EXPECT_NE(g1.find("四月一日、"), std::string::npos);
    // The title is no place for markup: its words are bare readings.
    const size_t t0 = g1.find("<TITLE>"), t1 = g1.find("</TITLE>");
    ASSERT_NE(t1, std::string::npos);
    EXPECT_EQ(g1.substr(t0, t1 - t0).find("<RUBY>"), std::string::npos);
    // The ALT text carries plain readings, never markup.
    const size_t alt = g1.find("ALT=\"");
    ASSERT_NE(alt, std::string::npos);
    EXPECT_EQ(g1.substr(alt, g1.find('"', alt + 5) - alt).find('<'), std::string::npos);
}

TEST_F(ConversionDataTest, AFramesetBecomesResultFilesThatPointAtEachOther) {
    testing::TempFolder site{"htmsite"};
    for (const char* name : {"frames.htm", "menu.htm", "body.htm"})
        site.Write(name, Read(kPages + "/" + name));
    HtmConvOptions o{};
    const std::string source = site.File("frames.htm");
    o.source = source.c_str();
    o.grade = 2;
    o.form = HTMCONV_FORM_RUBY;
    o.force = 1;
    HtmConvResult result{};
    ASSERT_EQ(file_(&block_, &o, &result), 1) << error_(&block_);
    ASSERT_EQ(result.documentCount, 3u);
    std::map<std::string, std::string> results;  // source name -> result text
    for (unsigned i = 0; i < 3; ++i) {
        const HtmDocResult& d = *result.documents[i];
        ASSERT_TRUE(std::regex_match(d.resultFile, std::regex("qlr[0-9]{5}\\.htm")));
        EXPECT_EQ(d.level, i == 0 ? 0 : 1);
        const std::string name = std::string(d.source).substr(site.Path().size() + 1);
        results[name] = Read(work_.File(d.resultFile));
        results[name + ":file"] = d.resultFile;
    }
    const std::string& top = results["frames.htm"];
    EXPECT_NE(top.find("SRC=\"" + work_.Path() + "/" + results["menu.htm:file"] + "\""),
              std::string::npos)
        << top;
    EXPECT_NE(top.find("SRC=\"" + work_.Path() + "/" + results["body.htm:file"] + "\""),
              std::string::npos);
    // The page keeps working from the work folder.
    EXPECT_NE(top.find("<BASE href=\"" + source + "\">"), std::string::npos) << top;
    // A jump menu inside a frame and a refresh point at absolute addresses.
    EXPECT_NE(results["menu.htm"].find("VALUE=\"" + site.Path() + "/history.htm\""),
              std::string::npos)
        << results["menu.htm"];
    EXPECT_NE(results["body.htm"].find("URL=" + site.Path() + "/body.htm\""), std::string::npos)
        << results["body.htm"];
    EXPECT_NE(results["body.htm"].find("<RUBY>"), std::string::npos);
}

TEST_F(ConversionDataTest, AHostilePageConvertsWithoutInjection) {
    std::string page = "<HTML><BODY><P>\x8A\xBF<B>\x8E\x9A</B>\"'<\xFF\xFF\x8A\xBF\x8E\x9A";
    page += "<IMG ALT=\"\x8A\xBF\x8E\x9A\"\" onerror=\"x\">";
    for (int i = 0; i < 10000; ++i) page += "<DIV>";
    page += "\x8A\xBF\x8E\x9A";
    for (int i = 0; i < 10000; ++i) page += "</DIV>";
    std::string run;
    while (run.size() < 5 * 1024 * 1024) run += "\x8A\xBF\x8E\x9A\x82\xC6\x8A\xBF\x8E\x9A";
    page += run + "</BODY></HTML>";
    for (int form = 1; form <= 5; ++form) {
        const std::string out = Memory(page, 0, form);
        EXPECT_GT(out.size(), run.size());
        EXPECT_EQ(out.find('\xFF'), std::string::npos);
        // No reading ever opens an attribute of its own.
        EXPECT_EQ(out.find("TITLE=\"\"") , std::string::npos);
    }
}

}  // namespace
}  // namespace kelva::htmconv
