// The main frame's window on the screen: a CFrameWnd of the window layer
// with the default menu, the bar areas (menu bar, address bar,
// reading-content bar), the page area and the seven status panes.
// User-interface thread only.
#pragma once

#include <memory>

#include "shell/frame_window.h"

namespace kelva::ui {
class CFrameWnd;
class CWnd;
}  // namespace kelva::ui

namespace kelva::shell {

class GtkFrameWindow : public IFrameWindow {
  public:
    GtkFrameWindow();
    ~GtkFrameWindow() override;

    bool Create(IFrameMessages* owner, const RECT& rect, bool topmost) override;
    void Destroy() override;
    HWND Handle() const override;

    void SetTitle(const std::string& cp932) override;
    void Show(int showCmd) override;
    bool IsVisible() const override;
    bool IsActive() const override;
    void BringToTop() override;

    void SetMenu(bool shown) override;
    bool HasMenu() const override;
    void SetCaption(bool shown) override;
    bool HasCaption() const override;
    void SetTopmost(bool topmost) override;
    bool IsTopmost() const override;

    void ShowBar(FrameBar bar, bool show) override;
    bool IsBarVisible(FrameBar bar) const override;
    void SetAddressBarAtBottom(bool bottom) override;
    void RecalcLayout() override;

    bool GetPlacement(WINDOWPLACEMENT& placement) const override;
    void SetPlacement(const WINDOWPLACEMENT& placement) override;
    RECT GetWindowRect() const override;
    void MoveWindow(const RECT& rect) override;
    bool IsMaximized() const override;
    bool IsMinimized() const override;

    SIZE ScreenSize() const override;
    RECT WorkArea() const override;
    int CaptionHeight() const override;

    void SetStatusText(const std::string& cp932) override;
    std::string GetStatusText() const override;
    void SetProgress(int position, int maximum) override;
    void ShowSecureIcon(bool show) override;
    bool IsSecureIconShown() const override;
    bool IsOnSecurePane(POINT pt) const override;

    // The window layer's window (for tests and the view).
    ui::CFrameWnd* GetFrameWnd() const;
    // The area where the page view goes; until the view exists it holds
    // an empty page.
    ui::CWnd* GetPageArea() const override;
    void RemovePagePlaceholder() override;
    FramePane FocusedPane() const override;
    CMenuBar* GetMenuBar() override { return m_menuBar.get(); }
    CAddressBar* GetAddressBar() override { return m_addressBar.get(); }
    CReadingContentBar* GetReadingBar() override { return m_readingBar.get(); }

  private:
    class Wnd;
    std::unique_ptr<Wnd> m_wnd;
    std::unique_ptr<ui::CWnd> m_page;
    std::unique_ptr<CMenuBar> m_menuBar;
    std::unique_ptr<CAddressBar> m_addressBar;
    std::unique_ptr<CReadingContentBar> m_readingBar;
    bool m_caption = true;
};

}  // namespace kelva::shell
