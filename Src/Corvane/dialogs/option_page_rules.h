// The rules of the reading-aloud, hiragana, input-support, menu and other
// pages without any window: what each page's controls show for an option
// group, what they store back, which values are refused, and when a typed
// value counts as a change. Each page holds its controls' state in one of
// the structs below; the page on the screen only moves it to and from its
// controls. Text is CP932. Not thread-safe (plain values).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/option_groups.h"
#include "platform/win_types.h"
#include "ui/win_defs.h"

namespace kelva::dialogs {

// ---- Reading aloud ----
inline constexpr int kSliderMin = 0;
inline constexpr int kSliderMax = 9;

struct SpeechControls {
    int speed = 5;  // slider positions 0 .. 9
    int volume = 7;
    bool pauseAtParagraph = true;
    bool showReadingBar = true;
};

// A stored speed outside 0 .. 9 shows as 5, a volume as 7.
SpeechControls SpeechControlsFrom(const foundation::CCvOptionSpeechData& group);
// Speed, volume, pause and bar; the other fields are carried along.
void SaveSpeechControls(const SpeechControls& controls, foundation::CCvOptionSpeechData& group);

// ---- Hiragana display ----
// A choice of the hiragana page: its button, label and the value stored.
struct LabelledChoice {
    UINT id;
    const char* label;
    const char* value;
};
extern const std::array<LabelledChoice, 5> kLevelChoices;  // 2121 .. 2125
extern const std::array<LabelledChoice, 6> kFormChoices;   // 2500 .. 2505

struct HiraganaControls {
    UINT level = 0;  // the checked button, 0: none
    UINT form = 0;
};

// Exactly one button of each group: a stored text without a button of its
// own shows as the first level ("全てひらがな") and the second form
// ("ふりがな").
HiraganaControls HiraganaControlsFrom(const foundation::CCvOptionHiraganaData& group);
// The checked buttons' values; a group with no checked button keeps its
// value.
void SaveHiraganaControls(const HiraganaControls& controls,
                          foundation::CCvOptionHiraganaData& group);
// The value a button stores, or null for an id of no choice.
const char* ChoiceValue(UINT id);
// The level labels that get the smaller font, leaving room for ruby above
// them when the sheet shows hiragana with the accessibility functions on.
std::vector<UINT> LevelLabelsWithRuby(bool accessibilityOn, int hiraganaFlag,
                                      const std::string& level);

// The hiragana preview's sample page: the sentence (its CR LF as "<BR>") in
// the window colours.
std::string ComposeHiraganaSamplePage(const std::string& sentence, COLORREF back, COLORREF text);

// ---- Input support ----
struct NumberRange {
    int min;
    int max;
};
inline constexpr NumberRange kDwellDelayRange{3, 60};
inline constexpr NumberRange kScanIntervalRange{2, 60};

struct SupportControls {
    bool dwellClick = false;
    std::string dwellDelay;  // the edit's text
    bool dwellSound = true;
    bool dwellCountdown = true;
    bool autoScan = false;
    std::string scanInterval;
    bool autoKeyboard = false;
};

SupportControls SupportControlsFrom(const foundation::CCvOptionSupportData& group);
// The edits' numbers as atoi reads them; the other fields are carried along.
void SaveSupportControls(const SupportControls& controls, foundation::CCvOptionSupportData& group);

// A number edit the page cannot be left with.
struct RangeError {
    UINT edit;
    NumberRange range;
};
// The edits must hold whole numbers within their ranges; an edit that is
// greyed out (its option off) is not checked, so a stored value outside
// the range never traps the user on the page. The delay comes first.
std::optional<RangeError> CheckSupportRanges(const SupportControls& controls);
// Whether text is a whole number within range (spaces around it allowed).
bool IsNumberInRange(const std::string& text, NumberRange range);
// The message for a number outside its range.
std::string RangeMessage(NumberRange range);
// A typed number counts as a change when atoi of it differs from the
// global value.
bool NumberDiffers(const std::string& text, int32_t global);

// ---- Menu ----
inline constexpr UINT IDC_PATTERN_1 = 2153;
inline constexpr UINT IDC_PATTERN_2 = 2154;
inline constexpr UINT IDC_PATTERN_3 = 2155;
extern const std::array<const char*, 3> kMenuPatterns;  // "パターン１" .. "パターン３"

struct MenuControls {
    UINT pattern = IDC_PATTERN_1;  // the checked pattern button
    bool bottom = false;
};

// An unknown pattern shows as the first one; any position but "下" as the top.
MenuControls MenuControlsFrom(const foundation::CCvOptionMenuData& group);
// The pattern with its sixteen button flags, and the position; the scroll
// speed is carried along.
void SaveMenuControls(const MenuControls& controls, foundation::CCvOptionMenuData& group);
// The menu bar's buttons a pattern shows (0-based, in bar order).
std::vector<int> PatternButtons(int pattern);

// Where a pattern's pictures go: each face shrunk to 70 % (truncated),
// left to right from (3, 3) without gaps.
struct PatternLayout {
    std::vector<RECT> faces;  // one per shown button
    SIZE extent;              // the pictures' right and bottom edges
};
PatternLayout LayOutPattern(const std::vector<SIZE>& faceSizes);

// ---- Other ----
inline constexpr size_t kFirstPageLimit = 128;  // bytes

struct EtcControls {
    std::string firstPage;  // the edit's text
    bool maximize = false;
    bool topmost = false;
    bool newWindows = true;
    bool rightClick = true;
};

EtcControls EtcControlsFrom(const foundation::CCvOptionEtcData& group);
// Stores the page's values and returns true; an empty first page is
// "about:blank". A first page over 128 bytes is refused: false, and the
// group keeps every value.
bool SaveEtcControls(const EtcControls& controls, foundation::CCvOptionEtcData& group);
// The typed first page counts as a change when it differs, ignoring case,
// from the global one.
bool FirstPageDiffers(const std::string& text, const std::string& global);
// Whether the two longer labels get the smaller font (room for ruby).
bool EtcLabelsWithRuby(bool accessibilityOn, int hiraganaFlag, const std::string& level);

// "する" or "しない".
const char* YesNo(bool yes);

}  // namespace kelva::dialogs
