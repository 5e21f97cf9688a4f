// The options sheet's rules without any window: the working copy the six
// pages edit, the apply of one page (what reaches the global options, the
// calling frame and every frame), and the restore-defaults rule every page
// follows. The sheet on the screen (option_sheet.h) holds one of these.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/option_data.h"
#include "platform/win_types.h"

namespace kelva::foundation {
class CSystemConfig;
}
namespace kelva::ui {
class CFont;
}
namespace kelva::web {
class CWebView;
}

namespace kelva::dialogs {

// The pages' template ids, which are also their ids in ApplyPage.
inline constexpr UINT kPageColorSize = 2012;
inline constexpr UINT kPageSpeech = 2013;
inline constexpr UINT kPageHiragana = 2014;
inline constexpr UINT kPageSupport = 2015;
inline constexpr UINT kPageMenu = 2016;
inline constexpr UINT kPageEtc = 2017;

// The option-change flags an apply sends (the frame's own numbers).
inline constexpr uint32_t kChangeRelayoutBars = 0x1;
inline constexpr uint32_t kChangeReloadPage = 0x2;
inline constexpr uint32_t kChangeMaximize = 0x4;
inline constexpr uint32_t kChangeTopmost = 0x8;
inline constexpr uint32_t kChangeStyleSheet = 0x10;
inline constexpr uint32_t kChangeWindowSettings = 0x400;

// What the sheet needs of the program around it.
class IOptionSheetHost {
  public:
    virtual ~IOptionSheetHost() = default;
    // The application's options, which every apply saves.
    virtual foundation::COptionData& GlobalOptions() = 0;
    virtual const foundation::CSystemConfig& Config() = 0;
    // The calling frame's own colour, zoom and hiragana settings; null when
    // the sheet was not opened from a frame.
    virtual foundation::CCvFrameOptionData* FrameOptions() = 0;
    // Every frame of this program gets the flags; with notifyOthers the
    // options are saved and the other running copies told.
    virtual void BroadcastOptionChange(uint32_t flags, bool notifyOthers) = 0;
    // The calling frame alone gets the flags.
    virtual void ApplySettings(uint32_t flags) = 0;

    // What the sheet on the screen needs besides.
    // The program's own text (CP932) in hiragana by the user's level when
    // hiragana is set and the user-interface conversion is on.
    virtual std::string ConvertUiText(const std::string& text, int /*hiragana*/) { return text; }
    // The dwell click starts its count again (the sheet is a window it
    // leaves alone).
    virtual void ResetDwellClick() {}
    // The user data folder, ending in "/" ("User.css" and "Temp/" are there).
    virtual std::string UserDataFolder() = 0;
    // The interface's bold fonts of 10 and 12 points; null for the layer's.
    virtual const ui::CFont* UiFont(int /*points*/) { return nullptr; }
    // Adds the style sheet at url (UTF-8) to the document the view shows,
    // as a linked sheet; false when there is no document.
    virtual bool LinkStyleSheet(web::CWebView& /*view*/, const std::string& /*url*/) {
        return false;
    }
    // The hiragana preview: converts the sample page at source by level and
    // form into outPath; made receives every file the conversion left
    // (which the page deletes later). outPath is the source when nothing
    // was converted; 0 when the conversion failed.
    virtual int ConvertSamplePage(const std::string& source, const std::string& /*level*/,
                                  const std::string& /*form*/, std::string& outPath,
                                  std::vector<std::string>& /*made*/) {
        outPath = source;
        return 1;
    }
    // The address the calling frame shows ("" without one).
    virtual std::string CurrentPageUrl() { return {}; }
    // The bitmap resource of the menu bar's button index (0-based) in its
    // normal state; 0 when unknown.
    virtual UINT MenuButtonFace(int /*index*/) { return 0; }
};

class COptionSheetModel {
  public:
    // Fills the working copy: colour and size from the global options; with
    // a frame, its own colour, zoom and hiragana values over the global
    // ones; the other groups global.
    explicit COptionSheetModel(IOptionSheetHost& host);

    foundation::COptionData& GetOptionData() { return m_working; }
    IOptionSheetHost& Host() { return m_host; }

    // Applies one page's group (its template id): copies what changed into
    // the global options and the calling frame, then broadcasts and applies
    // the flags (also when nothing changed, so every apply saves the
    // options). 0 when the sheet has no frame (nothing is copied), else 1.
    int ApplyPage(UINT pageId);

  private:
    IOptionSheetHost& m_host;
    foundation::COptionData m_working;
    uint32_t m_notify = 1;
};

// What "全て元に戻す" does to the page's modified mark once the page has
// saved its controls: defaults that differ from the working group mark it
// modified (and the controls show the defaults); equal ones clear the mark
// unless an earlier restore left the page changed.
enum class RestoreOutcome { ShowDefaults, ClearModified, Nothing };

template <class Group>
RestoreOutcome RestoreDefaultsOutcome(const Group& working, bool restored) {
    Group defaults;
    if (!defaults.IsEqual(working)) return RestoreOutcome::ShowDefaults;
    return restored ? RestoreOutcome::Nothing : RestoreOutcome::ClearModified;
}

}  // namespace kelva::dialogs
