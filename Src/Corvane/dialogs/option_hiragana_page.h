// COptionHiraganaPage: the sheet's "ひらがな表示" page. The conversion
// level and the display form, chosen by labels that are not the values
// stored, with a preview of the sample sentence converted by the chosen
// level and form. The preview's files live in the user's own "Temp/"
// folder and are deleted with each new preview and with the page.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_page_templates.h"
#include "dialogs/option_preview_events.h"
#include "web/web_view.h"

namespace kelva::dialogs {

class COptionHiraganaPage : public COptionPage {
  public:
    explicit COptionHiraganaPage(COptionSheet& sheet);
    ~COptionHiraganaPage() override;

    void FillControls() override;
    bool SaveControls() override;
    void OnRestoreDefaults() override;

    HiraganaControls Controls() const;
    web::CWebView& Preview() { return m_preview; }
    // Previews the view has finished loading.
    int PreviewLoads() const { return m_previewLoads; }
    // The page shown in the preview last (a file path; empty: none).
    const std::string& PreviewPath() const { return m_previewPath; }
    const std::vector<std::string>& PreviewFiles() const { return m_previewFiles; }
    // Deletes every preview file that still exists.
    void DeletePreviewFiles();

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionHiraganaData& group);
    void RefreshPreview();
    std::string TempFolder() const;

    COptionPreviewEvents m_events{[this](const std::string&) { ++m_previewLoads; }};
    web::CWebView m_preview;
    std::string m_previewLevel;
    std::string m_previewForm;
    std::vector<std::string> m_previewFiles;
    std::string m_previewPath;
    uint32_t m_serial = 0;
    int m_previewLoads = 0;
};

}  // namespace kelva::dialogs
