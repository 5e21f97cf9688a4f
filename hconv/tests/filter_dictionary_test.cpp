// The grade filter: the level of each kanji and the hardest kanji of a
// text, from well-formed and from damaged files.
#include "filter_dictionary.h"

#include "engine_fixture.h"
#include "platform/file_io.h"

namespace kelva::hconv::test {
namespace {

// Writes small filter files to a temporary folder and checks the grades read back from them. Each
// listed kanji has one or more labels, and a text takes the grade of its hardest kanji. SetUp
// writes kinds 1 and 2, and the kind given to Load picks between them. The last test goes through
// the engine's exports and the engine's own fixture instead.
class FilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFilter(folder_, 1,
                    {{Code("一"), {"１"}},
                     {Code("右"), {"１"}},
                     {Code("漢"), {"３"}},
                     {Code("字"), {"２"}},
                     {Code("界"), {"５"}},
                     {Code("行"), {"３", "１"}},
                     {Code("亜"), {"中"}},
                     {Code("唖"), {"高"}},
                     {Code("娃"), {"Ｘ", "１"}}});  // an unknown label ends the list
        // Kind 2 counts the other way round: label ４ gives grade 1 and label １ gives grade 4,
        // which is 5 less the label.
        WriteFilter(folder_, 2, {{Code("一"), {"４"}}, {Code("亜"), {"１"}}});
    }
    testing::TempFolder folder_{"hconv-filter"};
};

TEST_F(FilterTest, StringGrades) {
    FilterDictionary f;
    ASSERT_TRUE(f.Load(folder_.Path() + "/", 1));
    // 行 is listed as ３ and １ and counts as 1, so 一行右 stays at 1. Kana give 0; the unlisted 鬱 gives
    // 10, above the 8 of 唖.
    struct {
        std::string text;
        int grade;
    } cases[] = {
        {"字界", 5},     {"行", 1}, {"一行右", 1},  {"亜", 7},  {"唖", 8},    {"一唖", 8},
        {"かなカナ", 0}, {"", 0},   {"一鬱字", 10}, {"娃", 10}, {"鬱唖", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(f.StringGrade(c.text.c_str()), c.grade) << c.text;
}

TEST_F(FilterTest, LevelAboveAReadersGrade) {
    FilterDictionary f;
    ASSERT_TRUE(f.Load(folder_.Path() + "/", 1));
    // Level 0 means the kanji is not above the reader's grade. The top differs from StringGrade: 唖
    // has grade 8 there but level 10 here for grade 7, and at grade 8 even the unlisted 鬱 gives 0.
    struct {
        const char* kanji;
        int grade, level;
    } cases[] = {
        {"字", 0, 2},  {"字", 2, 0}, {"行", 0, 1},  {"行", 2, 0}, {"亜", 6, 7},  {"亜", 7, 0},
        {"唖", 7, 10}, {"唖", 8, 0}, {"鬱", 7, 10}, {"鬱", 8, 0}, {"娃", 0, 10},
    };
    for (const auto& c : cases) {
        const uint16_t code = uint16_t(uint8_t(c.kanji[0]) << 8 | uint8_t(c.kanji[1]));
        EXPECT_EQ(f.LevelAbove(code, c.grade), c.level) << c.kanji << " " << c.grade;
    }
    FilterDictionary j;
    ASSERT_TRUE(j.Load(folder_.Path() + "/", 2));
    EXPECT_EQ(j.StringGrade("一"), 1);
    EXPECT_EQ(j.StringGrade("亜"), 4);
}

TEST_F(FilterTest, DamagedFilesAreReadWithinTheirBounds) {
    std::string data;
    std::string index = FilterIndex({{Code("一"), {"１"}}, {Code("漢"), {"３"}}}, data);
    // 漢's slot claims 200 entries; a kanji's slot points past the data.
    const size_t kan = size_t(Code("漢") - 0x889F) * 5;
    index[kan] = char(200);
    // ichi is the slot of 字, which this index does not list.
    const size_t ichi = size_t(Code("字") - 0x889F) * 5;
    index[ichi] = 1;
    index[ichi + 1] = char(0xFF);
    index[ichi + 4] = char(0x7F);
    struct {
        std::string index, data;
        std::string text;
        int grade;
    } cases[] = {
        {index, data, "漢", 3},
        {index, data, "字", 10},
        {index.substr(0, 10), data, "漢", 10},               // a short index
        {index, data.substr(0, data.size() - 1), "漢", 10},  // the last entry cut short
        {index, "", "一", 10},
    };
    for (const auto& c : cases) {
        folder_.Write("QELFlt.idx", c.index);
        folder_.Write("QELFlt.dic", c.data);
        FilterDictionary f;
        // Load accepts each damaged pair. What cannot be read counts as unlisted and gives 10,
        // while 漢 keeps its 3 in the first case because its real entry comes before the data ends.
        ASSERT_TRUE(f.Load(folder_.Path() + "/", 1));
        EXPECT_EQ(f.StringGrade(c.text.c_str()), c.grade) << c.text;
    }
    FilterDictionary f;
    EXPECT_FALSE(f.Load(folder_.Path() + "/missing/", 1));
    EXPECT_EQ(f.Kind(), 0);
    EXPECT_EQ(f.StringGrade("一"), 10) << "nothing loaded: every kanji is unlisted";
}

TEST_F(EngineTest, SelectingAFilterKindLoadsItOnce) {
    WriteFilter(folder_, 2, {{Code("一"), {"３"}}});
    Start();
    EXPECT_EQ(HConvGetStringGrade("一"), 1);
    ASSERT_EQ(HConvSelectFilterDic(0x10), 1);
    EXPECT_EQ(HConvGetStringGrade("一"), 2);
    // Were the emptied file read, 一 would become 10 and not stay at 2.
    folder_.Write("QELFltj.dic", "");  // a second select must not read it again
    ASSERT_EQ(HConvSelectFilterDic(0x13), 1);
    EXPECT_EQ(HConvGetStringGrade("一"), 2);
    // Going back to kind 1 drops kind 2, so the next 0x10 has to read the files again and meets
    // the deleted one.
    ASSERT_EQ(HConvSelectFilterDic(0x00), 1);
    EXPECT_EQ(HConvGetStringGrade("一"), 1);
    ASSERT_TRUE(platform::DeleteFile(folder_.File("QELFltj.dic")));
    EXPECT_EQ(HConvSelectFilterDic(0x10), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_FILTER));
    EXPECT_EQ(HConvGetStringGrade("一"), 10) << "no filter is left loaded";
}

}  // namespace
}  // namespace kelva::hconv::test
