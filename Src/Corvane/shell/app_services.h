// The subsystems the application object and its frames call that live in
// other parts of the program: the hiragana conversion client, the dwell
// click, the software keyboard and the browser view. Each is a function the
// owning part installs (the program installs them all; tests install their
// own); until one does, the default here does what an idle part would
// (nothing, and a start that succeeds). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_core.h"

namespace kelva::shell {

class IPageInterface;

// Traces that no software keyboard was installed; false.
bool SoftKeyboardMissing();

struct AppServices {
    // Hiragana conversion client: start with the program and user data
    // folders (false: it could not start), and stop.
    std::function<bool(const std::string& programFolder, const std::string& userFolder)>
        initHiraganaConverter = [](const std::string&, const std::string&) { return true; };
    std::function<void()> termHiraganaConverter = [] {};
    // The hiragana user dictionary files that start-up copies from the
    // program folder into "QelFile/" when the user has none yet
    // ("CvUserQelDic.idx", "CvUserQelDic.dic"); empty until the conversion
    // chain is part of the program.
    std::vector<std::string> hiraganaUserDictionaries;

    // Dwell click window: create and start, restart on activation, destroy
    // (which also ends the mouse hook).
    std::function<void()> startDwellClick = [] {};
    std::function<void()> restartDwellClick = [] {};
    // Starts its count again (a window it must leave alone has opened).
    std::function<void()> resetDwellClick = [] {};
    std::function<void()> destroyDwellClick = [] {};

    // The software keyboard for a page's field: mode 0 (text) or 3
    // (password), the hiragana display flag; true with the typed text on
    // OK. The program installs the keyboard dialog; without it the
    // stand-in says so in the trace and answers false.
    std::function<bool(int mode, int hiragana, std::string& text)> openSoftKeyboard =
        [](int, int, std::string&) { return SoftKeyboardMissing(); };
    // The URL entry dialog (Ctrl+L, Ctrl+O) with the hiragana display flag;
    // true with the address to open. Without it nothing opens.
    std::function<bool(int hiragana, std::string& url)> openUrlEntry = [](int, std::string&) {
        return false;
    };
    // Told after each completed page of a frame has been processed.
    std::function<void(HWND frame)> pageLoaded = [](HWND) {};
};

AppServices& GetAppServices();

// What the frame asks of its browser view. Until the view exists the
// frame has none, and these do nothing.
class IFrameView {
  public:
    virtual ~IFrameView() = default;
    virtual void Stop() = 0;
    virtual void RefreshPage() = 0;
    virtual void ApplyUserStyleSheet() = 0;
    virtual void OnPageLoaded() = 0;
    virtual void StopReading() = 0;
    virtual bool IsReading() const = 0;
    virtual std::string GetPageTitle() const = 0;
    virtual std::string GetLocationURL() const = 0;
    virtual void Print() = 0;
    virtual void Navigate(const std::string&) {}
    // Once the frame is shown: the first view opens the start page.
    virtual void OnInitialUpdate() {}
    // A command of the menu bar or the keys; true when handled.
    virtual bool OnCommand(UINT) { return false; }
    // An edit command (ID_EDIT_*) for the page's focused field or selection.
    virtual void EditCommand(UINT) {}
    // Puts the keyboard focus into the page.
    virtual void FocusPage() {}
    // The view's look at a key or mouse message before the frame's keys;
    // true when it took the message.
    virtual bool PreTranslateViewMessage(MSG*) { return false; }
    // A menu-bar button lost the focus.
    virtual void OnButtonKillFocus(UINT) {}
    // The up and down buttons' scrolling: one step, and its end.
    virtual void OnScrollTimer() {}
    virtual void StopScrolling() {}
    // The menu-bar buttons' state and the focus's return to the button of
    // the last command, once the frame is idle.
    virtual void UpdateCommandUi() {}
};

}  // namespace kelva::shell
