/*
 * Checks what CSystemConfig holds after Load for an absent, a partial and a badly edited
 * Config.dat. The fixture points a configuration at its program folder; a test writes the file
 * there with Install, if it wants one, before it calls Load. Loading also changes state outside
 * the object, namely the trace switch and the configured first page, and the fixture turns the
 * trace switch off again afterwards.
 */
#include "foundation/system_config.h"

#include <gtest/gtest.h>

#include "foundation/logs.h"
#include "foundation/option_groups.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

// Holds one configuration that is aimed at the fixture's folder but not yet loaded, so a test can
// still decide what the file contains.
class SystemConfigTest : public SettingsFixture {
  protected:
    void SetUp() override {
        // The base set-up goes first because the next line uses its program folder.
        SettingsFixture::SetUp();
        config_.SetPath(ProgramFolder());
    }
    void TearDown() override {
        // The trace switch belongs to the process and not to config_, so a test that loads a file
        // with tracing on would otherwise leave it on for the tests after it.
        SetTraceSwitch("しない");
        SettingsFixture::TearDown();
    }
    void Install(const std::string& content) {
        WriteBytes(ProgramFolder() + "Config.dat", content);
    }
    // Reads the sets back through GetColorPattern, as many as the count says, so the tests see
    // what a caller would get and not the stored vector.
    std::vector<ColorPattern> Patterns() const {
        std::vector<ColorPattern> all;
        for (int i = 0; i < config_.m_colorPatternCount; ++i) {
            ColorPattern p;
            config_.GetColorPattern(i, p.text, p.link, p.activeLink, p.visitedLink, p.background);
            all.push_back(p);
        }
        return all;
    }
    CSystemConfig config_;
};

// Compares all five colours of a set; the tests use it in place of an equality operator.
bool Same(const ColorPattern& a, const ColorPattern& b) {
    return a.text == b.text && a.link == b.link && a.activeLink == b.activeLink &&
           a.visitedLink == b.visitedLink && a.background == b.background;
}

// Install is not called, so there is no file, and Load must still succeed.
TEST_F(SystemConfigTest, NoFileGivesTheDefaultsAndTheFiveBuiltInSets) {
    ASSERT_TRUE(config_.Load());
    EXPECT_EQ(config_.m_colorPatternCount, 5);
    const ColorPattern expected[] = {
        {RGB(255, 255, 255), RGB(153, 255, 255), RGB(153, 255, 255), RGB(153, 255, 255),
         RGB(0, 0, 0)},
        {RGB(0, 0, 0), RGB(0, 0, 140), RGB(0, 0, 140), RGB(0, 0, 140), RGB(255, 255, 255)},
        {RGB(220, 220, 0), RGB(100, 178, 255), RGB(100, 178, 255), RGB(100, 178, 255),
         RGB(0, 0, 0)},
        {RGB(255, 255, 255), RGB(215, 201, 0), RGB(215, 201, 0), RGB(215, 201, 0), RGB(0, 0, 170)},
        {RGB(0, 0, 0), RGB(0, 87, 255), RGB(150, 122, 0), RGB(150, 122, 0), RGB(255, 255, 255)},
    };
    auto sets = Patterns();
    // An assertion, because the loop below indexes five elements.
    ASSERT_EQ(sets.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(sets[i], expected[i])) << i;
    EXPECT_EQ(config_.m_maxZoom, 600u);
    EXPECT_EQ(config_.m_minZoom, 100u);
    EXPECT_EQ(config_.m_zoomStep, 20u);
    EXPECT_EQ(config_.m_zoomTemplateAll, "BODY,FRAME{zoom:%TEXT_ZOOM%%;}");
    EXPECT_EQ(config_.m_speechDictionaries[0], UserFolder() + "VoFile/Kelvasys.lad");
    EXPECT_EQ(config_.m_speechDictionaries[1], UserFolder() + "VoFile/Kelvausr.lad");
    // The third dictionary has no default file name, so just the folder remains.
    EXPECT_EQ(config_.m_speechDictionaries[2], UserFolder() + "VoFile/");
    EXPECT_FALSE(IsTraceOn());

    ColorPattern p;
    // An index past the end and a negative one both fall back to the first set instead of failing.
    config_.GetColorPattern(7, p.text, p.link, p.activeLink, p.visitedLink, p.background);
    EXPECT_TRUE(Same(p, expected[0]));
    config_.GetColorPattern(-1, p.text, p.link, p.activeLink, p.visitedLink, p.background);
    EXPECT_TRUE(Same(p, expected[0]));
}

