// An animation control: shows the frames of an animation resource (one
// picture of square frames side by side, "animation_<id>.png") one after
// another, from a first to a last frame, again and again, or stands still
// on one frame. GUI thread only.
#pragma once

#include "ui/dc.h"
#include "ui/wnd.h"

namespace kelva::ui {

class CAnimateCtrl : public CWnd {
  public:
    static constexpr UINT kFrameMs = 100;

    // Loads the animation and shows its first frame; false (nothing
    // shown) when the resource does not exist or cannot be read.
    bool Open(UINT id);
    // Plays from..to (to -1: the last frame) repeat times (-1: without
    // end); false when nothing is open or the range is not in it.
    bool Play(int from, int to, int repeat);
    // Stops where it is.
    void Stop();
    // Stands still on the frame (-1 for the last).
    bool Seek(int frame);
    int GetFrameCount() const;
    int GetFrame() const { return m_frame; }
    bool IsPlaying() const { return m_playing; }

  protected:
    void OnPaint(CDC& dc) override;
    void OnTimer(UINT_PTR id) override;

  private:
    CBitmap m_strip;
    int m_frame = 0;
    int m_from = 0;
    int m_to = 0;
    int m_repeat = 0;
    bool m_playing = false;
};

}  // namespace kelva::ui
