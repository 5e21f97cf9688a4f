/*
 * Keeps the options being edited apart from those in force. The constructor fills the working
 * copy, the pages change it through GetOptionData, and ApplyPage carries one page's group back to
 * the global options. While copying, it collects two sets of change flags, one for every frame and
 * one for the calling frame alone, and hands them to the host at the end.
 */
#include "dialogs/option_sheet_model.h"

#include "foundation/system_config.h"

namespace kelva::dialogs {

using foundation::CCvFrameOptionData;
using foundation::CCvOptionColorSizeData;
using foundation::COptionData;

COptionSheetModel::COptionSheetModel(IOptionSheetHost& host) : m_host(host) {
    COptionData& global = m_host.GlobalOptions();
    m_working.m_colorSize = global.m_colorSize;
    m_working.m_hiragana.m_display = global.m_hiragana.m_display;
    m_working.m_hiragana.m_level = global.m_hiragana.m_level;
    m_working.m_hiragana.m_form = global.m_hiragana.m_form;
    m_working.m_speech = global.m_speech;
    m_working.m_support = global.m_support;
    m_working.m_menu = global.m_menu;
    m_working.m_etc = global.m_etc;
    // The frame's values go in second so that they win over the global ones: if the frame has its
    // own level, the pages start from that level.
    if (CCvFrameOptionData* frame = m_host.FrameOptions()) {
        m_working.m_colorSize = frame->m_colorSize;
        m_working.m_hiragana.m_display = frame->m_hiragana.m_display;
        m_working.m_hiragana.m_level = frame->m_hiragana.m_level;
        m_working.m_hiragana.m_form = frame->m_hiragana.m_form;
    }
}

int COptionSheetModel::ApplyPage(UINT pageId) {
    CCvFrameOptionData* frame = m_host.FrameOptions();
    if (!frame) return 0;
    COptionData& global = m_host.GlobalOptions();
    uint32_t broadcast = 0;
    uint32_t own = 0;
    switch (pageId) {
        case kPageColorSize: {
            CCvOptionColorSizeData& work = m_working.m_colorSize;
            CCvOptionColorSizeData& glob = global.m_colorSize;
            // This break leaves only the switch. The host is still notified below, with both flag
            // sets at 0, and the result is still 1. The other groups do the same when equal.
            if (work.IsEqual(glob)) break;
            // The user's own colours are the entry after the five presets.
            const int32_t number = work.IsChanged(glob) ? 5 : work.GetColorNumber();
            // The number is settled on the working copy first, because the global fields and the
            // frame's group are both copied from it afterwards.
            work.SetColorNumber(m_host.Config(), number);
            own = kChangeStyleSheet;
            broadcast = kChangeWindowSettings;
            glob.m_useColorSize = work.m_useColorSize;
            glob.m_linkColor = work.m_linkColor;
            glob.m_textColor = work.m_textColor;
            glob.m_backColor = work.m_backColor;
            glob.m_zoomMode = work.m_zoomMode;
            frame->m_colorSize = work;
            break;
        }
        case kPageHiragana: {
            const auto& work = m_working.m_hiragana;
            auto& glob = global.m_hiragana;
            if (work.m_form == glob.m_form && work.m_level == glob.m_level) break;
            // Level and form affect the calling frame's page only while that frame shows hiragana;
            // otherwise it needs no relayout or reload of its own. The test reads the frame's
            // setting, not the working copy's.
            if (frame->m_hiragana.m_display == "する")
                own = kChangeRelayoutBars | kChangeReloadPage;
            broadcast = kChangeWindowSettings;
            glob.m_form = work.m_form;
            glob.m_level = work.m_level;
            break;
        }
        // Reading aloud and input support are copied whole and raise no flags.
        case kPageSpeech:
            if (!m_working.m_speech.IsEqual(global.m_speech)) global.m_speech = m_working.m_speech;
            break;
        case kPageSupport:
            if (!m_working.m_support.IsEqual(global.m_support))
                global.m_support = m_working.m_support;
            break;
        case kPageMenu: {
            const auto& work = m_working.m_menu;
            auto& glob = global.m_menu;
            if (work.IsEqual(glob)) break;
            glob.m_buttonFlags = work.m_buttonFlags;
            glob.m_position = work.m_position;
            glob.m_pattern = work.m_pattern;
            glob.m_scrollSpeed = work.m_scrollSpeed;
            broadcast = kChangeRelayoutBars;
            break;
        }
        case kPageEtc: {
            const auto& work = m_working.m_etc;
            auto& glob = global.m_etc;
            if (work.IsEqual(glob)) break;
            // These comparisons need the old global values, so they must stay above the
            // assignments. Changing both settings gives 0x4 | 0x8 = 0xC; changing just the first
            // page stores it and leaves the flags at 0.
            if (work.m_maximize != glob.m_maximize) broadcast = kChangeMaximize;
            if (work.m_topmost != glob.m_topmost) broadcast |= kChangeTopmost;
            glob.m_firstPage = work.m_firstPage;
            glob.m_maximize = work.m_maximize;
            glob.m_topmost = work.m_topmost;
            glob.m_newWindow = work.m_newWindow;
            glob.m_rightClick = work.m_rightClick;
            glob.m_windowMode = work.m_windowMode;
            break;
        }
        // An unknown page id copies nothing, yet still reaches the notification and returns 1.
        default:
            break;
    }
    if (m_notify) {
        // The broadcast saves the options, so it has to come after the global group has been
        // updated. The calling frame then gets its own flags on top of the broadcast ones.
        m_host.BroadcastOptionChange(broadcast, true);
        m_host.ApplySettings(own);
    }
    return 1;
}

}  // namespace kelva::dialogs
