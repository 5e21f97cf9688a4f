// The address bar of the main frame: the label "アドレス：", the address
// box (an edit with the address history as its drop-down list, opened by
// its arrow; F4 and Alt+K in it open the URL entry dialog), the
// accessibility button and the load animation. Enter in the box navigates the frame's view and keeps the
// address in the history; an address chosen from the list is navigated
// to; the view sets the box to each new page's address. The
// reading-content bar shows the text being read aloud. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui/image_button.h"
#include "ui/animate.h"
#include "ui/controls.h"
#include "ui/wnd.h"

namespace kelva::shell {

class CCorvaneApp;
class CCorvaneFrame;

// A copy of the entry at index; empty when index is outside the list.
std::string GetArrayString(const std::vector<std::string>& list, size_t index);

// The address box. F4 and Alt+K in it open the URL entry dialog. When the
// software keyboard is to show by itself, the focus opens the dialog too,
// and the open flag keeps the dialog from coming back at once: opening it
// clears the flag, so neither the focus's return from the dialog nor the
// keys open it again until the focus has gone to another window of the
// frame. Without the option the flag is not looked at.
class CAddressEdit : public ui::CComboBox {
  public:
    CAddressEdit(CCorvaneApp& app, CCorvaneFrame* frame) : m_app(app), m_frame(frame) {}
    bool IsOpenFlagSet() const { return m_open; }
    // F4, or K with Alt: true when the key is taken (it always is).
    bool OnOpenKey(UINT vk);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnSetFocus(ui::CWnd* old) override;
    void OnKillFocus(ui::CWnd* next) override;

  private:
    // Posted to itself on a focus loss: looked at once the focus has settled.
    static constexpr UINT kFocusLeftCheck = WM_USER + 0x40;
    bool KeyboardShowsItself() const;
    // Takes the flag for one opening; false when it may not open now.
    bool TakeOpenFlag();

    CCorvaneApp& m_app;
    CCorvaneFrame* m_frame;
    bool m_open = true;
};

class CAddressBar : public ui::CWnd {
  public:
    static constexpr UINT kAddressBoxId = 32784;
    static constexpr UINT kAccessibilityId = 32779;
    static constexpr UINT kAnimationId = 32786;
    static constexpr UINT kAnimationResource = 129;
    static constexpr size_t kListLimit = 100;

    CAddressBar(CCorvaneApp& app, CCorvaneFrame* frame)
        : m_app(app), m_frame(frame), m_box(app, frame) {}

    bool Create(ui::CWnd* parent);
    // Puts the address first in the list unless it holds it (letter case
    // ignored); the application's input history is told either way.
    void AddHistory(const std::string& address);
    // The application's input history into the list (its first 100).
    void FillHistory();
    const std::vector<std::string>& GetList() const { return m_list; }
    void SetAddressText(const std::string& text);
    std::string GetAddressText() const;
    // The load animation: played round while a page loads; stopping
    // shows the given frame unless it is negative.
    void StartAnimation();
    void StopAnimation(int frame);
    bool IsAnimating() const { return m_animation.IsPlaying(); }
    void SetAccessibilityButton(bool a, bool b);
    bool IsAccessibilityOn() const { return m_accessibilityOn; }
    foundation::CMenuBarButton& GetAccessibilityButton() { return m_button; }
    CAddressEdit& GetComboBox() { return m_box; }
    ui::CEdit& GetEdit() { return m_box; }
    std::string GetTooltipText(UINT id) const;
    void UpdateTooltips();
    // Enter in the field: navigate to its text and keep it.
    void OnEnter();
    // An address chosen from the list: navigate, the list stays as it is.
    void OnSelect(size_t index);

    // ID_EDIT_COPY, _CUT, _PASTE, _SELECT_ALL, _UNDO on the address box.
    void EditCommand(UINT command);

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint(ui::CDC& dc) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Navigate(const std::string& address);

    CCorvaneApp& m_app;
    CCorvaneFrame* m_frame;
    ui::CStatic m_label;
    CAddressEdit m_box;
    foundation::CMenuBarButton m_button;
    ui::CAnimateCtrl m_animation;
    std::vector<std::string> m_list;
    bool m_accessibilityOn = true;
};

// The bar that shows the text being read aloud in large letters.
class CReadingContentBar : public ui::CWnd {
  public:
    // font: the large font of the text, if the program has made it.
    bool Create(ui::CWnd* parent, const ui::CFont* font = nullptr);
    void SetText(const std::string& cp932);
    std::string GetText() const { return m_text.GetWindowText(); }

  private:
    ui::CStatic m_text;
};

}  // namespace kelva::shell
