// CUrlEntryDlg: the modal dialog "開く" in which the user types or puts
// together a web address: a box with the address history over large
// picture keys for the parts of an address ("http://", "www.", ".co.jp"
// ...), a write key, a back key and a key that opens the software keyboard
// in address mode. Every key works with the pointer, with Tab / Shift+Tab
// and Enter (each once per press), or by auto-scan alone. "書き込む" ends it
// with IDOK and the address (saved first in "InputURL.dat"); "戻る",
// Escape and the close box with IDCANCEL.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/auto_scan_dialog.h"
#include "key_canvas.h"
#include "soft_keyboard_keys.h"
#include "ui/controls.h"
#include "url_entry_keys.h"

namespace kelva::input {

// Posted to itself after an Enter has pressed a key: a report queued
// before it is the same press.
inline constexpr UINT kUrlEnterDone = 0x4468;

class CUrlEntryDlg : public foundation::CAutoScanDialog {
  public:
    // The software keyboard: (mode, hiragana flag, text) -> true with the
    // typed text after "書き込む".
    using KeyboardRunner = std::function<bool(int, int, std::string&)>;

    explicit CUrlEntryDlg(kelva::ui::CWnd* parent = nullptr);
    ~CUrlEntryDlg() override;

    // The address entered, after IDOK.
    const std::string& GetUrl() const { return m_url; }
    // Where the history lives (default: "InputURL.dat" in the user data
    // folder) and how the keyboard is run (default: over this dialog).
    void SetHistoryPath(std::string path) { m_historyPath = std::move(path); }
    void SetKeyboardRunner(KeyboardRunner run) { m_runKeyboard = std::move(run); }

    kelva::ui::CComboBox& Combo() { return m_combo; }
    const std::vector<std::unique_ptr<CKeyButton>>& Keys() const { return m_keys; }
    int MarkedKey() const;

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void LoadHistory();
    bool SaveHistory();
    void ReportFileError(const std::error_code& ec);
    void OnMouse(UINT msg, POINT pt);
    void MoveScan(bool back);
    void PressMarked();
    void Activate(int index);
    void InsertPart(const std::string& text);
    void FocusEditAtEnd();
    void RedrawKeys();
    std::string ConvertedText(const std::string& text) const;

    kelva::ui::CComboBox m_combo;
    std::vector<std::unique_ptr<CKeyButton>> m_keys;
    std::unique_ptr<CKeyCanvas> m_canvas;
    kelva::ui::CFont m_comboFont;
    kelva::ui::CFont m_keyFont;
    std::string m_url;
    std::vector<std::string> m_history;
    std::string m_historyPath;
    KeyboardRunner m_runKeyboard;
    bool m_enterGuard = false;
    bool m_pressing = false;
};

// Runs the dialog over the active window; true with the address after
// "書き込む". keyboard runs the software keyboard (empty: the plain one).
bool RunUrlEntry(int hiragana, std::string& url, CUrlEntryDlg::KeyboardRunner keyboard);

}  // namespace kelva::input
