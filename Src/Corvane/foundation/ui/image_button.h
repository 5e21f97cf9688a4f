// The large owner-drawn image buttons: the menu bar's sixteen buttons, the
// address band's accessibility button and the image buttons of the
// favourites dialogs and the name entry page.
//   CBsButton: Enter plays a visible press then clicks, a held Tab moves
//     the focus once, a double-click counts as two clicks.
//   CBsImageButton: five state bitmaps (normal, hover, pressed, disabled,
//     inactive) from the resources, hover tracking, frame and focus frame.
//   CMenuBarButton: status-bar help, focus notices to its parent, and the
//     frame's auto-scan paused while a key or the mouse button is held.
// User-interface thread only.
#pragma once

#include <array>

#include "ui/controls.h"

namespace kelva::foundation {

// Sent to the parent of a menu-bar button: Tab was pressed on it without
// Ctrl (wParam the button's handle), and it lost the focus (lParam the
// button's handle).
inline constexpr UINT UWM_TAB_FOCUS = 0x4405;
inline constexpr UINT UWM_BUTTON_KILLFOCUS = 0x4409;

// The colour of the one-pixel frame around every image button.
inline constexpr COLORREF kImageButtonFrame = RGB(236, 233, 216);

class CBsButton : public kelva::ui::CButton {
  public:
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CBsImageButton : public CBsButton {
  public:
    enum Slot { kNormal, kHover, kPressed, kDisabled, kInactive, kSlots };

    // Lets every bitmap go, then loads each id that is not 0 and records
    // it; a 0 leaves its slot empty and its recorded id as it was.
    void SetBitmaps(UINT normal, UINT hover, UINT pressed, UINT disabled, UINT inactive);
    // On: the normal, hover and pressed slots show the disabled bitmap
    // (false without a disabled id). Off: each shows its own again (false
    // without all three ids).
    bool SetGrayed(bool on);
    bool IsGrayed() const { return m_grayed; }
    void SetActive(bool on) { m_active = on; }
    void SetDrawRect(const RECT& r) { m_drawRect = r; }
    bool GetBitmapInfo(SIZE& size) const;
    RECT GetBitmapRect() const;
    void SizeToBitmap();
    bool IsHover() const { return m_hover; }
    const kelva::ui::CBitmap& GetBitmap(Slot slot) const { return m_bitmaps[slot]; }
    UINT GetBitmapId(Slot slot) const { return m_ids[slot]; }

    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    virtual void OnMouseMove(POINT pt);
    virtual void OnMouseLeave();

  private:
    RECT m_drawRect{0, 0, 0, 0};
    bool m_hover = false;
    bool m_active = false;
    bool m_grayed = false;
    std::array<kelva::ui::CBitmap, kSlots> m_bitmaps;
    std::array<UINT, kSlots> m_ids{};
};

class CMenuBarButton : public CBsImageButton {
  public:
    // The colour button, the only one that shows the colour-set number.
    static constexpr UINT kColorCommand = 2278;

    void SetCommandId(UINT id) { m_commandId = id; }
    void SetKillFocusNotify(bool on) { m_killFocusNotify = on; }
    // The bitmap that stands for the command in the bar's own drawing.
    const kelva::ui::CBitmap& GetStateBitmap() const;
    bool IsFocused() const { return m_focused; }

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;

  protected:
    void OnSetFocus(kelva::ui::CWnd* old) override;
    void OnKillFocus(kelva::ui::CWnd* next) override;
    void OnMouseMove(POINT pt) override;
    void OnMouseLeave() override;

  private:
    void DrawColorNumber(kelva::ui::CDC& dc, const RECT& client, bool selected);

    UINT m_commandId = 0;
    bool m_killFocusNotify = false;
    bool m_focused = false;
};

}  // namespace kelva::foundation
