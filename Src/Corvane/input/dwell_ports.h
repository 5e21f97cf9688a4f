// What the dwell click needs from around it, each behind a small port so
// that its countdown runs in tests on the message core's fake clock.
// User-interface thread only.
#pragma once

#include <string>

#include "platform/message_core.h"
#include "ui/win_defs.h"

namespace kelva::input {

// The dwell-click options, as read each time they are needed.
struct DwellOptions {
    bool enabled = false;  // "マウスの自動クリック" is "する"
    int seconds = 0;       // "マウスの自動クリックまでの時間"
    bool countdown = false;  // "マウスの自動クリック時のカウントダウン" is "する"
    bool sound = false;      // "マウスの自動クリック時のサウンド再生" is "する"
};

// The desktop under the pointer.
class IDwellDesktop {
  public:
    virtual ~IDwellDesktop() = default;
    // The pointer's screen position; false when it cannot be read.
    virtual bool GetCursorPos(POINT* pt) = 0;
    struct Target {
        bool window = false;       // a window lies under the pointer
        bool ownProcess = false;   // ... and it is one of this program's
        bool noMouseHook = false;  // ... it or an ancestor is marked "NoMouseHook"
    };
    virtual Target WindowUnderPointer() = 0;
    // The left button pressed or released where the pointer stands.
    virtual void SendLeftButton(bool down) = 0;
    // Blocks the calling thread for ms milliseconds.
    virtual void Sleep(unsigned ms) = 0;
};

// The small window that shows the countdown beside the pointer.
class IDwellSurface {
  public:
    virtual ~IDwellSurface() = default;
    // Creates it hidden, its top-left corner at pt; false on failure.
    virtual bool Create(POINT pt) = 0;
    virtual void Destroy() = 0;
    virtual void Show() = 0;  // on top, without taking the activation
    virtual void Hide() = 0;
    virtual void MoveTo(POINT pt) = 0;  // on top, same size, no activation
    // Shows the bitmap resource: its non-background pixels are the window's
    // shape, painted at once.
    virtual void ShowBitmap(UINT id) = 0;
};

// Asynchronous playing of a wave file; a missing file plays nothing.
class IDwellSound {
  public:
    virtual ~IDwellSound() = default;
    virtual void Play(const std::string& path) = 0;
};

// The mouse hook that reports pointer movement to the dwell window.
class IDwellHook {
  public:
    virtual ~IDwellHook() = default;
    virtual int SetMainWindow(HWND hwnd) = 0;
    virtual int SetMouseHook() = 0;  // 0, or -1 when it cannot run
    virtual int EndMouseHook() = 0;
};

}  // namespace kelva::input
