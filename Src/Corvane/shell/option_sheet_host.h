// The options sheet as the browser opens it (F1 or the options button):
// the sheet's host over the application object and the calling frame, and
// the run of the sheet itself. User-interface thread only.
#pragma once

#include "dialogs/option_sheet_model.h"

namespace kelva::shell {

class CCorvaneApp;
class CCorvaneFrame;

class COptionSheetHost : public dialogs::IOptionSheetHost {
  public:
    // frame null: a sheet of no frame, which applies nothing.
    COptionSheetHost(CCorvaneApp& app, CCorvaneFrame* frame) : m_app(app), m_frame(frame) {}

    foundation::COptionData& GlobalOptions() override;
    const foundation::CSystemConfig& Config() override;
    foundation::CCvFrameOptionData* FrameOptions() override;
    void BroadcastOptionChange(uint32_t flags, bool notifyOthers) override;
    void ApplySettings(uint32_t flags) override;
    std::string ConvertUiText(const std::string& text, int hiragana) override;
    void ResetDwellClick() override;
    std::string UserDataFolder() override;
    const ui::CFont* UiFont(int points) override;
    bool LinkStyleSheet(web::CWebView& view, const std::string& url) override;
    int ConvertSamplePage(const std::string& source, const std::string& level,
                          const std::string& form, std::string& outPath,
                          std::vector<std::string>& made) override;
    std::string CurrentPageUrl() override;
    UINT MenuButtonFace(int index) override;

  private:
    CCorvaneApp& m_app;
    CCorvaneFrame* m_frame;
};

// Runs the sheet modally for the frame, with the dialog-open flag set, the
// captions in hiragana when the frame shows hiragana, and the dwell click
// re-armed afterwards. Nothing while another dialog is open; the sheet's
// result otherwise.
int RunOptionSheet(CCorvaneApp& app, CCorvaneFrame& frame);

}  // namespace kelva::shell
