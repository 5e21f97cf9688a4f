// CCorvaneFrame: one browser window. It keeps its own copy of the colour,
// zoom and hiragana settings, switches the accessibility functions on and
// off as a whole, restores its place from "WinInfo.dat", offers three
// window modes (F12), passes option changes on to its bars and view in a
// fixed order, runs the timed Tab of auto-scan, and on close saves its
// place and settings and, as the last frame, ends the program.
//
// The rules live here; the window on the screen is an IFrameWindow that
// the frame owns. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/option_groups.h"
#include "shell/app_services.h"
#include "shell/frame_geometry.h"
#include "shell/frame_window.h"

namespace kelva::shell {

class CCorvaneApp;
class CCorvaneDoc;

// The class library's own idle update message: the frame posts it to
// itself to run its update handlers once the queue is idle.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

class CCorvaneFrame : public IFrameMessages {
  public:
    CCorvaneFrame(CCorvaneApp& app, CCorvaneDoc& doc, std::unique_ptr<IFrameWindow> window);
    ~CCorvaneFrame() override;
    CCorvaneFrame(const CCorvaneFrame&) = delete;
    CCorvaneFrame& operator=(const CCorvaneFrame&) = delete;

    // Places and creates the window (hidden), its bars and panes. The first
    // frame of the program takes the saved position. False: not created.
    bool LoadFrame(bool firstFrame);
    // Shows it (-1: as the options say).
    void ActivateFrame(int showCmd = -1);

    IFrameWindow& Window() { return *m_window; }
    const IFrameWindow& Window() const { return *m_window; }
    HWND Handle() const { return m_window->Handle(); }
    CCorvaneDoc& GetDocument() { return m_doc; }
    CCorvaneApp& GetApp() { return m_app; }
    // The frame keeps its view for its life.
    void AdoptView(std::unique_ptr<IFrameView> view) {
        m_ownedView = std::move(view);
        m_view = m_ownedView.get();
    }
    void SetView(IFrameView* view) { m_view = view; }
    IFrameView* GetView() const { return m_view; }
    // How often the window has become the active one.
    int ActivationCount() const { return m_activations; }

    // The window's own settings.
    foundation::CCvFrameOptionData& Options() { return m_options; }
    bool IsAccessibilityOn() const { return m_accessibilityOn; }

    WindowMode GetWindowMode() const;
    void ApplyWindowMode(WindowMode mode, bool redraw);
    const WINDOWPLACEMENT& SavedPlacement() const { return m_placement; }

    // Sends UWM_APPLY_SETTINGS with the flags to this frame.
    bool ApplySettings(WPARAM flags);
    void SetAutoScan(bool restart);
    bool IsAutoScanRunning() const { return m_autoScanRunning; }
    void ShowCommandHelp(UINT id);
    // F6 (ID_NEXT_PANE) and Shift+F6 (ID_PREV_PANE): the focus to the next
    // or previous of menu bar, address bar and page.
    void CyclePane(UINT command);
    // An edit command for the control that has the focus: the page's or
    // the address box's.
    void ForwardEditCommand(UINT command);
    void OnButtonKillFocus(UINT id);
    // The reset of the display asked for the focus's return to the read
    // button: true once, then the request is gone.
    bool TakeResetRefocus() {
        bool r = m_resetRefocus;
        m_resetRefocus = false;
        return r;
    }
    // The URL entry dialog, whose address the view opens.
    void OnOpenLocation();
    void SetProgress(int position, int maximum);
    std::string GetLocationURL() const;
    // The caption from the view's page title (cut to 95 bytes).
    void OnUpdateFrameTitle();
    const std::string& GetCaption() const { return m_caption; }

    // IFrameMessages
    bool OnFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool PreTranslateFrameMessage(MSG* msg) override;

  protected:
    // What the frame tells its menu bar and address bar, which are not
    // part of the frame itself; a derived class (or the bars, once they
    // exist) acts on them.
    enum class BarEvent {
        MenuBarAccessibilityOn,
        MenuBarAccessibilityOff,
        MenuBarReloadOptions,
        AccessibilityTipUpdated,
        FocusFirstMenuButton,
        FocusAccessibilityButton,
    };
    virtual void OnBarEvent(BarEvent event);
    // One Tab key stroke for auto-scan.
    virtual void SendTabKey();

  private:
    bool OnCommand(UINT id);
    void OnCreateBars();
    void OnClose();
    void OnActivate(bool active);
    void OnActivateApp(bool active);
    void OnTimer(UINT_PTR id);
    void OnOptionChanged(WPARAM flags);
    void OnApplySettings(WPARAM flags);
    void OnStartInputSupport();
    void OnIdleUpdate();
    void OnCopyData(const COPYDATASTRUCT* data);
    void OnToggleControls();
    void OnToggleAccessibility();
    void OnAccessibilityOn();
    void OnAccessibilityOff();
    void OnResetDisplay();
    void RememberPlacement();
    void Relayout();
    void SwitchAccessibilityOff();
    void SwitchAccessibilityOn();
    void SetAccessibilityButton(bool on);
    void SuppressKeyboardForReload();

    CCorvaneApp& m_app;
    CCorvaneDoc& m_doc;
    std::unique_ptr<IFrameWindow> m_window;
    IFrameView* m_view = nullptr;
    std::unique_ptr<IFrameView> m_ownedView;
    foundation::CCvFrameOptionData m_options;
    int32_t m_savedColorNumber;
    uint32_t m_savedZoom;
    bool m_accessibilityOn = true;  // the address bar's button
    bool m_accessibilityRefocus = false;
    bool m_resetRefocus = false;
    bool m_savedCaption = true;
    bool m_savedMenu = false;
    bool m_savedTopmost = false;
    WINDOWPLACEMENT m_placement{};
    bool m_autoScanRunning = false;
    int m_progressPos = -1;
    int m_progressMax = -1;
    bool m_keyboardSuppressed = false;
    bool m_applying = false;
    int m_activations = 0;
    std::string m_caption;
};

}  // namespace kelva::shell
