/*
 * Keeps the chosen level and form on the screen and shows what they do to a sample sentence. Fill
 * and OnCommand put the choice in m_previewLevel and m_previewForm, then RefreshPreview writes a
 * sample page, has the host convert it and navigates the view to the result. Every file made on
 * the way is noted in m_previewFiles for DeletePreviewFiles. The working copy changes in
 * SaveControls alone, so a preview commits nothing.
 */
#include "dialogs/option_hiragana_page.h"

#include "dialogs/color_size_rules.h"
#include "dialogs/option_sheet.h"
#include "foundation/file_helpers.h"
#include "foundation/sys_colors.h"
#include "foundation/system_config.h"
#include "platform/file_io.h"
#include "ui/dialog.h"

namespace kelva::dialogs {

using foundation::CCvOptionHiraganaData;

namespace {

constexpr RECT kHiraganaPreviewRect{8, 134, 322, 270};  // dialog units

}  // namespace

COptionHiraganaPage::COptionHiraganaPage(COptionSheet& sheet) : COptionPage(kPageHiragana, sheet) {}

COptionHiraganaPage::~COptionHiraganaPage() {
    // Detached first, so that a load ending during destruction no longer calls back into this
    // page.
    m_preview.SetEvents(nullptr);
    // Asks the sheet's host for the folder, so the sheet and its host must outlive the page.
    DeletePreviewFiles();
}

std::string COptionHiraganaPage::TempFolder() const {
    return m_sheet.Host().UserDataFolder() + "Temp/";
}

bool COptionHiraganaPage::OnInitDialog() {
    web::WebViewSettings settings;
    settings.contextMenu = false;
    // The view is there before the controls are filled, which previews.
    m_preview.Create(this, ui::MapDialogRect(GetUnits(), kHiraganaPreviewRect),
                     IDC_HIRAGANA_PREVIEW, &m_events, settings);
    COptionPage::OnInitDialog();
    // Room for ruby above the labels the level will convert.
    const foundation::COptionData& working = m_sheet.GetOptionData();
    for (UINT id : LevelLabelsWithRuby(m_sheet.IsAccessibilityOn() != 0, GetFlag(),
                                       working.m_hiragana.m_level))
        SetControlFont(id, m_sheet.Host().UiFont(10));
    return true;
}

void COptionHiraganaPage::Fill(const CCvOptionHiraganaData& group) {
    // The preview takes the stored strings themselves; the buttons fall back to a default when no
    // row matches.
    m_previewLevel = group.m_level;
    m_previewForm = group.m_form;
    const HiraganaControls c = HiraganaControlsFrom(group);
    Check(c.level);
    Check(c.form);
    RefreshPreview();
}

void COptionHiraganaPage::FillControls() {
    Fill(m_sheet.GetOptionData().m_hiragana);
}

HiraganaControls COptionHiraganaPage::Controls() const {
    // Either id is 0 when nothing in its group is checked; SaveHiraganaControls then keeps the
    // stored value.
    return {CheckedOf(IDC_LEVEL_FIRST, IDC_LEVEL_LAST), CheckedOf(IDC_FORM_FIRST, IDC_FORM_LAST)};
}

bool COptionHiraganaPage::SaveControls() {
    SaveHiraganaControls(Controls(), m_sheet.GetOptionData().m_hiragana);
    return true;
}

void COptionHiraganaPage::OnRestoreDefaults() {
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_hiragana)) {
        // RefreshPreview adds to the file list and removes nothing, so the old files are deleted
        // before it runs.
        DeletePreviewFiles();
        Fill(CCvOptionHiraganaData());
    }
}

bool COptionHiraganaPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const bool level = id >= IDC_LEVEL_FIRST && id <= IDC_LEVEL_LAST;
    const bool form = id >= IDC_FORM_FIRST && id <= IDC_FORM_LAST;
    if (!level && !form) return COptionPage::OnCommand(wParam, lParam);
    (level ? m_previewLevel : m_previewForm) = ChoiceValue(id);
    DeletePreviewFiles();
    RefreshPreview();
    SetModified(true);
    return true;
}

void COptionHiraganaPage::DeletePreviewFiles() {
    // Only files of the page's own folder: the conversion's lists name
    // nothing else, and nothing else is the page's to delete.
    const std::string folder = TempFolder();
    // Files that exist but could not be deleted stay listed for another try; all other entries are
    // dropped.
    std::vector<std::string> kept;
    for (const std::string& path : m_previewFiles) {
        // The prefix alone is not enough: "Temp/../User.css" starts with the folder but names a
        // file outside it.
        if (path.compare(0, folder.size(), folder) != 0 || path.find("/../") != std::string::npos)
            continue;
        if (platform::PathExists(path) && !platform::DeleteFile(path)) kept.push_back(path);
    }
    m_previewFiles = std::move(kept);
}

void COptionHiraganaPage::RefreshPreview() {
    const std::string folder = TempFolder();
    if (!platform::PathExists(folder)) platform::MakeFolder(folder);
    std::string sample = NewSamplePath(folder, "CV_SAMPLE_HIRA_", "HTM", m_serial);
    const std::string page = ComposeHiraganaSamplePage(
        m_sheet.Host().Config().m_sampleSentence, foundation::GetSysColor(foundation::COLOR_WINDOW),
        foundation::GetSysColor(foundation::COLOR_WINDOWTEXT));
    std::error_code ec;
    // When the sample cannot be written its path is cleared, which skips the conversion and leads
    // to "about:blank".
    if (platform::ReplaceFile(sample, page, ec))
        m_previewFiles.push_back(sample);
    else
        sample.clear();
    std::string shown = sample;
    if (!sample.empty()) {
        std::vector<std::string> made;
        std::string converted;
        m_sheet.Host().ConvertSamplePage(sample, m_previewLevel, m_previewForm, converted, made);
        for (std::string& path : made)
            if (!path.empty()) m_previewFiles.push_back(std::move(path));
        // Without a converted page the plain sample is shown.
        if (!converted.empty()) shown = converted;
    }
    m_previewPath = shown;
    // With no view window the path is still recorded, but nothing is navigated.
    if (m_preview.GetSafeHwnd())
        m_preview.Navigate(shown.empty() ? "about:blank" : foundation::FileAddress(shown));
}

}  // namespace kelva::dialogs