// The file announces two colour sets but describes one. Numbering in the file starts at 1, so the
// keys ending in 1 fill index 0, and index 1 gets white text and links on black. An entry left
// out, such as the second dictionary, keeps its default.
TEST_F(SystemConfigTest, ReadsTheFileAndFillsMissingSetsWithWhiteOnBlack) {
    Install(
        "[入力支援]\r\n"
        "定型色指定パターン数=2\r\n"
        "定型色指定（文字色）1=1,2,3\r\n"
        "定型色指定（LINK）1=4,5,6\r\n"
        "定型色指定（ALINK）1=7,8,9\r\n"
        "定型色指定（VLINK）1=10,11,12\r\n"
        "定型色指定（背景色）1=13,14,15\r\n"
        "最大拡大率=400\r\n"
        "[音声合成ユーザ辞書]\r\n"
        "ユーザ辞書01=mine.lad\r\n"
        "ユーザ辞書03=third.lad\r\n"
        "[その他]\r\n"
        "最初のページ=http://example.jp/\r\n"
        "[トレース]\r\n"
        "COMMON_DEBUG_TRACE=する\r\n");
    ASSERT_TRUE(config_.Load());
    auto sets = Patterns();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(Same(sets[0],
                     {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12), RGB(13, 14, 15)}));
    const COLORREF w = RGB(255, 255, 255);
    EXPECT_TRUE(Same(sets[1], {w, w, w, w, RGB(0, 0, 0)}));
    EXPECT_EQ(config_.m_maxZoom, 400u);
    EXPECT_EQ(config_.m_speechDictionaries[0], UserFolder() + "VoFile/mine.lad");
    EXPECT_EQ(config_.m_speechDictionaries[1], UserFolder() + "VoFile/Kelvausr.lad");
    EXPECT_EQ(config_.m_speechDictionaries[2], UserFolder() + "VoFile/third.lad");
    EXPECT_TRUE(IsTraceOn());
    EXPECT_EQ(GetConfiguredFirstPage(), "http://example.jp/");
    // The object is created after Load, and a new one takes over the first page that the file
    // configured.
    EXPECT_EQ(CCvOptionEtcData().m_firstPage, "http://example.jp/");
}

// Counts that are negative, zero or not a number give the five built-in sets, and large ones stop
// at 100, even 99999999999, which does not fit into 32 bits. Zoom limits of 0 are raised to 1.
TEST_F(SystemConfigTest, HandEditedCountsAndZoomLimitsAreMadeSane) {
    struct Case {
        const char* count;
        int32_t expected;
    } cases[] = {{"-1", 5}, {"0", 5}, {"abc", 5}, {"3", 3}, {"1000000", 100}, {"99999999999", 100}};
    for (const Case& c : cases) {
        Install(std::string("[入力支援]\r\n定型色指定パターン数=") + c.count +
                "\r\n最小拡大率=0\r\n最大拡大率=0\r\n");
        // A new object for each case, so no value from the case before can hide a wrong result.
        CSystemConfig config;
        config.SetPath(ProgramFolder());
        config.Load();
        EXPECT_EQ(config.m_colorPatternCount, c.expected) << c.count;
        // The vector must match the count as well, since the count is used as the bound when sets
        // are read by index.
        EXPECT_EQ(config.m_colorPatterns.size(), static_cast<size_t>(c.expected)) << c.count;
        EXPECT_EQ(config.m_minZoom, 1u);
        EXPECT_EQ(config.m_maxZoom, 1u);
    }
}

}  // namespace

}  // namespace kelva::foundation
