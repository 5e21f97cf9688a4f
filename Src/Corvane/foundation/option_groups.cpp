/*
 * Gives each option group its built-in values and its comparisons, plus the zoom and colour-number
 * steps and the menu button flags. The constructors call SetDefaults, so a new group is complete
 * before anything is loaded. Zoom limits, step and the number of preset colour sets are taken from
 * the configuration passed in, not kept in the group. Several comparisons leave fields out on
 * purpose, so equal groups need not be identical.
 */
#include "foundation/option_groups.h"

#include <algorithm>

#include "foundation/system_config.h"
#include "platform/cp932.h"

namespace kelva::foundation {

namespace {

// Yes/no fields are stored as these very texts, so changing them would no longer match files
// already written.
constexpr char kYes[] = "する";
constexpr char kNo[] = "しない";

}  // namespace

void CCvOptionColorSizeData::SetDefaults() {
    m_useColorSize = kYes;
    m_linkColor = RGB(0, 0, 153);
    m_textColor = RGB(0, 0, 0);
    m_backColor = RGB(255, 255, 153);
    m_zoomMode = "文字と図を大きくする";
    // -1 means no colour set, so the three colours above are not in use until another number is
    // chosen.
    m_colorNumber = -1;
    m_zoom = 100;
}

bool CCvOptionColorSizeData::IsEqual(const CCvOptionColorSizeData& o) const {
    return m_useColorSize == o.m_useColorSize && m_linkColor == o.m_linkColor &&
           m_textColor == o.m_textColor && m_backColor == o.m_backColor &&
           m_zoomMode == o.m_zoomMode;
}

// Leaves out the zoom mode: two groups differing only there are neither equal by IsEqual nor
// changed by this test.
bool CCvOptionColorSizeData::IsChanged(const CCvOptionColorSizeData& o) const {
    return m_useColorSize != o.m_useColorSize || m_linkColor != o.m_linkColor ||
           m_textColor != o.m_textColor || m_backColor != o.m_backColor;
}

void CCvOptionColorSizeData::ZoomIn(const CSystemConfig& config) {
    // Added in 64 bits so that a large stored zoom cannot wrap round. With a step of 25 and a
    // maximum of 400, 390 gives 415 and is cut to 400. A zoom already above the maximum comes down
    // to it.
    int64_t zoom = int64_t{m_zoom} + config.m_zoomStep;
    if (zoom > config.m_maxZoom) zoom = config.m_maxZoom;
    m_zoom = static_cast<uint32_t>(zoom);
}

void CCvOptionColorSizeData::ZoomOut(const CSystemConfig& config) {
    // Signed, so that a zoom below the step does not wrap round.
    int64_t zoom = int64_t{m_zoom} - config.m_zoomStep;
    // With a step of 25 and a minimum of 50, a zoom of 10 gives -15 and becomes 50; unsigned it
    // would be 4294967281 and pass this test.
    if (zoom < int64_t{config.m_minZoom}) zoom = config.m_minZoom;
    m_zoom = static_cast<uint32_t>(zoom);
}

void CCvOptionColorSizeData::NextColorNumber(const CSystemConfig& config) {
    int32_t next = m_colorNumber + 1;
    // With 3 preset sets the numbers run -1, 0, 1, 2, 3 and back to -1: 3 is the user's own
    // colours, and 4 is the first above the count.
    m_colorNumber = next > GetColorPatternCount(config) ? -1 : next;
}

void CCvOptionColorSizeData::SetColorNumber(const CSystemConfig& config, int32_t number) {
    // A number equal to the count is valid, as it selects the user's colours.
    m_colorNumber = (number < -1 || number > GetColorPatternCount(config)) ? -1 : number;
}

int32_t CCvOptionColorSizeData::GetColorPatternCount(const CSystemConfig& config) const {
    return config.m_colorPatternCount;
}

void CCvOptionColorSizeData::GetUserColors(COLORREF& text, COLORREF& link,
                                           COLORREF& background) const {
    text = m_textColor;
    link = m_linkColor;
    background = m_backColor;
}

void CCvOptionHiraganaData::SetDefaults() {
    m_display = kNo;
    m_level = "全てひらがな";
    m_form = "ふりがな";
}

// Two groups that differ only in whether the reading aid is shown count as equal, so a caller
// interested in the switch must compare m_display itself.
bool CCvOptionHiraganaData::IsEqual(const CCvOptionHiraganaData& o) const {
    return m_level == o.m_level && m_form == o.m_form;
}

void CCvOptionSpeechData::SetDefaults() {
    m_speed = 5;
    m_speedRate = 0;
    m_pitch = 3;
    m_intonation = 2;
    m_volume = 7;
    m_tone = 0;
    m_voiceDictionary = "voxa01.dic";
    m_separateMode = 1;
    m_numericMode = 1;
    m_signMode = 2;
    m_textCommandMode = 1;
    m_bodyVoice = "本文音声";
    m_linkVoice = "リンク音声";
    m_pauseAtParagraph = kYes;
    m_pauseUnits = 1;
    m_showReadingContent = kYes;
}

// Also compares the fields that the option file does not hold, such as pitch and voice dictionary.
bool CCvOptionSpeechData::IsEqual(const CCvOptionSpeechData& o) const {
    return m_speed == o.m_speed && m_speedRate == o.m_speedRate && m_pitch == o.m_pitch &&
           m_intonation == o.m_intonation && m_volume == o.m_volume && m_tone == o.m_tone &&
           m_voiceDictionary == o.m_voiceDictionary && m_separateMode == o.m_separateMode &&
           m_numericMode == o.m_numericMode && m_signMode == o.m_signMode &&
           m_textCommandMode == o.m_textCommandMode && m_bodyVoice == o.m_bodyVoice &&
           m_linkVoice == o.m_linkVoice && m_pauseAtParagraph == o.m_pauseAtParagraph &&
           m_pauseUnits == o.m_pauseUnits && m_showReadingContent == o.m_showReadingContent;
}

void CCvOptionSupportData::SetDefaults() {
    m_focusColor = RGB(240, 0, 0);
    m_focusWidth = 3;
    m_focusPattern = "点線";
    m_autoScan = kNo;
    // The default is also the lowest interval that loading accepts.
    m_autoScanInterval = 2;
    m_returnFocus = 1;
    m_autoKeyboard = kNo;
    m_dwellClick = kNo;
    m_dwellTime = 6;
    m_dwellCountdown = kYes;
    m_dwellSound = kYes;
}

bool CCvOptionSupportData::IsEqual(const CCvOptionSupportData& o) const {
    return m_focusColor == o.m_focusColor && m_focusWidth == o.m_focusWidth &&
           m_focusPattern == o.m_focusPattern && m_autoScan == o.m_autoScan &&
           m_autoScanInterval == o.m_autoScanInterval && m_returnFocus == o.m_returnFocus &&
           m_autoKeyboard == o.m_autoKeyboard && m_dwellClick == o.m_dwellClick &&
           m_dwellTime == o.m_dwellTime && m_dwellCountdown == o.m_dwellCountdown &&
           m_dwellSound == o.m_dwellSound;
}

void CCvOptionMenuData::SetDefaults() {
    m_position = "上";
    m_pattern = "パターン１";
    m_scrollSpeed = 10;
    // Has to come after the pattern is set. The default pattern matches neither name tested there,
    // so buttons 1 and 2 start hidden.
    SetFlagsFromPattern();
}

bool CCvOptionMenuData::IsEqual(const CCvOptionMenuData& o) const {
    // The flag arrays are compared text by text. Since the flags can be changed apart from the
    // pattern, equal patterns alone do not make equal groups.
    return m_buttonFlags == o.m_buttonFlags && m_position == o.m_position &&
           m_pattern == o.m_pattern;
}

void CCvOptionMenuData::SetFlagsFromPattern() {
    // Starting from all shown clears what an earlier pattern hid, so switching patterns leaves no
    // old flag behind.
    m_buttonFlags.fill(kYes);
    if (platform::EqualsNoCase(m_pattern, "パターン２")) return;
    m_buttonFlags[0] = m_buttonFlags[1] = kNo;
    if (platform::EqualsNoCase(m_pattern, "パターン３")) {
        // The list counts buttons from 1 and the array from 0, so button 8 is element 7. With the
        // first two, five are hidden and eleven remain.
        for (int button : {8, 14, 15}) m_buttonFlags[button - 1] = kNo;
    }
}

void CCvOptionEtcData::SetDefaults() {
    // Asked for at every call, so groups built before and after a configuration is loaded may
    // start with different pages.
    m_firstPage = GetConfiguredFirstPage();
    m_maximize = kNo;
    m_topmost = kNo;
    m_newWindow = kYes;
    m_rightClick = kYes;
    m_windowMode = "操作部あり";
}

bool CCvOptionEtcData::IsEqual(const CCvOptionEtcData& o) const {
    return m_firstPage == o.m_firstPage && m_maximize == o.m_maximize && m_topmost == o.m_topmost &&
           m_newWindow == o.m_newWindow && m_rightClick == o.m_rightClick &&
           m_windowMode == o.m_windowMode;
}

}  // namespace kelva::foundation
