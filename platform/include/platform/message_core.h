// The message core: windows as message targets, posted and sent messages,
// per-window timers and a message loop, without any display.
//
// Ownership: a window belongs to the thread that created it. Its procedure
// runs only on that thread, from GetMessage/PeekMessage + DispatchMessage,
// from a MessagePump, or while that thread itself waits in SendMessage. A
// window lives until DestroyWindow or until its thread ends. An HWND is an
// opaque number the core looks up in its table; it is never dereferenced
// and never reused, so a handle of a destroyed window is simply refused.
//
// Thread-safety: every function may be called from any thread. The queue
// functions (GetMessage, PeekMessage, PostQuitMessage, MessagePump) work on
// the calling thread's own queue.
//
// Sentinels: a null HWND means "no window" (CreateWindow failed, or as a
// filter: every window of the thread). PostMessage/KillTimer/DestroyWindow
// return false, SetTimer returns 0 and SendMessage returns 0 when the
// window does not exist.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/win_types.h"

typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;

// Message numbers the core itself gives meaning to.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_TIMER = 0x0113;
// First number free for the program's own messages.
inline constexpr UINT WM_USER = 0x0400;

// What WM_COPYDATA's lParam points to; valid only during the send.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    void* lpData;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // the queue's clock in milliseconds when it was queued
};

namespace kelva::platform {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Creates a window owned by the calling thread. Null when proc is empty.
HWND CreateWindow(WindowProc proc);
// Removes the window with its timers and queued messages. A call that is
// running its procedure finishes; nothing reaches it afterwards.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Queues a message for the window's thread; false when there is no window.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the procedure and returns its result: directly on the owning
// thread, otherwise on the owning thread while the sender waits (and still
// handles messages sent to its own windows, so two threads sending to each
// other do not deadlock). Returns 0 when there is no window.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage; false when there is no window, or when the window or its
// thread went away before handling the message.
bool TrySendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Sends WM_TIMER (wParam = id) every ms milliseconds, first after ms.
// Setting an id again replaces its period and restarts it. Periods below
// 10 ms become 10 ms. Returns id, or 0 when there is no window or id is 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Drops the window's queued messages numbered first..last (both 0: all),
// such as key repeats that piled up. A null hwnd means every window of the
// calling thread; a queued WM_QUIT stays. Returns how many were dropped.
size_t RemoveQueuedMessages(HWND hwnd, UINT first, UINT last);

// Waits for the calling thread's next message (posted, or a due timer),
// handling sent messages meanwhile. False when it is WM_QUIT.
bool GetMessage(MSG* msg);

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
// Looks without waiting for a message of hwnd (null: any of the thread's
// windows) in first..last (both 0: any), handling sent messages first.
// Timer messages count when due. PM_REMOVE takes the message out.
bool PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);

// Calls the target's procedure; 0 when the window is gone or belongs to
// another thread.
LRESULT DispatchMessage(const MSG* msg);
// Queues WM_QUIT (wParam = exitCode) on the calling thread's queue.
void PostQuitMessage(int exitCode);
// GetMessage/DispatchMessage until WM_QUIT; returns its exit code.
int RunMessageLoop();

// Lets another event loop (a GUI toolkit's) serve the calling thread's
// queue instead of GetMessage. wake is called, from whichever thread does
// it, each time a message is posted or sent to this queue or one of its
// timers is set; it must do no more than wake that loop, which then calls
// QueueReadyIn and PeekMessage on this thread. Empty removes it.
void SetQueueWakeup(std::function<void()> wake);
// How long the calling thread's loop may sleep: 0 when a message waits or
// a timer is due, else the milliseconds until the next timer, or -1 when
// nothing is queued and no timer would wake it (timers on a MessagePump's
// fake clock move only through the pump, so they count as none).
int QueueReadyIn();

// The clock the calling thread's timers run on, in milliseconds: a
// MessagePump's fake clock while one lives on this thread, else a steady
// clock with an arbitrary origin.
std::chrono::milliseconds MessageClockNow();

// A clock in milliseconds that a thread's queue runs its timers on.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::milliseconds Now() const = 0;
};

// Drives the calling thread's queue by hand on a fake clock, for tests.
// While it lives, the thread's timers run on the fake clock, which starts
// at 0 and moves only through Advance. Use one pump per thread at a time.
class MessagePump {
  public:
    MessagePump();
    ~MessagePump();  // returns the thread's queue to the real clock
    MessagePump(const MessagePump&) = delete;
    MessagePump& operator=(const MessagePump&) = delete;

    std::chrono::milliseconds Now() const;
    // Dispatches every waiting sent and posted message, including those
    // queued meanwhile; stops at WM_QUIT. Returns how many it dispatched.
    size_t RunPending();
    // Moves the clock forward by delta; each due timer fires in order of
    // its due time, with the clock at that time, after what was queued
    // before it. Returns how many messages it dispatched.
    size_t Advance(std::chrono::milliseconds delta);
    // True once RunPending/Advance met WM_QUIT; its exit code.
    bool QuitSeen() const { return quitSeen_; }
    int ExitCode() const { return exitCode_; }

    class FakeClock;

  private:
    size_t Drain();
    std::unique_ptr<FakeClock> clock_;
    bool quitSeen_ = false;
    int exitCode_ = 0;
};

}  // namespace kelva::platform
