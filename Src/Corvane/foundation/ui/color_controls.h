// Two small controls that show colours:
//   CColorButton: an owner-drawn push button whose face is a colour swatch
//     with its caption on it (the options' colour grid);
//   CColorStatic: a label that paints its own text in its own colours (the
//     reading-text bar); it shows only the text given by SetText.
// User-interface thread only.
#pragma once

#include <string>

#include "ui/controls.h"

namespace kelva::foundation {

class CColorButton : public kelva::ui::CButton {
  public:
    CColorButton();
    void SetColor(COLORREF c);
    COLORREF GetColor() const { return m_color; }
    // "#RRGGBB", upper-case hexadecimal.
    std::string GetColorText() const;

    void DrawItem(const kelva::ui::DRAWITEMSTRUCT& item) override;

  private:
    COLORREF m_color;
};

// Label styles.
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_NOPREFIX = 0x0080;

class CColorStatic : public kelva::ui::CWnd {
  public:
    CColorStatic();
    using kelva::ui::CWnd::Create;
    void SetText(const std::string& cp932);
    const std::string& GetText() const { return m_text; }
    void SetTextColor(COLORREF c);
    void SetBkColor(COLORREF c);
    // The font the parent gives it (the dialog's when none).
    void SetFont(const kelva::ui::CFont* font) { m_font = font; }

  protected:
    void OnPaint(kelva::ui::CDC& dc) override;

  private:
    COLORREF m_textColor;
    COLORREF m_bkColor;
    std::string m_text;
    const kelva::ui::CFont* m_font = nullptr;
};

}  // namespace kelva::foundation
