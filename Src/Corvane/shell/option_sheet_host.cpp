/*
 * Connects the options dialog to the running browser: what the sheet asks for is passed to the
 * application object, to the calling frame when there is one, or to the page and conversion
 * helpers. RunOptionSheet builds the host on its stack, sets the sheet up from the frame's state
 * and blocks in DoModal, while the sheet calls back through the host. The host owns neither the
 * application nor the frame, so both must outlive it.
 */
#include "shell/option_sheet_host.h"

#include "dialogs/option_sheet.h"
#include "shell/app_services.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/hiragana_client.h"
#include "shell/html_drill.h"
#include "shell/menu_bar.h"
#include "shell/page_interface.h"
#include "shell/shell_ids.h"
#include "web/web_view.h"

namespace kelva::shell {

// The sheet's change bits are handed on without conversion, so both sets of constants must have
// equal values; a mismatch stops the build.
static_assert(dialogs::kChangeRelayoutBars == kRelayoutBars &&
              dialogs::kChangeReloadPage == kReloadPage &&
              dialogs::kChangeMaximize == kMaximizeByOption &&
              dialogs::kChangeTopmost == kTopmostByOption &&
              dialogs::kChangeStyleSheet == kReapplyStyleSheet &&
              dialogs::kChangeWindowSettings == kReloadWindowSettings);

foundation::COptionData& COptionSheetHost::GlobalOptions() {
    return m_app.GetOptions();
}

const foundation::CSystemConfig& COptionSheetHost::Config() {
    return m_app.GetConfig();
}

foundation::CCvFrameOptionData* COptionSheetHost::FrameOptions() {
    return m_frame ? &m_frame->Options() : nullptr;
}

void COptionSheetHost::BroadcastOptionChange(uint32_t flags, bool notifyOthers) {
    m_app.BroadcastOptionChange(flags, notifyOthers);
}

void COptionSheetHost::ApplySettings(uint32_t flags) {
    if (m_frame) m_frame->ApplySettings(flags);
}

std::string COptionSheetHost::ConvertUiText(const std::string& text, int hiragana) {
    std::string out;
    shell::ConvertUiText(text, out, 0, hiragana);
    return out;
}

void COptionSheetHost::ResetDwellClick() {
    GetAppServices().resetDwellClick();
}

std::string COptionSheetHost::UserDataFolder() {
    return m_app.GetUserDataFolder();
}

// Only 10 selects the 10-point font; any other size, 14 for example, gets the 12-point one.
const ui::CFont* COptionSheetHost::UiFont(int points) {
    return points == 10 ? m_app.GetFont10Bold() : m_app.GetFont12Bold();
}

bool COptionSheetHost::LinkStyleSheet(web::CWebView& view, const std::string& url) {
    // The page object lives only for this call, so its caller can hold the view by reference.
    CScriptPage page(
        [&view](const std::string& body, const std::map<std::string, std::string>& args) {
            return view.CallFunction(body, args);
        });
    // The empty path means the top document; when it gives no valid answer, no link is tried.
    if (!page.GetDocument({})) return false;
    return CHtmlDrill::AddStyleSheet(&page, url);
}

int COptionSheetHost::ConvertSamplePage(const std::string& source, const std::string& level,
                                        const std::string& form, std::string& outPath,
                                        std::vector<std::string>& made) {
    std::vector<std::string> names;
    const int ok =
        HiraganaConvertFiles(source, nullptr, outPath, "する", level, form, &made, &names);
    // The names are appended whatever the result, so made can grow even when the conversion
    // returns 0.
    made.insert(made.end(), names.begin(), names.end());
    return ok;
}

std::string COptionSheetHost::CurrentPageUrl() {
    return m_frame ? m_frame->GetLocationURL() : std::string();
}

UINT COptionSheetHost::MenuButtonFace(int index) {
    return MenuButtonNormalFace(index);
}

int RunOptionSheet(CCorvaneApp& app, CCorvaneFrame& frame) {
    // A reference, so the writes below change the application's own flag, and a second call while
    // the sheet is up returns 0.
    int& dialogOpen = app.DialogOpenFlag();
    if (dialogOpen) return 0;
    EnableUiHiragana(frame.IsAccessibilityOn() ? 1 : 0);
    COptionSheetHost host(app, &frame);
    ui::CWnd* area = frame.Window().GetPageArea();
    dialogs::COptionSheet sheet(host, area ? area->GetTopLevel() : nullptr);
    sheet.SetHiraganaDisplay(frame.Options().m_hiragana.m_display == "する" ? 1 : 0);
    sheet.SetAccessibilityOn(frame.IsAccessibilityOn() ? 1 : 0);
    dialogOpen = 1;
    const int result = sheet.DoModal();
    dialogOpen = 0;
    GetAppServices().restartDwellClick();
    return result;
}

}  // namespace kelva::shell
