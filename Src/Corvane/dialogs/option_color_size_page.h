// COptionColorSizePage: the sheet's first page, "色と大きさ". The link,
// text and background colours are picked from three grids of 24 swatches,
// the zoom mode from two radio buttons; a small page view previews the
// chosen colours on a sample page that links them as a style sheet. The
// page keeps "User.css" in the user data folder in step with the colours:
// its body and a rules seed the swatches, and every save writes the two
// rules built from them. User-interface thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "dialogs/color_size_rules.h"
#include "dialogs/option_page.h"
#include "dialogs/option_preview_events.h"
#include "foundation/option_groups.h"
#include "foundation/ui/color_controls.h"
#include "web/web_view.h"

namespace kelva::dialogs {

// Controls of the page.
inline constexpr UINT IDC_LINK_COLOR = 2095;
inline constexpr UINT IDC_TEXT_COLOR = 2096;
inline constexpr UINT IDC_BACK_COLOR = 2097;
inline constexpr UINT IDC_LINK_GRID = 2023;  // 24 swatches each
inline constexpr UINT IDC_TEXT_GRID = 2047;
inline constexpr UINT IDC_BACK_GRID = 2071;
inline constexpr UINT IDC_PREVIEW_LABEL = 2098;
inline constexpr UINT IDC_PREVIEW = 2104;
inline constexpr UINT IDC_ZOOM_ALL = 2102;
inline constexpr UINT IDC_ZOOM_TEXT = 2103;

// A picture control: a bitmap resource drawn to fill the control.
class CPictureStatic : public ui::CWnd {
  public:
    void SetBitmapResource(UINT id);

  protected:
    void OnPaint(ui::CDC& dc) override;

  private:
    ui::CBitmap m_bitmap;
};

class COptionColorSizePage : public COptionPage {
  public:
    explicit COptionColorSizePage(COptionSheet& sheet);
    ~COptionColorSizePage() override;

    void FillControls() override;
    bool SaveControls() override;
    void OnRestoreDefaults() override;

    // The swatches as the page shows them.
    SwatchColors CurrentColors() const;
    foundation::CColorButton& Swatch(UINT id);
    ui::CButton& ZoomButton(UINT id) { return id == IDC_ZOOM_TEXT ? m_zoomText : m_zoomAll; }
    web::CWebView& Preview() { return m_preview; }
    // Sample pages the preview has finished loading (with its sheet linked).
    int PreviewLoads() const { return m_previewLoads; }
    // Times the preview was rebuilt (the colours changed or were restored).
    int PreviewRefreshes() const { return m_previewRefreshes; }
    const CPreviewSampleFiles& SampleFiles() const { return m_samples; }
    const foundation::CUserStyleSheet& Rules() const { return m_rules; }
    std::string UserCssPath() const;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionColorSizeData& group);
    void RefreshPreview();

    void OnLoadFinished(const std::string& uri);

    std::array<foundation::CColorButton, 3> m_current;
    std::array<foundation::CColorButton, 72> m_grid;
    ui::CButton m_zoomAll;
    ui::CButton m_zoomText;
    CPictureStatic m_smaller;
    CPictureStatic m_larger;
    COptionPreviewEvents m_events{[this](const std::string& uri) { OnLoadFinished(uri); }};
    web::CWebView m_preview;
    foundation::CUserStyleSheet m_rules;
    std::string m_userCss;  // once read
    CPreviewSampleFiles m_samples;
    int m_previewLoads = 0;
    int m_previewRefreshes = 0;
};

// Registers the page templates of the sheet (once).
void RegisterOptionTemplates();

}  // namespace kelva::dialogs
