// CSoftKeyboardDlg: the modal dialog "ソフトウェアキーボード" that hosts the
// software keyboard under a text box. The user types with the keys by
// pointer, or by scanning: Tab steps the highlight forward, Shift+Tab
// back, Enter selects (each reported once per press and once per
// auto-repeat), and with "オートスキャン" on a timer steps forward by
// itself. "書き込む" ends it with IDOK and the typed text; "戻る", Escape
// and the close box with IDCANCEL.
// Modes: 0 text (several lines), 2 address, 3 password (one masked line).
// One keyboard dialog at a time. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hiragana_display_flag.h"
#include "foundation/option_groups.h"
#include "key_canvas.h"
#include "soft_keyboard.h"
#include "soft_keyboard_hook.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace kelva::input {

inline constexpr UINT IDD_SOFT_KEYBOARD = 2018;
inline constexpr UINT IDC_KEYBOARD_TEXT = 2020;
inline constexpr UINT_PTR kKeyboardScanTimer = 1;
// Posted to itself after a select: the next Enter report is a new press.
inline constexpr UINT kSelectDone = 0x4467;

class CSoftKeyboardDlg : public kelva::ui::CDialog,
                         public foundation::CHiraganaDisplayFlag,
                         public ISoftKeyboardHost {
  public:
    CSoftKeyboardDlg(kelva::ui::CWnd* parent, int mode);
    ~CSoftKeyboardDlg() override;

    // Where the keyboard was left: read when it opens, written when it
    // ends (the caller keeps it; null keeps no place).
    void SetSavedRect(RECT* rect) { m_savedRect = rect; }
    // The text box's font (the caller keeps it); without one, 12-point
    // bold.
    void SetTextFont(const kelva::ui::CFont* font) { m_textFont = font; }
    // The text taken by "書き込む" (CP932, lines ending in "\r\n").
    const std::string& GetText() const { return m_text; }

    // 1: takes the text box's text and ends with IDOK; else IDCANCEL.
    void EndKeyboard(int result) override;
    void RedrawKeyboard();

    CSoftKeyboard* Keyboard() const { return m_keyboard.get(); }
    // Where no input method runs, the first keyboard of a run says why
    // kana are not converted; after this the next one says it again.
    static void ForgetNoConversionNotice();
    kelva::ui::CEdit& TextBox() { return m_textBox; }
    bool IsScanTimerRunning() const { return m_timer != -1; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;
    void OnActivate(UINT state, kelva::ui::CWnd* other, bool minimized) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;

  private:
    class BoxTyping;

    // ISoftKeyboardHost
    void InvalidateRect(const RECT& r) override;
    void UpdateNow() override;
    void Sleep(unsigned ms) override;

    void InstallHook();
    void RemoveHook();
    void RestartTimer();
    void StopTimer();
    void KeepPlace();
    void OnMouse(UINT msg, POINT pt);
    // Selects what the scan marks, holding back the user's other input
    // until the pressed key has acted.
    void Select();
    bool DeferWhileSelecting(std::function<void()> action);

    std::unique_ptr<CSoftKeyboard> m_keyboard;
    int m_mouseDown = 0;
    int m_mode;
    int m_timer = -1;
    std::string m_text;
    kelva::ui::CEdit m_textBox;
    foundation::CCvOptionSupportData m_support;
    std::unique_ptr<CKeyCanvas> m_canvas;
    std::unique_ptr<BoxTyping> m_typing;
    kelva::ui::CFont m_ownTextFont;
    const kelva::ui::CFont* m_textFont = nullptr;
    RECT* m_savedRect = nullptr;
    ScanKeyFilter m_keyFilter;
    int m_hookId = 0;
    bool m_selectReentry = false;
    bool m_selecting = false;
    bool m_ended = false;
    std::vector<std::function<void()>> m_deferred;
};

}  // namespace kelva::input
