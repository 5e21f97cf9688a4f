/*
 * Converts between the option groups, which store most choices as Japanese words, and plain
 * structures of flags, ids and texts that the pages can show. Each ...ControlsFrom function
 * accepts any stored text and falls back to a fixed choice when it is unknown, and its Save
 * counterpart writes the known words back. The rest checks typed numbers and addresses, composes
 * the sample page and lays out the menu pictures. Nothing here touches a window, so the pages do
 * the reading and writing of controls.
 */
#include "dialogs/option_page_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dialogs/color_size_rules.h"
#include "platform/cp932.h"

namespace kelva::dialogs {

using foundation::CCvOptionEtcData;
using foundation::CCvOptionHiraganaData;
using foundation::CCvOptionMenuData;
using foundation::CCvOptionSpeechData;
using foundation::CCvOptionSupportData;

namespace {

constexpr char kYesText[] = "する";
constexpr char kNoText[] = "しない";
// This and the next word must match the values in kLevelChoices, since the ruby rules compare
// stored levels with them.
constexpr char kAllHiragana[] = "全てひらがな";
constexpr char kSecondGrade[] = "小学２年";

int SliderPosition(uint32_t value, int fallback) {
    // Compared while still unsigned, so a huge value such as 4294967295 takes the fallback and
    // never turns into -1.
    return value <= static_cast<uint32_t>(kSliderMax) ? static_cast<int>(value) : fallback;
}

UINT ButtonOf(const LabelledChoice* first, size_t count, const std::string& value, UINT otherwise) {
    for (size_t i = 0; i < count; ++i)
        if (value == first[i].value) return first[i].id;
    return otherwise;
}

std::string NumberText(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the null.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

const char* YesNo(bool yes) {
    return yes ? kYesText : kNoText;
}

SpeechControls SpeechControlsFrom(const CCvOptionSpeechData& group) {
    SpeechControls c;
    c.speed = SliderPosition(group.m_speed, 5);
    c.volume = SliderPosition(group.m_volume, 7);
    // Anything but "しない" counts as yes here, even an empty text; the support options need an exact
    // "する" to be on.
    c.pauseAtParagraph = group.m_pauseAtParagraph != kNoText;
    c.showReadingBar = group.m_showReadingContent != kNoText;
    return c;
}

void SaveSpeechControls(const SpeechControls& c, CCvOptionSpeechData& group) {
    group.m_speed = static_cast<uint32_t>(c.speed);
    group.m_volume = static_cast<uint32_t>(c.volume);
    group.m_pauseAtParagraph = YesNo(c.pauseAtParagraph);
    group.m_showReadingContent = YesNo(c.showReadingBar);
}

// The last string of a row is the stored value: button 2122 stores "小学２年". Changing one leaves
// options already saved without a match, and they then show the fallback button.
const std::array<LabelledChoice, 5> kLevelChoices = {{
    {2121, "全てひらがな", "全てひらがな"},
    {2122, "小学校低学年", "小学２年"},
    {2123, "小学校中学年", "小学４年"},
    {2124, "小学校高学年", "小学６年"},
    {2125, "中学校", "中学生"},
}};

const std::array<LabelledChoice, 6> kFormChoices = {{
    {2500, "ひらがなのみ", "ひらがなのみ"},
    {2501, "ふりがな", "ふりがな"},
    {2502, "分かち書き", "分かち書き"},
    {2503, "かっこ　（）", "直後の括弧"},
    {2504, "吹き出し", "ツールチップ"},
    {2505, "ローマ字ルビ", "ローマ字ルビ"},
}};

HiraganaControls HiraganaControlsFrom(const CCvOptionHiraganaData& group) {
    // The fallbacks are 2121 for the level and 2501, the second row, for the form.
    return {ButtonOf(kLevelChoices.data(), kLevelChoices.size(), group.m_level, 2121),
            ButtonOf(kFormChoices.data(), kFormChoices.size(), group.m_form, 2501)};
}

// Searches both tables, so an id may appear in just one of them. The result is null for an unknown
// id.
const char* ChoiceValue(UINT id) {
    for (const auto& c : kLevelChoices)
        if (c.id == id) return c.value;
    for (const auto& c : kFormChoices)
        if (c.id == id) return c.value;
    return nullptr;
}

void SaveHiraganaControls(const HiraganaControls& c, CCvOptionHiraganaData& group) {
    // An id of 0, meaning no button checked, leaves the stored value as it is.
    if (const char* level = ChoiceValue(c.level)) group.m_level = level;
    if (const char* form = ChoiceValue(c.form)) group.m_form = form;
}

std::vector<UINT> LevelLabelsWithRuby(bool accessibilityOn, int hiraganaFlag,
                                      const std::string& level) {
    if (!accessibilityOn || !hiraganaFlag) return {};
    // These are the buttons whose labels get the smaller font, not the level chosen.
    if (level == kAllHiragana) return {2122, 2123, 2124};
    if (level == kSecondGrade) return {2122};
    return {};
}

std::string ComposeHiraganaSamplePage(const std::string& sentence, COLORREF back, COLORREF text) {
    std::string page = SamplePageHead();
    char body[64];
    // A COLORREF keeps red in its low byte, so the channels are taken one by one: 0x0000FF becomes
    // "#ff0000". The tag is always 39 characters long and fits the buffer.
    std::snprintf(body, sizeof body, "<BODY BGCOLOR=\"#%02x%02x%02x\" TEXT=\"#%02x%02x%02x\">",
                  GetRValue(back), GetGValue(back), GetBValue(back), GetRValue(text),
                  GetGValue(text), GetBValue(text));
    page += "</HEAD>\n";
    page += body;
    page += "\n" + BreakSampleLines(sentence) + "\n</BODY>\n</HTML>\n";
    return page;
}

SupportControls SupportControlsFrom(const CCvOptionSupportData& group) {
    SupportControls c;
    c.dwellClick = group.m_dwellClick == kYesText;
    c.dwellDelay = NumberText(group.m_dwellTime);
    c.dwellSound = group.m_dwellSound == kYesText;
    c.dwellCountdown = group.m_dwellCountdown == kYesText;
    c.autoScan = group.m_autoScan == kYesText;
    c.scanInterval = NumberText(group.m_autoScanInterval);
    c.autoKeyboard = group.m_autoKeyboard == kYesText;
    return c;
}

void SaveSupportControls(const SupportControls& c, CCvOptionSupportData& group) {
    group.m_dwellClick = YesNo(c.dwellClick);
    // The delay is range-checked only while dwell clicking is on. Otherwise the leading number is
    // stored as typed, and 0 when there is none.
    group.m_dwellTime = std::atoi(c.dwellDelay.c_str());
    group.m_dwellCountdown = YesNo(c.dwellCountdown);
    group.m_dwellSound = YesNo(c.dwellSound);
    group.m_autoScan = YesNo(c.autoScan);
    group.m_autoScanInterval = std::atoi(c.scanInterval.c_str());
    group.m_autoKeyboard = YesNo(c.autoKeyboard);
}

// Accepts one whole number with an optional sign and white space around it; "12a", "+" and an
// empty text are refused.
bool IsNumberInRange(const std::string& text, NumberRange range) {
    size_t i = 0;
    auto space = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    space();
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    long value = 0;
    // Stopping at 100000 keeps value below a million, so it cannot overflow. "1234567" stops at
    // 123456 with the 7 unread, and the digit test below then refuses it.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000)
        value = value * 10 + (text[i++] - '0');
    if (i == digits) return false;
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    // Reading text[start] is valid because at least one digit has been found by now.
    if (text[start] == '-') value = -value;
    space();
    return i == text.size() && value >= range.min && value <= range.max;
}

// A number counts only while its switch is on, and the first failure is the one reported, so the
// dwell delay comes before the scan interval.
std::optional<RangeError> CheckSupportRanges(const SupportControls& c) {
    if (c.dwellClick && !IsNumberInRange(c.dwellDelay, kDwellDelayRange))
        return RangeError{2133, kDwellDelayRange};
    if (c.autoScan && !IsNumberInRange(c.scanInterval, kScanIntervalRange))
        return RangeError{2132, kScanIntervalRange};
    return std::nullopt;
}

std::string RangeMessage(NumberRange range) {
    // Two numbers of 11 characters and the message take at most 76 bytes in UTF-8.
    char text[96];
    std::snprintf(text, sizeof text, "%d から %d までの整数を入力してください。", range.min,
                  range.max);
    return text;
}

bool NumberDiffers(const std::string& text, int32_t global) {
    // Compares numbers, not texts: "007" equals 7, and an empty edit equals 0.
    return std::atoi(text.c_str()) != global;
}

// The order is the pattern index 0 to 2 that PatternButtons takes.
const std::array<const char*, 3> kMenuPatterns = {"パターン１", "パターン２", "パターン３"};

MenuControls MenuControlsFrom(const CCvOptionMenuData& group) {
    MenuControls c;
    c.pattern = group.m_pattern == kMenuPatterns[1]   ? IDC_PATTERN_2
                : group.m_pattern == kMenuPatterns[2] ? IDC_PATTERN_3
                                                      : IDC_PATTERN_1;
    c.bottom = group.m_position == "下";
    return c;
}

void SaveMenuControls(const MenuControls& c, CCvOptionMenuData& group) {
    group.m_pattern = c.pattern == IDC_PATTERN_1   ? kMenuPatterns[0]
                      : c.pattern == IDC_PATTERN_2 ? kMenuPatterns[1]
                                                   : kMenuPatterns[2];
    // Must follow the assignment above, because the flags are worked out from the pattern's name.
    group.SetFlagsFromPattern();
    group.m_position = c.bottom ? "下" : "上";
}

std::vector<int> PatternButtons(int pattern) {
    CCvOptionMenuData group;
    // A scratch group goes through the same flag rule as a save, so the pictures agree with what
    // is stored. An index outside 0 to 2 throws, a negative one too, since it becomes a huge
    // size_t.
    group.m_pattern = kMenuPatterns.at(static_cast<size_t>(pattern));
    group.SetFlagsFromPattern();
    std::vector<int> shown;
    for (int i = 0; i < CCvOptionMenuData::kButtonCount; ++i)
        if (group.m_buttonFlags[i] == kYesText) shown.push_back(i);
    return shown;
}

PatternLayout LayOutPattern(const std::vector<SIZE>& faceSizes) {
    // With no faces the extent stays at the 3 x 3 margin.
    PatternLayout layout{{}, SIZE{3, 3}};
    int x = 3;
    for (const SIZE& face : faceSizes) {
        // Faces are drawn at seven tenths, rounded down, and touch each other: two 48 x 48 faces
        // become 33 x 33 at x = 3 and 36, for an extent of 69 x 36.
        const int cx = face.cx * 7 / 10;
        const int cy = face.cy * 7 / 10;
        layout.faces.push_back(RECT{x, 3, x + cx, 3 + cy});
        x += cx;
        layout.extent.cx = x;
        if (3 + cy > layout.extent.cy) layout.extent.cy = 3 + cy;
    }
    return layout;
}

EtcControls EtcControlsFrom(const CCvOptionEtcData& group) {
    EtcControls c;
    c.firstPage = group.m_firstPage;
    c.maximize = group.m_maximize == kYesText;
    c.topmost = group.m_topmost == kYesText;
    // New windows and the right button are on unless switched off by "しない"; the two above are off
    // unless stored as "する".
    c.newWindows = group.m_newWindow != kNoText;
    c.rightClick = group.m_rightClick != kNoText;
    return c;
}

bool SaveEtcControls(const EtcControls& c, CCvOptionEtcData& group) {
    const std::string firstPage = c.firstPage.empty() ? "about:blank" : c.firstPage;
    // Tested before anything is written, so a refused address leaves the whole group unchanged.
    // The size is in bytes, and a full-width character takes more than one.
    if (firstPage.size() > kFirstPageLimit) return false;
    group.m_firstPage = firstPage;
    group.m_maximize = YesNo(c.maximize);
    group.m_topmost = YesNo(c.topmost);
    group.m_newWindow = YesNo(c.newWindows);
    group.m_rightClick = YesNo(c.rightClick);
    return true;
}

bool FirstPageDiffers(const std::string& text, const std::string& global) {
    // A change of letter case alone does not count as a change.
    return !platform::EqualsNoCase(text, global);
}

bool EtcLabelsWithRuby(bool accessibilityOn, int hiraganaFlag, const std::string& level) {
    // Of the five levels, just these two call for ruby room on this page.
    return accessibilityOn && hiraganaFlag && (level == kAllHiragana || level == kSecondGrade);
}

}  // namespace kelva::dialogs
