// The program's own message box: large bold text, large owner-drawn
// buttons with Japanese labels and Alt access keys, optional hiragana
// display of every text, timed focus scanning, and a held key that acts
// once. It mirrors the system message box: a text, a caption, a style word
// of MB_ values and the IDOK ... IDNO results. CAutoCloseMessageDlg is a
// variant without buttons that closes itself after a time-out.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/auto_scan_dialog.h"
#include "foundation/ui/icon_button.h"

namespace kelva::foundation {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

inline constexpr UINT kMessageBoxTemplate = 2001;
inline constexpr UINT kMessageBoxMiddle = 2021;
inline constexpr UINT kMessageBoxText = 2260;
inline constexpr UINT kMessageBoxIcon = 2261;
inline constexpr UINT UWM_INITIAL_FOCUS = 0x4406;
// The application title, the caption of a box given none.
inline constexpr const char* kAppTitle = "Kelva V01L40";

// The text conversions of the hiragana display; until the conversion
// engine is installed they return the text unchanged.
struct HiraganaHooks {
    // Page text: (text, mode "する"/"しない", level) -> converted plain text.
    std::function<std::string(const std::string&, const char*, const std::string&)> pageText;
    // Interface text: (text, on) -> converted text.
    std::function<std::string(const std::string&, bool)> uiText;
};
HiraganaHooks& GetHiraganaHooks();

// Called with the icon bits when a box with an icon opens.
std::function<void(UINT)>& MessageBeepHook();

class CMessageBoxDlg : public CAutoScanDialog {
  public:
    explicit CMessageBoxDlg(kelva::ui::CWnd* parent = nullptr,
                            UINT templateId = kMessageBoxTemplate);
    ~CMessageBoxDlg() override;

    // An empty caption becomes the application title.
    void SetCaption(const std::string& cp932);
    void SetText(const std::string& cp932) { m_text = cp932; }
    const std::string& GetText() const { return m_text; }
    void SetStyle(UINT style) { m_style = style; }
    void EnableHiragana(bool on) { m_hiraganaEnabled = on; }

    int32_t FirstResult() const { return m_firstResult; }
    int32_t MiddleResult() const { return m_middleResult; }
    int32_t LastResult() const { return m_lastResult; }
    CIconButton& Button(UINT id);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(bool show, UINT status) override;
    // The first button's label; a subclass sets it after this class's
    // OnInitDialog, then calls UpdateTexts.
    void SetFirstLabel(const std::string& cp932) { m_firstLabel = cp932; }
    // Puts the texts into the controls and lays the box out again.
    void UpdateTexts();
    void LayoutControls();
    // The client size the last layout gave the box.
    SIZE ClientSize() const { return m_clientSize; }
    void SetClientSize(SIZE size);

  private:
    class CTextStatic;
    class CIconStatic;
    bool PressAccessKey(UINT vk);

    CIconButton m_first, m_last, m_middle;
    std::unique_ptr<CTextStatic> m_textCtrl;
    std::unique_ptr<CIconStatic> m_iconCtrl;
    std::string m_firstLabel, m_lastLabel, m_middleLabel;
    std::string m_caption, m_text;
    UINT m_style = 0;
    int32_t m_firstResult = -1, m_lastResult = -1, m_middleResult = -1;
    bool m_hiraganaEnabled = true;
    int m_marginX = 0, m_marginY = 0;
    kelva::ui::CFont m_bold;
    SIZE m_clientSize{0, 0};
};

// Runs a box modally over owner and returns the result of the button that
// ended it (-1 when Esc or closing ended a box whose last button is
// hidden).
int ShowMessageBox(kelva::ui::CWnd* owner, const std::string& text, const std::string& caption,
                   UINT style, bool hiraganaEnabled, int32_t hiraganaFlag);

class CAutoCloseMessageDlg : public CMessageBoxDlg {
  public:
    static constexpr UINT_PTR kCloseTimerId = 1;
    explicit CAutoCloseMessageDlg(kelva::ui::CWnd* parent = nullptr);
    void SetTimeout(UINT ms) { m_timeout = ms; }
    void SetMessage(const std::string& cp932) { m_message = cp932; }
    // Runs it modally: the application title, the message, an information
    // icon, hiragana as the dialog's own flag says.
    int Show();

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    std::string m_message;
    UINT m_timeout = 3000;
};

// Makes the foundation's plain error box (file errors) show this box.
void InstallStandardMessageBox();

}  // namespace kelva::foundation
