/*
 * Plays an animation from one bitmap that holds square frames side by side. Open loads the strip
 * and rewinds it, Play sets the range and starts the timer, and each tick in OnTimer moves m_frame
 * and asks for the repaint in which OnPaint stretches that frame over the client area. With no
 * strip loaded, Play and Seek fail.
 */
#include "ui/animate.h"

#include "ui/resources.h"

namespace kelva::ui {

namespace {
constexpr UINT_PTR kTimer = 1;
}

bool CAnimateCtrl::Open(UINT id) {
    Stop();
    m_strip.Reset();
    m_frame = 0;
    bool ok = LoadAnimationResource(id, m_strip) && GetFrameCount() > 0;
    if (!ok) m_strip.Reset();
    Invalidate();
    return ok;
}

int CAnimateCtrl::GetFrameCount() const {
    if (m_strip.IsNull()) return 0;
    SIZE size = m_strip.GetSize();
    // Frames are as wide as the strip is high: 320 by 32 pixels gives 10.
    return size.cy > 0 ? static_cast<int>(size.cx / size.cy) : 0;
}

bool CAnimateCtrl::Play(int from, int to, int repeat) {
    int count = GetFrameCount();
    if (to < 0) to = count - 1;
    if (from < 0 || from > to || to >= count) return false;
    m_from = from;
    m_to = to;
    m_repeat = repeat;
    m_frame = from;
    m_playing = true;
    SetTimer(kTimer, kFrameMs);
    Invalidate();
    return true;
}

void CAnimateCtrl::Stop() {
    if (m_playing) KillTimer(kTimer);
    m_playing = false;
}

bool CAnimateCtrl::Seek(int frame) {
    int count = GetFrameCount();
    if (frame < 0) frame = count - 1;
    if (frame < 0 || frame >= count) return false;
    Stop();
    m_frame = frame;
    Invalidate();
    return true;
}

void CAnimateCtrl::OnTimer(UINT_PTR id) {
    if (id != kTimer || !m_playing) return CWnd::OnTimer(id);
    // A repeat of 2 drops to 1 and restarts, then drops to 0 and stops on m_to; 0 and 1 both play
    // once, a negative value loops.
    if (m_frame < m_to) {
        ++m_frame;
    } else if (m_repeat < 0 || --m_repeat > 0) {
        m_frame = m_from;
    } else {
        Stop();
    }
    Invalidate();
}

void CAnimateCtrl::OnPaint(CDC& dc) {
    RECT client = GetClientRect();
    if (m_strip.IsNull()) return;
    int side = static_cast<int>(m_strip.GetSize().cy);
    dc.StretchBitmap(m_strip, client, RECT{m_frame * side, 0, (m_frame + 1) * side, side});
}

}  // namespace kelva::ui
