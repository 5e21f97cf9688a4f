// CDwellClickWnd: the dwell click. After each report of the mouse hook
// that the pointer has moved, it counts down the dwell time in 100 ms
// ticks, shows the last three seconds as the digits 3, 2, 1 beside the
// pointer, plays the countdown and click sounds, and then clicks the left
// button where the pointer rests, but only over the program's own windows
// that are not marked "NoMouseHook". The counting window is a window of
// the message core (hook reports and the timer reach it); the picture
// beside the pointer is the surface port's.
// Ownership: the ports belong to the caller and outlive this object.
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "dwell_ports.h"

namespace kelva::input {

inline constexpr UINT_PTR kDwellTimerId = 10;
inline constexpr UINT kDwellTickMs = 100;
// The digit bitmaps 1, 2, 3 and the empty background picture.
inline constexpr UINT IDB_DWELL_1 = 500;
inline constexpr UINT IDB_DWELL_2 = 501;
inline constexpr UINT IDB_DWELL_3 = 502;
inline constexpr UINT IDB_DWELL_NONE = 503;
// The pointer's distance to the window's top-left corner.
inline constexpr int kDwellOffset = 16;

struct DwellPorts {
    std::function<DwellOptions()> options;
    std::function<std::string()> programFolder;  // ends with "/"
    IDwellDesktop* desktop = nullptr;
    IDwellSurface* surface = nullptr;
    IDwellSound* sound = nullptr;
    IDwellHook* hook = nullptr;
};

class CDwellClickWnd {
  public:
    explicit CDwellClickWnd(DwellPorts ports);
    ~CDwellClickWnd();
    CDwellClickWnd(const CDwellClickWnd&) = delete;
    CDwellClickWnd& operator=(const CDwellClickWnd&) = delete;

    // Creates the window hidden beside the pointer, showing nothing.
    bool Create();
    // Re-arms: stops, then, with the dwell click on, starts the mouse hook
    // and shows the window. When the hook cannot run the window stays
    // hidden and the dwell click off until the window is made again (the
    // hook has told the user).
    void Start();
    // Ends the hook and the countdown, and hides the window.
    void Stop();
    // Shows nothing and stops the countdown; the next movement starts it.
    void Reset();
    void Destroy();
    bool IsCreated() const { return m_hwnd != nullptr; }

    HWND GetSafeHwnd() const { return m_hwnd; }
    // The bitmap shown now (0 before the first), and the countdown's
    // remaining ticks (0 when idle).
    UINT CurrentBitmap() const { return m_currentBitmap; }
    unsigned Count() const { return m_count; }
    bool CanClick();

  private:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnHookMouseMove(WPARAM wParam);
    void OnTimer();
    void RestartCountdown();
    void StopTimer();
    void SetShape(UINT id);

    DwellPorts m_ports;
    HWND m_hwnd = nullptr;
    UINT m_currentBitmap = 0;
    UINT m_previousBitmap = 0;
    unsigned m_count = 0;
    UINT_PTR m_timer = 0;
    UINT m_interval = kDwellTickMs;
    bool m_hookFailed = false;
};

// The digit bitmaps, shown for the last seconds: index 0 for the last one.
inline constexpr UINT kDwellDigits[] = {IDB_DWELL_1, IDB_DWELL_2, IDB_DWELL_3, 0};

}  // namespace kelva::input
