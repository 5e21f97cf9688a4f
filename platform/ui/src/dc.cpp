/*
 * Draws rectangles, bitmaps and text with cairo and pango behind classes shaped like the Windows
 * drawing API. A CDC either wraps a cairo context it is given or owns an off-screen image, and
 * GetPixel can read back just the second kind. Text passes through MakeLayout, which converts it
 * and applies the selected font. The drawing methods save and restore the cairo state, so a
 * colour, clip or scale doesn't leak into the next call. GetDialogBaseUnits and MapDialogRect turn
 * font measurements into pixel positions for dialogs.
 */
#include "ui/dc.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ui_internal.h"

namespace kelva::ui {

namespace {

void SetColor(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The Japanese fonts installed with the program stand in for the faces
// its dialogs and buttons were designed with.
std::string FamilyFor(std::string_view faceCp932) {
    if (faceCp932 == kFacePGothic) return "IPAPGothic";
    if (faceCp932 == kFaceGothic) return "IPAGothic";
    return detail::ToGtkText(faceCp932);
}

// One context is built on first use and kept until exit, so fonts can be measured without a
// window. LoadedFamily and GetDialogBaseUnits share it.
PangoContext* MeasureContext() {
    static PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    return ctx;
}

}  // namespace

CFont::CFont() = default;

CFont::~CFont() {
    if (m_desc) pango_font_description_free(m_desc);
}

bool CFont::CreateFont(int pixelHeight, int weight, std::string_view faceCp932) {
    if (m_desc) pango_font_description_free(m_desc);
    m_desc = pango_font_description_new();
    pango_font_description_set_family(m_desc, FamilyFor(faceCp932).c_str());
    // The sign of the height is dropped, so -12 and 12 both give 12 pixels, and 0 becomes 1. An
    // absolute size isn't scaled by the screen's resolution setting.
    pango_font_description_set_absolute_size(m_desc,
                                             std::max(1, std::abs(pixelHeight)) * PANGO_SCALE);
    pango_font_description_set_weight(m_desc,
                                      static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
    return true;
}

// Example: 90 tenths give 90 * 96 / 720 = 12 pixels, and 100 give 13.33, which rounds to 13.
bool CFont::CreatePointFont(int tenthsOfPoint, std::string_view faceCp932, int weight) {
    // Points to pixels at 96 pixels per inch, rounded.
    int px = static_cast<int>(std::lround(tenthsOfPoint * 96.0 / 720.0));
    return CreateFont(px, weight, faceCp932);
}

std::string CFont::MappedFamily() const {
    const char* f = m_desc ? pango_font_description_get_family(m_desc) : nullptr;
    return f ? f : "";
}

// Has pango load the closest match and reads the name back from it, so a substitute shows up under
// its own name.
std::string CFont::LoadedFamily() const {
    if (!m_desc) return "";
    PangoFont* font =
        pango_font_map_load_font(pango_cairo_font_map_get_default(), MeasureContext(), m_desc);
    if (!font) return "";
    PangoFontDescription* d = pango_font_describe(font);
    std::string family =
        pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "";
    pango_font_description_free(d);
    g_object_unref(font);
    return family;
}

// The object is not destroyed, so the pointers that CDC keeps to it stay valid until exit.
const CFont& DefaultGuiFont() {
    static CFont* font = [] {
        auto* f = new CFont;
        f->CreatePointFont(90, kFacePGothic);
        return f;
    }();
    return *font;
}

CBitmap::CBitmap() = default;

CBitmap::~CBitmap() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

void CBitmap::Reset() {
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

bool CBitmap::Create(int width, int height, COLORREF fill) {
    if (width <= 0 || height <= 0) return false;
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(m_surface);
    SetColor(cr, fill);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}

bool CBitmap::LoadFromFile(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!pixbuf) {
        g_clear_error(&error);
        return false;
    }
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    // ARGB32 keeps the transparency of the picture. The old surface is replaced last, so a file
    // that can't be read leaves the bitmap as it was.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(pixbuf);
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = s;
    return true;
}

SIZE CBitmap::GetSize() const {
    if (!m_surface) return SIZE{0, 0};
    return SIZE{cairo_image_surface_get_width(m_surface),
                cairo_image_surface_get_height(m_surface)};
}

// Takes its own reference, so the caller may drop its context first. The antialias setting is made
// on the shared context and stays there after this object is gone.
CDC::CDC(cairo_t* cr) : m_cr(cairo_reference(cr)), m_font(&DefaultGuiFont()) {
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
}

CDC::CDC(int width, int height, COLORREF fill) : m_font(&DefaultGuiFont()) {
    m_image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    m_cr = cairo_create(m_image);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
    SetColor(m_cr, fill);
    cairo_paint(m_cr);
}

CDC::~CDC() {
    cairo_destroy(m_cr);
    if (m_image) cairo_surface_destroy(m_image);
}

// Returns 0xFFFFFFFF for a CDC that wraps a given context and for points outside the image.
COLORREF CDC::GetPixel(int x, int y) const {
    if (!m_image) return 0xFFFFFFFF;
    // Cairo may hold drawing back, so it is flushed before the memory is read directly.
    cairo_surface_flush(m_image);
    int w = cairo_image_surface_get_width(m_image), h = cairo_image_surface_get_height(m_image);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
    const unsigned char* row =
        cairo_image_surface_get_data(m_image) + y * cairo_image_surface_get_stride(m_image);
    uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    // An RGB24 pixel is a native 32-bit word: 0x00123456 gives red 0x12, green 0x34 and blue 0x56.
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

// The right and bottom edges are exclusive: {0, 0, 3, 2} fills 3 by 2 pixels. Empty or inverted
// rectangles draw nothing.
void CDC::FillSolidRect(const RECT& r, COLORREF c) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    cairo_save(m_cr);
    SetColor(m_cr, c);
    cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::FrameRect(const RECT& r, COLORREF c) {
    Draw3dRect(r, c, c);
}

void CDC::Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // The top-right and bottom-left corner pixels belong to the bottom-right
    // colour, as a raised frame is drawn.
    FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    // For {0, 0, 10, 10} the strips above cover x 0 to 8 on row 0 and y 0 to 8 in column 0. These
    // two take column 9 and row 9 in full.
    FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void CDC::DrawFocusRect(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    std::set<std::pair<int, int>> border;
    for (int x = r.left; x < r.right; ++x) {
        border.emplace(x, r.top);
        border.emplace(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        border.emplace(r.left, y);
        border.emplace(r.right - 1, y);
    }
    cairo_save(m_cr);
    // Difference with white inverts each channel exactly: drawing twice
    // gives the old pixels back.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(m_cr, 1, 1, 1);
    // The top-left pixel sets which half of the checkerboard is drawn: for left 3 and top 2 the
    // sum is odd, so (3, 2) and (5, 2) are inverted and (4, 2) is not.
    int phase = (r.left + r.top) & 1;
    for (auto [x, y] : border)
        if (((x + y) & 1) == phase) cairo_rectangle(m_cr, x, y, 1, 1);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::SetPixel(int x, int y, COLORREF c) {
    FillSolidRect(RECT{x, y, x + 1, y + 1}, c);
}

void CDC::DrawBitmap(const CBitmap& bmp, int x, int y) {
    if (!bmp.Surface()) return;
    SIZE s = bmp.GetSize();
    cairo_save(m_cr);
    cairo_set_source_surface(m_cr, bmp.Surface(), x, y);
    cairo_rectangle(m_cr, x, y, s.cx, s.cy);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CDC::StretchBitmap(const CBitmap& bmp, const RECT& dest) {
    SIZE s = bmp.GetSize();
    int w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (!bmp.Surface() || s.cx == 0 || s.cy == 0 || w <= 0 || h <= 0) return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dest.left, dest.top, w, h);
    cairo_clip(m_cr);
    cairo_translate(m_cr, dest.left, dest.top);
    cairo_scale(m_cr, static_cast<double>(w) / s.cx, static_cast<double>(h) / s.cy);
    cairo_set_source_surface(m_cr, bmp.Surface(), 0, 0);
    // The filter belongs to the source pattern, so it must be set after the source. Nearest keeps
    // hard pixel edges when enlarging.
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void CDC::StretchBitmap(const CBitmap& bmp, const RECT& dest, const RECT& src) {
    int w = dest.right - dest.left, h = dest.bottom - dest.top;
    int sw = src.right - src.left, sh = src.bottom - src.top;
    if (!bmp.Surface() || sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dest.left, dest.top, w, h);
    cairo_clip(m_cr);
    cairo_translate(m_cr, dest.left, dest.top);
    cairo_scale(m_cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
    // Shifts the bitmap so that src's top-left lands on the origin. With src {10, 0, 20, 10} and a
    // destination 30 wide the scale is 3, and bitmap column 10 starts at dest.left.
    cairo_set_source_surface(m_cr, bmp.Surface(), -src.left, -src.top);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

// Draws unscaled: a bitmap larger than dest is cut off at the right and bottom, and a smaller one
// leaves the rest of dest as it was.
void CDC::DrawBitmap(const CBitmap& bmp, const RECT& dest) {
    if (!bmp.Surface() || dest.right <= dest.left || dest.bottom <= dest.top) return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top);
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, bmp.Surface(), dest.left, dest.top);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

// Keeps the pointer, not a copy, so the font must outlive its selection. The old font is returned
// for the caller to put back; null selects the default font.
const CFont* CDC::SelectFont(const CFont* font) {
    const CFont* old = m_font;
    m_font = font ? font : &DefaultGuiFont();
    return old;
}

COLORREF CDC::SetTextColor(COLORREF c) {
    return std::exchange(m_text, c);
}

COLORREF CDC::SetBkColor(COLORREF c) {
    return std::exchange(m_bk, c);
}

int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}

namespace {

// The caller owns the layout and must unref it.
PangoLayout* MakeLayout(cairo_t* cr, const CFont& font, std::string_view cp932, bool prefix) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font.Description());
    std::string utf8 = detail::ToGtkText(cp932);
    if (prefix) {
        // "&x" underlines x and "&&" is one "&", as in menu and button labels.
        char* escaped = g_markup_escape_text(utf8.c_str(), -1);
        pango_layout_set_markup_with_accel(layout, escaped, -1, '&', nullptr);
        g_free(escaped);
    } else {
        pango_layout_set_text(layout, utf8.c_str(), -1);
    }
    return layout;
}

}  // namespace

// Measures with prefixes off, so the "&" in "&OK" counts as a letter, while DrawText without
// DT_NOPREFIX turns it into an underline.
SIZE CDC::GetTextExtent(std::string_view cp932) const {
    PangoLayout* layout = MakeLayout(m_cr, *m_font, cp932, false);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return SIZE{w, h};
}

int CDC::DrawText(std::string_view cp932, RECT* r, UINT format) {
    PangoLayout* layout = MakeLayout(m_cr, *m_font, cp932, (format & DT_NOPREFIX) == 0);
    int boxW = r->right - r->left, boxH = r->bottom - r->top;
    if (format & DT_SINGLELINE) pango_layout_set_single_paragraph_mode(layout, TRUE);
    // A negative width means no limit to pango, so a box of zero or less is laid out as 1 pixel
    // wide. A word too long for a line is broken inside.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        pango_layout_set_width(layout, std::max(boxW, 1) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (format & DT_END_ELLIPSIS) {
        pango_layout_set_width(layout, std::max(boxW, 1) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    if (format & DT_CENTER)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (format & DT_RIGHT)
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    int textW = logical.width, textH = logical.height;
    // Runs after wrapping, so the height reflects the width passed in. With left 10, top 5 and
    // text of 40 x 12, r ends at right 50 and bottom 17.
    if (format & DT_CALCRECT) {
        r->right = r->left + textW;
        r->bottom = r->top + textH;
        g_object_unref(layout);
        return textH;
    }
    // With a layout width pango aligns inside it; without one, place the
    // whole block in the rectangle here.
    int x = r->left, y = r->top;
    // Example: a box 100 wide and text 40 wide shift x by 30 when centred and by 60 when
    // right-aligned.
    if (pango_layout_get_width(layout) < 0) {
        if (format & DT_CENTER)
            x += (boxW - textW) / 2;
        else if (format & DT_RIGHT)
            x += boxW - textW;
    }
    if (format & DT_VCENTER)
        y += (boxH - textH) / 2;
    else if (format & DT_BOTTOM)
        y += boxH - textH;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, r->left, r->top, boxW, boxH);
    cairo_clip(m_cr);
    // The background covers the text block, not the whole box. logical.x is added because pango
    // may have moved the text inside the layout's width.
    if (m_bkMode == OPAQUE) {
        SetColor(m_cr, m_bk);
        cairo_rectangle(m_cr, x + logical.x, y + logical.y, textW, textH);
        cairo_fill(m_cr);
    }
    SetColor(m_cr, m_text);
    cairo_move_to(m_cr, x, y);
    pango_cairo_show_layout(m_cr, layout);
    cairo_restore(m_cr);
    g_object_unref(layout);
    return textH;
}

DialogBaseUnits GetDialogBaseUnits(const CFont& font) {
    PangoLayout* layout = pango_layout_new(MeasureContext());
    pango_layout_set_font_description(layout, font.Description());
    // There are 52 letters, so w / 26 is twice the average width, and adding 1 before halving
    // rounds it: 364 gives 14, then 7.
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    // The average width of the letters, rounded, and the line height.
    return DialogBaseUnits{(w / 26 + 1) / 2, h};
}

// Horizontal units are quarters of cx and vertical ones eighths of cy. With cx 7 and cy 12, 50
// across is 87.5, rounded to 88, and 14 down is 21. Edges are rounded, not widths, so rectangles
// that share an edge still do in pixels.
RECT MapDialogRect(const DialogBaseUnits& u, const RECT& dlu) {
    auto mx = [&](int v) { return static_cast<int>(std::lround(v * u.cx / 4.0)); };
    auto my = [&](int v) { return static_cast<int>(std::lround(v * u.cy / 8.0)); };
    return RECT{mx(dlu.left), my(dlu.top), mx(dlu.right), my(dlu.bottom)};
}

}  // namespace kelva::ui
