// Drawing and text over cairo and pango: the drawing context the owner-
// drawn controls paint with, fonts chosen by the program's face names,
// bitmaps, and dialog units.
//
// Colours are COLORREF (red in the low byte). Rectangles exclude their
// right and bottom edges. Text is CP932. A CDC draws onto a cairo context
// it does not own (a window's paint) or onto an image it owns (a memory
// context). Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/win_defs.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;

namespace kelva::ui {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// The program's interface fonts by their face names.
inline constexpr const char* kFacePGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kFaceGothic = "ＭＳ ゴシック";

// A font: a face name, a size and a weight. The program's face names map
// onto the Japanese fonts installed here (proportional or fixed-pitch
// gothic); other names go to fontconfig as they are.
class CFont {
  public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Size in tenths of a point at 96 pixels per inch.
    bool CreatePointFont(int tenthsOfPoint, std::string_view faceCp932, int weight = FW_NORMAL);
    // Height in pixels (character height), as a logical font gives it.
    bool CreateFont(int pixelHeight, int weight, std::string_view faceCp932);
    const PangoFontDescription* Description() const { return m_desc; }
    // The family the face name maps to (UTF-8), and the family fontconfig
    // actually loads for it, which tells whether the font is installed.
    std::string MappedFamily() const;
    std::string LoadedFamily() const;

  private:
    PangoFontDescription* m_desc = nullptr;
};

// The interface font at the default dialog size: 9-point P gothic.
const CFont& DefaultGuiFont();

// A true-colour bitmap (cairo image surface).
class CBitmap {
  public:
    CBitmap();
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    bool Create(int width, int height, COLORREF fill);
    // Reads an image file (BMP, JPEG, PNG); false when it cannot be read.
    bool LoadFromFile(const std::string& path);
    SIZE GetSize() const;
    bool IsNull() const { return m_surface == nullptr; }
    // Lets the image go.
    void Reset();
    cairo_surface_t* Surface() const { return m_surface; }

  private:
    cairo_surface_t* m_surface = nullptr;
};

// DrawText formats.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

class CDC {
  public:
    // Draws on cr, which the caller keeps alive.
    explicit CDC(cairo_t* cr);
    // A memory context over a new width x height image, filled with fill.
    CDC(int width, int height, COLORREF fill = RGB(255, 255, 255));
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    cairo_t* Cairo() const { return m_cr; }
    // The image of a memory context (null otherwise).
    cairo_surface_t* Image() const { return m_image; }
    COLORREF GetPixel(int x, int y) const;  // memory contexts only

    void FillSolidRect(const RECT& r, COLORREF c);
    // A one-pixel frame inside r.
    void FrameRect(const RECT& r, COLORREF c);
    // A one-pixel frame: top and left in topLeft, bottom and right in
    // bottomRight.
    void Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight);
    // The focus rectangle: every other pixel of a one-pixel frame inside
    // r inverted, so drawing it twice restores the picture.
    void DrawFocusRect(const RECT& r);
    void SetPixel(int x, int y, COLORREF c);

    // Draws bmp at (x, y) unscaled, or stretched into dest with nearest-
    // neighbour sampling (no smoothing, like a colour-on-colour stretch).
    void DrawBitmap(const CBitmap& bmp, int x, int y);
    void StretchBitmap(const CBitmap& bmp, const RECT& dest);
    // The part src of bmp stretched into dest, nearest-neighbour.
    void StretchBitmap(const CBitmap& bmp, const RECT& dest, const RECT& src);
    // bmp unscaled from its top-left corner, cut to dest's size.
    void DrawBitmap(const CBitmap& bmp, const RECT& dest);

    // Text: the selected font (the default interface font at first).
    const CFont* SelectFont(const CFont* font);  // returns the previous one
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    // Width and height of one line of text.
    SIZE GetTextExtent(std::string_view cp932) const;
    // Draws text in r with the formats above and returns its height. With
    // DT_CALCRECT it draws nothing and sets r's right and bottom to the
    // text's extent instead (the width limit is r's width with
    // DT_WORDBREAK; otherwise the longest line).
    int DrawText(std::string_view cp932, RECT* r, UINT format);

  private:
    cairo_t* m_cr = nullptr;
    cairo_surface_t* m_image = nullptr;
    const CFont* m_font = nullptr;
    COLORREF m_text = RGB(0, 0, 0);
    COLORREF m_bk = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
};

// Walks the pixels of the line from (x1, y1) to (x2, y2), the end point
// excluded, calling visit(x, y) for each.
template <typename Visit>
void LineDDA(int x1, int y1, int x2, int y2, Visit visit);

// Dialog units of a font: the average character width and the height in
// pixels; a dialog unit is a quarter of the one and an eighth of the other.
struct DialogBaseUnits {
    int cx;
    int cy;
};
DialogBaseUnits GetDialogBaseUnits(const CFont& font);
// Converts a rectangle from dialog units to pixels.
RECT MapDialogRect(const DialogBaseUnits& units, const RECT& dlu);

}  // namespace kelva::ui

#include "ui/line_dda.inl"
