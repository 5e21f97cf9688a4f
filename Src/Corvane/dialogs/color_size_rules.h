// The colour and size page's rules without any window: the 24 colours of
// each grid, the user style sheet's two rules built from the swatches, the
// swatch colours taken from "User.css", and the preview's sample page and
// style sheet, written as a pair of private files that the next pair
// replaces. Text is CP932. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/user_style_sheet.h"
#include "platform/win_types.h"

namespace kelva::dialogs {

// The colours of every grid, left to right, first row then second.
extern const std::array<COLORREF, 24> kSwatchColors;

// The zoom modes the page offers.
inline constexpr const char* kZoomTextAndPictures = "文字と図を大きくする";
inline constexpr const char* kZoomTextOnly = "文字を大きくする";

struct SwatchColors {
    COLORREF link;
    COLORREF text;
    COLORREF back;
};

// The rule list becomes exactly two rules: "body" with the text and
// background colours (comment "本文") and "a" with the link colour on the
// same background (comment "リンク").
void BuildRules(foundation::CUserStyleSheet& sheet, const SwatchColors& colors);

// The swatches take the colours "User.css" gives: the body rule's color and
// background-color, the a rule's color. A missing rule or a colour that
// does not parse leaves that swatch as it was.
void SeedFromStyleSheet(const foundation::CUserStyleSheet& sheet, SwatchColors& colors);

// The sample page of the preview, linking the style sheet at cssHref.
std::string ComposeSamplePage(const std::string& cssHref);
// What every options preview page starts with: "<HTML>", "<HEAD>", its
// title and its character set, each on its own line.
std::string SamplePageHead();
// text with every CR LF as "<BR>".
std::string BreakSampleLines(std::string text);
// A new path in folder for a preview file: prefix, the time, a random
// number and serial (so a page view never shows a cached file), extension.
std::string NewSamplePath(const std::string& folder, const char* prefix, const char* extension,
                          uint32_t& serial);

// The preview's current sample page and style sheet in a private folder.
// Each Make deletes the previous pair and writes a new one under new names
// (so the page view never shows a cached sheet). Deleted when it goes.
class CPreviewSampleFiles {
  public:
    explicit CPreviewSampleFiles(std::string folder) : m_folder(std::move(folder)) {}
    ~CPreviewSampleFiles() { DeleteCurrent(); }
    CPreviewSampleFiles(const CPreviewSampleFiles&) = delete;
    CPreviewSampleFiles& operator=(const CPreviewSampleFiles&) = delete;

    // Writes the rules and the page that links them. False when either
    // could not be written; the page path is then empty.
    bool Make(const foundation::CUserStyleSheet& rules);
    void DeleteCurrent();
    const std::string& PagePath() const { return m_page; }
    const std::string& StyleSheetPath() const { return m_css; }

  private:
    std::string NewPath(const char* extension);

    std::string m_folder;  // ends in "/"
    std::string m_page;
    std::string m_css;
    uint32_t m_serial = 0;
};

}  // namespace kelva::dialogs
