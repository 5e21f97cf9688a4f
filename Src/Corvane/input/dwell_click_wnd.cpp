/*
 * Runs the dwell click as a small state machine fed by two messages: a movement report from the
 * hook restarts the countdown, and each timer tick moves it on until the click. The state is the
 * remaining tick count together with the timer, both zero when idle. Create has to succeed before
 * Start does more than stop, and Destroy leads back to the state before Create. The options are
 * fetched anew at each step, so a change takes effect during a running countdown.
 */
#include "dwell_click_wnd.h"

#include <algorithm>

#include "cvhook.h"
#include "foundation/logs.h"

namespace kelva::input {

namespace {

constexpr UINT kMouseMove = 0x0200;
constexpr UINT kNcMouseMove = 0x00A0;

unsigned DigitCount() {
    unsigned n = 0;
    while (kDwellDigits[n] != 0) ++n;
    return n;
}

}  // namespace

CDwellClickWnd::CDwellClickWnd(DwellPorts ports) : m_ports(std::move(ports)) {}

CDwellClickWnd::~CDwellClickWnd() {
    Destroy();
}

bool CDwellClickWnd::Create() {
    if (m_hwnd) return true;
    m_hwnd = platform::CreateWindow(
        [this](HWND, UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
    if (!m_hwnd) return false;
    POINT pt{0, 0};
    m_ports.desktop->GetCursorPos(&pt);
    // Both windows exist or neither does: without the surface the message window goes too, and
    // Create can be called again.
    if (!m_ports.surface->Create(POINT{pt.x + kDwellOffset, pt.y + kDwellOffset})) {
        platform::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return false;
    }
    // From 0 the following SetShape sees a change and really loads the empty picture.
    m_currentBitmap = m_previousBitmap = 0;
    SetShape(IDB_DWELL_NONE);
    return true;
}

void CDwellClickWnd::Start() {
    // Stopping comes before the checks, so a Start with the option now off still ends a running
    // hook.
    Stop();
    if (!m_hwnd || m_hookFailed || !m_ports.options().enabled) return;
    m_ports.hook->SetMainWindow(m_hwnd);
    // A hook that cannot run (no X11 display) has told the user so once;
    // asking again at each activation would bring its message back for ever.
    if (m_ports.hook->SetMouseHook() != 0) {
        m_hookFailed = true;
        return;
    }
    m_ports.surface->Show();
}

void CDwellClickWnd::Stop() {
    m_ports.hook->EndMouseHook();
    StopTimer();
    if (m_hwnd) m_ports.surface->Hide();
}

void CDwellClickWnd::Reset() {
    if (!m_hwnd) return;
    SetShape(IDB_DWELL_NONE);
    StopTimer();
}

void CDwellClickWnd::Destroy() {
    if (!m_hwnd) return;
    // Needs the window handle to kill the timer, so it runs before the window is destroyed.
    Stop();
    m_ports.surface->Destroy();
    platform::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_currentBitmap = m_previousBitmap = 0;
    m_hookFailed = false;
}

LRESULT CDwellClickWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_CVH_MOUSEMOVED) {
        OnHookMouseMove(wParam);
    } else if (msg == WM_TIMER && wParam == kDwellTimerId) {
        OnTimer();
    }
    return 0;
}

void CDwellClickWnd::OnHookMouseMove(WPARAM wParam) {
    if (wParam != kMouseMove && wParam != kNcMouseMove) return;
    POINT pt{0, 0};
    if (m_ports.desktop->GetCursorPos(&pt))
        m_ports.surface->MoveTo(POINT{pt.x + kDwellOffset, pt.y + kDwellOffset});
    RestartCountdown();
}

void CDwellClickWnd::StopTimer() {
    if (m_timer) platform::KillTimer(m_hwnd, m_timer);
    m_timer = 0;
    m_count = 0;
}

void CDwellClickWnd::RestartCountdown() {
    SetShape(IDB_DWELL_NONE);
    StopTimer();
    if (!CanClick()) return;
    // A dwell time below one second (0 in the options) counts as one.
    const int seconds = std::max(m_ports.options().seconds, 1);
    // Ten ticks make a second: 3 seconds give 30. The thirtieth tick brings the count to 0 and the
    // next one clicks.
    m_count = static_cast<unsigned>(seconds) * 10;
    m_timer = platform::SetTimer(m_hwnd, kDwellTimerId, m_interval);
}

bool CDwellClickWnd::CanClick() {
    if (!m_ports.options().enabled) return false;
    POINT pt;
    if (!m_ports.desktop->GetCursorPos(&pt)) return false;
    const IDwellDesktop::Target target = m_ports.desktop->WindowUnderPointer();
    return target.window && target.ownProcess && !target.noMouseHook;
}

void CDwellClickWnd::OnTimer() {
    const std::string soundFolder = m_ports.programFolder() + "WAVE/";
    if (m_count % 10 == 0) foundation::TraceLog("カウンタ：%d\n", static_cast<int>(m_count));
    const DwellOptions options = m_ports.options();
    if (m_count == 0) {
        // The timer ends before anything else, so one rest of the pointer gives at most one click;
        // only another movement starts a new countdown.
        StopTimer();
        if (!CanClick()) return;
        foundation::TraceLog("クリック\n");
        SetShape(IDB_DWELL_NONE);
        if (options.sound) m_ports.sound->Play(soundFolder + "click.wav");
        // The click lands wherever the pointer stands: no movement.
        m_ports.desktop->SendLeftButton(true);
        m_ports.desktop->Sleep(100);
        m_ports.desktop->SendLeftButton(false);
        return;
    }
    // Checked on each tick, since a window can open, close or be marked under a resting pointer.
    if (!CanClick()) {
        Reset();
        return;
    }
    const unsigned digits = DigitCount();
    if (options.sound && m_count % 10 == 0 && m_count / 10 <= digits)
        m_ports.sound->Play(soundFolder + "count_down03.wav");
    if (options.countdown) {
        // The count is at least 1 here, so the subtraction cannot wrap. Counts 30 to 21 give index
        // 2, the digit 3; 10 to 1 give index 0, the digit 1.
        const unsigned index = (m_count - 1) / 10;
        SetShape(index < digits ? kDwellDigits[index] : IDB_DWELL_NONE);
    }
    --m_count;
}

void CDwellClickWnd::SetShape(UINT id) {
    m_previousBitmap = m_currentBitmap;
    m_currentBitmap = id;
    // Ten ticks share one digit; only the first of them loads and paints it.
    if (id == m_previousBitmap) return;
    m_ports.surface->ShowBitmap(id);
}

}  // namespace kelva::input
