// The standard controls: push buttons (plain or owner-drawn), static
// labels and single-line edits. A button reports a press to its parent as
// WM_COMMAND (id, BN_CLICKED). GUI thread only.
#pragma once

#include "ui/dc.h"
#include "ui/wnd.h"

namespace kelva::ui {

struct DRAWITEMSTRUCT {
    UINT CtlID;
    UINT itemState;  // ODS_SELECTED, ODS_FOCUS, ODS_DISABLED
    CDC* pDC;
    RECT rcItem;
    CWnd* pWnd;
};

class CButton : public CWnd {
  public:
    bool Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Presses the button as a click would.
    void Click();
    bool IsDefault() const { return (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
    bool IsOwnerDraw() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
    // Owner-drawn buttons paint here; the default draws nothing.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);

  protected:
    void OnPaint(CDC& dc) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    void ApplyText() override;

  private:
    bool m_pressed = false;
};

class CStatic : public CWnd {
  public:
    bool Create(std::string_view textCp932, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  protected:
    void ApplyText() override;
};

class CEdit : public CWnd {
  public:
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The text the user typed, CP932 (characters with no CP932 form are
    // dropped).
    std::string GetText() const;

  protected:
    void ApplyText() override;
};

}  // namespace kelva::ui
