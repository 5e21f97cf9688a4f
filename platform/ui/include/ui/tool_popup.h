// A small topmost tool window: no frame, no place in the task bar, never
// activated, floating above every other window (a companion of the
// pointer). It paints itself through OnPaint and may be shaped so that
// only part of its square shows. GUI thread only.
#pragma once

#include <vector>

#include "ui/wnd.h"

namespace kelva::ui {

class CToolPopupWnd : public CWnd {
  public:
    // Creates it hidden at rect (screen pixels).
    bool CreatePopup(const RECT& rect);
    // Shows it above every other window without taking the activation.
    void ShowNoActivate();
    // Moves its top-left corner to pt (screen pixels), keeping it on top.
    void MoveTopmost(POINT pt);
    // Puts it above the windows that appeared since (a tooltip).
    void Raise();
    // Only these rectangles (client pixels) of the window show and take
    // the pointer; an empty list leaves nothing visible.
    void SetShape(const std::vector<RECT>& rects);
    // The whole square shows again.
    void ClearShape();
};

}  // namespace kelva::ui
