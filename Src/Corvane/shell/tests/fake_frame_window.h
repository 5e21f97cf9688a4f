// A frame window without a display: it keeps the state the frame gives
// it, answers with a fixed screen, and passes the messages of its handle
// to the frame.
#pragma once

#include <string>
#include <vector>

#include "shell/app_services.h"
#include "shell/frame_window.h"

namespace kelva::shell::testing {

// Lets a test check the frame by plain field reads. The setters written here store their argument
// in public fields and the matching getters hand it back, so a test can read what the frame did,
// or plant a state such as active or maximized before it acts. A layout request leaves no state
// behind, so it goes to log instead. FakeView plays the page side in the same way: the frame calls
// it through IFrameView, and its log and commands only grow, so a test that compares a whole list
// clears it before the step it checks.
class FakeFrameWindow : public IFrameWindow {
  public:
    // Every fake window made, newest last, while its frame lives.
    static std::vector<FakeFrameWindow*>& All();

    FakeFrameWindow();
    ~FakeFrameWindow() override;

    bool Create(IFrameMessages* owner, const RECT& rect, bool topmost) override;
    void Destroy() override;
    HWND Handle() const override { return m_hwnd; }
    void SetTitle(const std::string& t) override { title = t; }
    void Show(int cmd) override;
    bool IsVisible() const override { return visible; }
    bool IsActive() const override { return active; }
    void BringToTop() override { ++broughtToTop; }
    void SetMenu(bool shown) override { menu = shown; }
    bool HasMenu() const override { return menu; }
    void SetCaption(bool shown) override { caption = shown; }
    bool HasCaption() const override { return caption; }
    void SetTopmost(bool t) override { topmost = t; }
    bool IsTopmost() const override { return topmost; }
    // The enum value is the index into bars, so a FrameBar must stay within 0 to 3; a fifth bar
    // needs a larger array.
    void ShowBar(FrameBar bar, bool show) override { bars[static_cast<int>(bar)] = show; }
    bool IsBarVisible(FrameBar bar) const override { return bars[static_cast<int>(bar)]; }
    void SetAddressBarAtBottom(bool bottom) override;
    void RecalcLayout() override { log.push_back("layout"); }
    bool GetPlacement(WINDOWPLACEMENT& p) const override;
    void SetPlacement(const WINDOWPLACEMENT& p) override;
    RECT GetWindowRect() const override { return rect; }
    void MoveWindow(const RECT& r) override;
    bool IsMaximized() const override { return maximized; }
    bool IsMinimized() const override { return minimized; }
    SIZE ScreenSize() const override { return screen; }
    RECT WorkArea() const override { return workArea; }
    int CaptionHeight() const override { return 20; }
    void SetStatusText(const std::string& t) override { status = t; }
    std::string GetStatusText() const override { return status; }
    void SetProgress(int pos, int max) override {
        progressPos = pos;
        progressMax = max;
    }

    // Left and top belong to the pane, right and bottom do not: with a pane from 300 to 340, x =
    // 339 is on it and x = 340 is not. The empty rectangle a new window has holds no point at all.
    bool IsOnSecurePane(POINT pt) const override {
        return pt.x >= securePane.left && pt.x < securePane.right && pt.y >= securePane.top &&
               pt.y < securePane.bottom;
    }

    // Moves the window as a user would, telling the frame.
    void UserMove(const RECT& r);

    IFrameMessages* owner = nullptr;
    RECT createRect{};
    std::string title, status;
    bool visible = false, active = false, menu = true, caption = true, topmost = false;
    bool maximized = false, minimized = false, addressAtBottom = false;
    bool bars[4] = {true, true, true, true};
    int broughtToTop = 0;
    int progressPos = 0, progressMax = 0;
    RECT rect{};
    RECT securePane{};
    SIZE screen{1280, 1024};
    // 40 pixels shorter than the screen, so a window filling the work area can be told from one
    // filling the screen.
    RECT workArea{0, 0, 1280, 984};
    std::vector<std::string> log;

  private:
    HWND m_hwnd = nullptr;
};

// A view that writes what it is asked into a log.
class FakeView : public IFrameView {
  public:
    void Stop() override { log.push_back("stop"); }
    void RefreshPage() override { log.push_back("refresh"); }
    void ApplyUserStyleSheet() override { log.push_back("style"); }
    void OnPageLoaded() override { log.push_back("loaded"); }
    // Ends the reading as well as logging it, so IsReading answers false to whatever the frame
    // asks next.
    void StopReading() override {
        log.push_back("stop-reading");
        reading = false;
    }
    bool IsReading() const override { return reading; }
    std::string GetPageTitle() const override { return title; }
    std::string GetLocationURL() const override { return "http://example.jp/"; }
    void Print() override { log.push_back("print"); }
    // The command is kept apart from log, so it does not disturb comparisons of log. The answer is
    // false for every id, known or not.
    bool OnCommand(UINT id) override {
        commands.push_back(id);
        return false;
    }

    std::vector<std::string> log;
    std::vector<UINT> commands;
    bool reading = false;
    std::string title;
};

}  // namespace kelva::shell::testing
