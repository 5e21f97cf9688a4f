// The engine with the dictionaries the build generates: readings of real
// sentences (golden file), and the grade of every kanji the kanji
// dictionary package lists.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "platform/cp932.h"
#include "qelconv.h"

namespace {

class RealDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(HConvInit(KELVA_DIST), 1) << HConvGetError(); }
    void TearDown() override { HConvTerm(); }
};

// The records of a UTF-8 text as "surface/first reading/grade", in UTF-8.
std::string Readings(const std::string& utf8, int grade) {
    std::string text = kelva::platform::FromUtf8(utf8);
    text.push_back('\0');
    HConvPhrase* r = nullptr;
    if (HConvConvert(text.data(), grade, 0, &r) != 1)
        return "failed " + std::to_string(HConvGetError());
    std::string out;
    for (; r; r = r->next) {
        out += out.empty() ? "" : " ";
        out += r->surface;
        out += "/";
        if (r->readingCount)
            out += r->readings[0];
        else if (r->readingState == 1)
            out += "?";
        if (r->grade) out += "/" + std::to_string(r->grade);
    }
    return kelva::platform::ToUtf8(out);
}

// Lines "grade<TAB>text<TAB>records": sentences, and counters, dates and
// place names in everyday phrases.
TEST_F(RealDictionaryTest, GoldenReadings) {
    for (const char* path : {KELVA_HCONV_GOLDEN, KELVA_HCONV_COUNTERS}) {
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::string line;
        int checked = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
            ASSERT_NE(t2, std::string::npos) << line;
            const int grade = std::stoi(line.substr(0, t1));
            const std::string text = line.substr(t1 + 1, t2 - t1 - 1);
            EXPECT_EQ(Readings(text, grade), line.substr(t2 + 1)) << text;
            ++checked;
        }
        EXPECT_GE(checked, 10) << path;
    }
}

std::string Gunzip(const char* path) {
    gzFile f = gzopen(path, "rb");
    std::string out;
    if (!f) return out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    gzclose(f);
    return out;
}

std::string Between(const std::string& s, const std::string& open, const std::string& close) {
    const size_t a = s.find(open);
    if (a == std::string::npos) return {};
    const size_t b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// Every kanji of the package with a code-page-932 code in the graded
// rows: its school grade (kind 1) and proficiency level (kind 2) as the
// engine reports them.
TEST_F(RealDictionaryTest, EveryKanjiOfThePackageHasItsGrade) {
    const std::string xml = Gunzip(KELVA_KANJIDIC_XML);
    ASSERT_FALSE(xml.empty());
    struct Kanji {
        std::string code;
        int grade, jlpt;
    };
    std::vector<Kanji> kanji;
    for (size_t at = 0; (at = xml.find("<character>", at)) != std::string::npos;) {
        const size_t end = xml.find("</character>", at);
        const std::string block = xml.substr(at, end - at);
        at = end;
        auto code = kelva::platform::TryFromUtf8(Between(block, "<literal>", "</literal>"));
        if (!code || code->size() != 2) continue;
        const unsigned c = unsigned(uint8_t((*code)[0])) << 8 | uint8_t((*code)[1]);
        if (c < 0x889F || c > 0xEAA4) continue;
        const std::string g = Between(block, "<grade>", "</grade>");
        const std::string j = Between(block, "<jlpt>", "</jlpt>");
        kanji.push_back({*code, g.empty() ? 0 : std::stoi(g), j.empty() ? 0 : std::stoi(j)});
    }
    ASSERT_GT(kanji.size(), 6000u);
    size_t graded = 0, levelled = 0;
    for (const Kanji& k : kanji) {
        const int want = k.grade >= 1 && k.grade <= 6 ? k.grade : k.grade == 8 ? 7 : 10;
        graded += want != 10;
        EXPECT_EQ(HConvGetStringGrade(k.code.c_str()), want) << kelva::platform::ToUtf8(k.code);
    }
    ASSERT_EQ(HConvSelectFilterDic(0x10), 1);
    for (const Kanji& k : kanji) {
        const int want = k.jlpt >= 1 && k.jlpt <= 4 ? 5 - k.jlpt : 10;
        levelled += want != 10;
        EXPECT_EQ(HConvGetStringGrade(k.code.c_str()), want) << kelva::platform::ToUtf8(k.code);
    }
    // The common-use kanji of JIS X 0208, and the old test's 2,230.
    EXPECT_EQ(graded, 2132u);
    EXPECT_EQ(levelled, 2230u);
}

}  // namespace
