// Controls that pick a number from a range: a slider (trackbar) and the
// pair of arrows beside a number edit (up-down control). GUI thread only.
#pragma once

#include "ui/controls.h"

namespace kelva::ui {

// A horizontal slider over whole numbers. Each move by the user (pointer,
// or Left/Right/Home/End/PageUp/PageDown while it has the focus) reaches
// the parent as WM_HSCROLL (low word of wParam TB_THUMBPOSITION, high word
// the position; lParam the slider's handle). Setting it from the program
// reports nothing.
class CSliderCtrl : public CWnd {
  public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int min, int max);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    void SetPos(int pos);  // kept within the range
    int GetPos() const;

  private:
    static void Moved(GtkWidget* scale, CSliderCtrl* self);
    int m_min = 0;
    int m_max = 100;
    bool m_setting = false;
};

// Two arrows, up above down, that step the number in a buddy edit within
// a range: a click on the upper half adds one, on the lower half takes one
// away (the edit's text read with atoi, the result kept in the range and
// written back as a decimal number, which the edit reports as a change).
// StepBuddy does the same from the keyboard.
class CSpinButtonCtrl : public CWnd {
  public:
    void SetBuddy(CEdit* buddy) { m_buddy = buddy; }
    CEdit* GetBuddy() const { return m_buddy; }
    void SetRange(int min, int max);
    // The number base of the buddy's text; only 10 is offered.
    void SetBase(int base) { m_base = base; }
    int GetBase() const { return m_base; }
    void StepBuddy(int delta);

  protected:
    void OnPaint(CDC& dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;

  private:
    CEdit* m_buddy = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_base = 10;
};

}  // namespace kelva::ui
