// The hook's state and operations, behind the CVH_ exports: the five words
// every report depends on, and the pointer source that feeds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "pointer_source.h"

namespace kelva::hook {

inline constexpr UINT kNcMouseMove = 0x00A0;
inline constexpr UINT kMouseMove = 0x0200;
inline constexpr UINT kMouseMovedMessage = 0x440D;
inline constexpr int32_t kDefaultMouseArea = 4;

class HookContext {
  public:
    using SourceFactory = std::function<std::unique_ptr<PointerSource>()>;

    explicit HookContext(SourceFactory factory);
    ~HookContext();
    HookContext(const HookContext&) = delete;
    HookContext& operator=(const HookContext&) = delete;

    // The process's one context, over the X11 display.
    static HookContext& Instance();

    int SetMainWindow(HWND hwnd);
    int SetMouseArea(int area);
    bool IsHooking() const { return m_hook.load() != 0; }
    int SetMouseHook();
    int EndMouseHook();

    // One mouse message at a screen position, as the source reports it:
    // movement out of the quiet square is posted to the main window and
    // becomes the last position. Any thread.
    void OnMouseMessage(UINT message, int x, int y);

    int32_t LastX() const { return m_lastX.load(); }
    int32_t LastY() const { return m_lastY.load(); }

  private:
    std::string Caption() const;

    SourceFactory m_factory;
    std::unique_ptr<PointerSource> m_source;
    std::atomic<HWND> m_mainWindow{nullptr};
    std::atomic<uint32_t> m_hook{0};
    std::atomic<int32_t> m_lastX{-1};
    std::atomic<int32_t> m_lastY{-1};
    std::atomic<int32_t> m_area{kDefaultMouseArea};
    uint32_t m_installs = 0;
};

}  // namespace kelva::hook
