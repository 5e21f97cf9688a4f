// COptionSheet: the modal sheet "設定" in which the user edits the
// options, over one working copy (COptionSheetModel). Its pages follow one
// protocol (COptionPage): fill the controls from the working copy, save
// them back, restore the defaults, and on apply hand their group to the
// sheet, which applies it to the global options and the frames. The sheet
// marks itself "NoMouseHook" for the dwell click, shows its captions in
// hiragana when asked, and acts once per key press: a held Tab, Esc or
// arrow moves once, and Enter clicks the focused control once.
// User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/option_sheet_model.h"
#include "foundation/hiragana_display_flag.h"
#include "ui/property_sheet.h"

namespace kelva::dialogs {

class COptionPage;
class COptionColorSizePage;
class COptionSpeechPage;
class COptionHiraganaPage;
class COptionSupportPage;
class COptionMenuPage;
class COptionEtcPage;

class COptionSheet : public ui::CPropertySheet, public foundation::CHiraganaDisplayFlag {
  public:
    // The sheet for the window parent; firstPage is the tab shown first.
    COptionSheet(IOptionSheetHost& host, ui::CWnd* parent, int firstPage = 0);
    ~COptionSheet() override;

    foundation::COptionData& GetOptionData() { return m_model.GetOptionData(); }
    IOptionSheetHost& Host() { return m_model.Host(); }
    int ApplyPage(UINT pageId) { return m_model.ApplyPage(pageId); }

    void SetAccessibilityOn(int on) { m_accessibilityOn = on; }
    int IsAccessibilityOn() const { return m_accessibilityOn; }
    // The hiragana flag of the sheet and of every page.
    void SetHiraganaDisplay(int flag);

    COptionColorSizePage& ColorSizePage() { return *m_colorSize; }
    COptionSpeechPage& SpeechPage() { return *m_speech; }
    COptionHiraganaPage& HiraganaPage() { return *m_hiragana; }
    COptionSupportPage& SupportPage() { return *m_support; }
    COptionMenuPage& MenuPage() { return *m_menu; }
    COptionEtcPage& EtcPage() { return *m_etc; }

    bool PreTranslateMessage(MSG* msg) override;
    bool DestroyWindow() override;

  protected:
    bool OnInitDialog() override;

  private:
    COptionSheetModel m_model;
    std::unique_ptr<COptionColorSizePage> m_colorSize;
    std::unique_ptr<COptionSpeechPage> m_speech;
    std::unique_ptr<COptionHiraganaPage> m_hiragana;
    std::unique_ptr<COptionSupportPage> m_support;
    std::unique_ptr<COptionMenuPage> m_menu;
    std::unique_ptr<COptionEtcPage> m_etc;
    std::vector<COptionPage*> m_pages;
    int m_accessibilityOn = 0;
};

}  // namespace kelva::dialogs
