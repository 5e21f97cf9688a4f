// CMenuBar: the bar of sixteen large picture buttons that stands in for a
// menu. It shows the buttons the user's pattern chooses, in four groups,
// with normal or hiragana-labelled pictures, tooltips, greyed buttons for
// commands that are not possible, the read button's reading state, and
// Tab walking between the buttons. A button's command goes to the frame
// as WM_COMMAND. GUI thread only.
#pragma once

#include <array>
#include <string>

#include "foundation/ui/image_button.h"
#include "ui/wnd.h"

namespace kelva::shell {

class CCorvaneApp;
class CCorvaneFrame;

class CMenuBar : public ui::CWnd {
  public:
    static constexpr int kButtons = 16;
    static constexpr UINT kFirstId = 2266;

    CMenuBar(CCorvaneApp& app, CCorvaneFrame* frame) : m_app(app), m_frame(frame) {}

    // Creates the bar in parent (the frame's bar slot); false after
    // logging the failure.
    bool Create(ui::CWnd* parent);
    void ApplyOptions();
    void SetAccessibilityOn(bool on) { m_accessibilityOn = on; }
    void SetNavigationState(bool canGoBack, bool canGoForward);
    void UpdateButtonStates();
    void SetReadingState(bool reading);
    bool IsReading() const { return m_reading; }
    void SetReadingHold(bool hold) { m_hold = hold; }
    bool GetReadingHold() const { return m_hold; }
    bool IsHiragana() const { return m_hiragana; }
    bool FocusFirstButton();
    bool FocusLastButton();
    bool FocusButton(int index);
    void SetCurrentButton(const ui::CWnd* wnd) { m_current = FindButton(wnd); }
    int GetCurrentButton() const { return m_current; }
    int FindButton(const ui::CWnd* wnd) const;
    foundation::CMenuBarButton& GetButton(int index) { return m_buttons[index]; }
    bool IsShown(int index) const { return m_shown[index]; }
    std::string GetTooltipText(UINT id) const;
    RECT GetGroupRect(int group) const { return m_groups[group]; }
    RECT GetButtonRect(int index) const { return m_rects[index]; }
    // Lays the shown buttons out (also done at every paint).
    void Layout();
    int DefaultHeight() const { return m_height; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void OnPaint(ui::CDC& dc) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void ReadFlags();
    void SetButtonBitmaps();
    void Relayout();
    void OnTabFocus(ui::CWnd* from, bool shift);
    bool FrameHiragana() const;

    CCorvaneApp& m_app;
    CCorvaneFrame* m_frame;
    std::array<foundation::CMenuBarButton, kButtons> m_buttons;
    std::array<bool, kButtons> m_shown{};
    std::array<RECT, 4> m_groups{};
    std::array<RECT, kButtons> m_rects{};
    bool m_reading = false;
    bool m_hold = false;
    bool m_hiragana = false;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_accessibilityOn = true;
    int m_current = -1;
    int m_height = 72;
    ui::CBitmap m_groupPicture;
};

// The group (1-4) of button index.
int MenuButtonGroup(int index);
// The bitmap of button index (0-based) in its normal state; 0 for no button.
UINT MenuButtonNormalFace(int index);

}  // namespace kelva::shell
