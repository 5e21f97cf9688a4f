/*
 * Takes the place of a real frame window: what the application asks for is kept in fields and a
 * log for tests to read. Create makes a platform window whose messages go to the owner, which must
 * outlive it. Each object is listed from construction to destruction, so tests can find windows
 * the application made.
 */
#include "fake_frame_window.h"

#include <algorithm>

namespace kelva::shell::testing {

std::vector<FakeFrameWindow*>& FakeFrameWindow::All() {
    static std::vector<FakeFrameWindow*> all;
    return all;
}

FakeFrameWindow::FakeFrameWindow() {
    All().push_back(this);
}

FakeFrameWindow::~FakeFrameWindow() {
    Destroy();
    std::erase(All(), this);
}

bool FakeFrameWindow::Create(IFrameMessages* o, const RECT& r, bool top) {
    owner = o;
    createRect = r;
    rect = r;
    // The default position is a marker and not a place, so the window gets 800 by 600; createRect
    // keeps what was asked for.
    if (r.left == kDefaultPosition) rect = RECT{0, 0, 800, 600};
    topmost = top;
    m_hwnd = platform::CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) {
        LRESULT result = 0;
        owner->OnFrameMessage(msg, w, l, &result);
        return result;
    });
    return m_hwnd != nullptr;
}

void FakeFrameWindow::Destroy() {
    // Clearing the handle lets the destructor call this again after an earlier Destroy.
    if (m_hwnd) platform::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    visible = false;
}

void FakeFrameWindow::Show(int cmd) {
    visible = cmd != SW_HIDE;
    maximized = cmd == SW_SHOWMAXIMIZED;
    log.push_back("show " + std::to_string(cmd));
}

void FakeFrameWindow::SetAddressBarAtBottom(bool bottom) {
    addressAtBottom = bottom;
    log.push_back(bottom ? "address-bottom" : "address-top");
}

bool FakeFrameWindow::GetPlacement(WINDOWPLACEMENT& p) const {
    p = WINDOWPLACEMENT{};
    p.length = sizeof(WINDOWPLACEMENT);
    p.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    p.rcNormalPosition = rect;
    return true;
}

void FakeFrameWindow::SetPlacement(const WINDOWPLACEMENT& p) {
    rect = p.rcNormalPosition;
    maximized = p.showCmd == SW_SHOWMAXIMIZED;
    log.push_back("placement");
}

void FakeFrameWindow::MoveWindow(const RECT& r) {
    rect = r;
    // Posted, so the owner learns of the move when messages are next run.
    platform::PostMessage(m_hwnd, 0x0003, 0, 0);  // WM_MOVE
}

// Unlike MoveWindow, this tells the owner at once, before returning.
void FakeFrameWindow::UserMove(const RECT& r) {
    rect = r;
    LRESULT result = 0;
    owner->OnFrameMessage(0x0003, 0, 0, &result);
}

}  // namespace kelva::shell::testing
