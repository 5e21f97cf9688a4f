// Draws the program's pictures from the list in pictures.txt: the menu
// bar's buttons in every state, single button faces, icons, the dwell
// click's countdown, the load animation and the keys of the software
// keyboard. Symbols come from an icon theme's SVG files, rasterised with
// librsvg and painted in the state's ink; captions are set with Pango in
// a Japanese gothic font. Resources go to <program folder>/res as
// "bitmap_<id>.png", "icon_<id>.png" and "animation_<id>.png", the keys to
// <program folder>/Button/<path> as 24-bit BMP files.
//
// Usage: make_pictures <list file> <icon theme folder> <program folder>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFont = "IPAGothic";

struct Rgb {
    double r, g, b;
};

constexpr Rgb Hex(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The look of a picture in one state: face, border and ink (symbol and
// caption), border width, and whether the content sinks as when pressed.
struct Look {
    Rgb face, border, ink;
    double borderWidth;
    bool sunk;
};

const std::map<std::string, Look>& Looks() {
    static const std::map<std::string, Look> looks = {
        {"normal", {Hex(0xF4F7FF), Hex(0x1A3A7A), Hex(0x0F1E50), 2, false}},
        {"hover", {Hex(0xFFE03C), Hex(0x000000), Hex(0x000000), 3, false}},
        {"pressed", {Hex(0x1A3A7A), Hex(0x000000), Hex(0xFFFFFF), 3, true}},
        {"disabled", {Hex(0xDCDCDC), Hex(0xA0A0A0), Hex(0x8C8C8C), 1, false}},
        {"inactive", {Hex(0xE8E8EE), Hex(0x9098B0), Hex(0x6A7390), 1, false}},
        {"reading", {Hex(0x006B3C), Hex(0x003B20), Hex(0xFFFFFF), 2, false}},
        {"on", {Hex(0x006B3C), Hex(0x003B20), Hex(0xFFFFFF), 2, false}},
        {"off", {Hex(0xF4F7FF), Hex(0x1A3A7A), Hex(0x0F1E50), 2, false}},
    };
    return looks;
}

const Look& LookOf(const std::string& state) {
    auto it = Looks().find(state);
    if (it == Looks().end()) throw std::runtime_error("unknown state " + state);
    return it->second;
}

struct Box {
    double x, y, w, h;
};

class Surface {
  public:
    Surface(int w, int h)
        : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(s_)) {}
    ~Surface() {
        cairo_destroy(cr_);
        cairo_surface_destroy(s_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* get() const { return s_; }

  private:
    cairo_surface_t* s_;
    cairo_t* cr_;
};

class Theme {
  public:
    explicit Theme(fs::path folder) : folder_(std::move(folder)) {}

    // The symbol's SVG file, looked up in the theme's scalable folders.
    fs::path Find(const std::string& name) const {
        for (const char* sub : {"scalable", "scalable-up-to-32"}) {
            std::error_code ec;
            for (const auto& dir : fs::directory_iterator(folder_ / sub, ec)) {
                fs::path p = dir.path() / (name + ".svg");
                if (fs::exists(p)) return p;
            }
        }
        throw std::runtime_error("the icon theme has no symbol " + name);
    }

  private:
    fs::path folder_;
};

void SetColor(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// The symbol rendered as an alpha mask of size x size.
cairo_surface_t* SymbolMask(const Theme& theme, const std::string& name, int size) {
    GError* error = nullptr;
    fs::path file = theme.Find(name);
    RsvgHandle* svg = rsvg_handle_new_from_file(file.c_str(), &error);
    if (!svg) {
        std::string what = error ? error->message : "unreadable";
        g_clear_error(&error);
        throw std::runtime_error(file.string() + ": " + what);
    }
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(mask);
    RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    bool ok = rsvg_handle_render_document(svg, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(svg);
    if (!ok) {
        std::string what = error ? error->message : "cannot render";
        g_clear_error(&error);
        cairo_surface_destroy(mask);
        throw std::runtime_error(file.string() + ": " + what);
    }
    return mask;
}

PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, double px) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_spacing(layout, 0);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// The caption ("|" breaks lines) centred in the box at the largest size
// up to maxPx that fits it. A long line may be narrowed to 80 % of its
// width before the size goes down, since a taller narrowed glyph reads
// better than a smaller one.
void Caption(cairo_t* cr, std::string text, Box box, Rgb ink, double maxPx) {
    constexpr double kNarrowest = 0.8;
    std::replace(text.begin(), text.end(), '|', '\n');
    double px = maxPx;
    PangoLayout* layout = nullptr;
    PangoRectangle ink_rect, logical;
    for (;;) {
        if (layout) g_object_unref(layout);
        layout = MakeLayout(cr, text, px);
        pango_layout_get_pixel_extents(layout, &ink_rect, &logical);
        if ((ink_rect.width * kNarrowest <= box.w && logical.height <= box.h) || px <= 7) break;
        px -= 0.5;
    }
    double narrow = std::min(1.0, box.w / ink_rect.width);
    SetColor(cr, ink);
    cairo_save(cr);
    cairo_translate(cr, std::round(box.x + (box.w - ink_rect.width * narrow) / 2),
                    std::round(box.y + (box.h - logical.height) / 2 - logical.y));
    cairo_scale(cr, narrow, 1);
    cairo_move_to(cr, -ink_rect.x, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

// A symbol: "text:<glyph>" is a glyph of the font, anything else a symbol
// of the theme. With an outline, a dark rim keeps a light ink readable.
void Symbol(cairo_t* cr, const Theme& theme, const std::string& name, Box box, Rgb ink,
            const Rgb* outline = nullptr) {
    if (name == "-") return;
    if (name.rfind("text:", 0) == 0) {
        Caption(cr, name.substr(5), box, ink, box.h * 1.05);
        return;
    }
    int size = static_cast<int>(std::min(box.w, box.h));
    cairo_surface_t* mask = SymbolMask(theme, name, size);
    double x = std::round(box.x + (box.w - size) / 2), y = std::round(box.y + (box.h - size) / 2);
    if (outline) {
        SetColor(cr, *outline);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy) cairo_mask_surface(cr, mask, x + dx * 1.5, y + dy * 1.5);
    }
    SetColor(cr, ink);
    cairo_mask_surface(cr, mask, x, y);
    cairo_surface_destroy(mask);
}

// Face and border of a button picture; the pressed look has a dark inner
// rim at the top and left so that the face seems pushed in.
void Frame(cairo_t* cr, int w, int h, const Look& look) {
    SetColor(cr, look.border);
    cairo_paint(cr);
    double b = look.borderWidth;
    SetColor(cr, look.face);
    cairo_rectangle(cr, b, b, w - 2 * b, h - 2 * b);
    cairo_fill(cr);
    if (look.sunk) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, b, b, w - 2 * b, 2);
        cairo_rectangle(cr, b, b, 2, h - 2 * b);
        cairo_fill(cr);
    }
}

void WritePng(const Surface& s, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (cairo_surface_write_to_png(s.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path.string());
}

// A 24-bit BMP, bottom row first, rows padded to four bytes; transparent
// pixels come out white.
void WriteBmp(const Surface& s, const fs::path& path) {
    cairo_surface_flush(s.get());
    int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    int row = (w * 3 + 3) & ~3;
    uint32_t size = 54 + static_cast<uint32_t>(row * h);
    std::vector<unsigned char> out(size, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = v & 0xFF;
        out[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<uint32_t>(row * h));
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(data + (h - 1 - y) * stride);
        unsigned char* dst = &out[54 + static_cast<size_t>(y) * row];
        for (int x = 0; x < w; ++x) {
            uint32_t p = src[x];  // premultiplied ARGB
            unsigned a = p >> 24, white = 255 - a;
            dst[3 * x] = static_cast<unsigned char>((p & 0xFF) + white);
            dst[3 * x + 1] = static_cast<unsigned char>(((p >> 8) & 0xFF) + white);
            dst[3 * x + 2] = static_cast<unsigned char>(((p >> 16) & 0xFF) + white);
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

struct Output {
    const Theme& theme;
    fs::path res;
    fs::path keys;
};

fs::path Resource(const Output& out, const char* kind, const std::string& id) {
    return out.res / (std::string(kind) + "_" + id + ".png");
}

// A menu-bar button (46 x 65): the symbol above its caption.
void MenuButton(const Output& out, const std::string& id, const std::string& state,
                const std::string& symbol, const std::string& caption) {
    constexpr int kW = 46, kH = 65;
    const Look& look = LookOf(state);
    Surface s(kW, kH);
    Frame(s.cr(), kW, kH, look);
    double shift = look.sunk ? 1 : 0;
    Symbol(s.cr(), out.theme, symbol, Box{10 + shift, 4 + shift, 26, 26}, look.ink);
    Caption(s.cr(), caption, Box{3 + shift, 31 + shift, kW - 6, kH - 34}, look.ink, 14);
    WritePng(s, Resource(out, "bitmap", id));
}

// A single face: the symbol beside or above the caption, or alone.
void Face(cairo_t* cr, const Theme& theme, int w, int h, const Look& look,
          const std::string& symbol, const std::string& caption) {
    Frame(cr, w, h, look);
    double shift = look.sunk ? 1 : 0;
    double inset = look.borderWidth + 2;
    Box inner{inset + shift, inset + shift, w - 2 * inset, h - 2 * inset};
    if (caption == "-") {
        Symbol(cr, theme, symbol, inner, look.ink);
    } else if (symbol == "-") {
        Caption(cr, caption, inner, look.ink, std::min(inner.h * 0.8, 26.0));
    } else if (w >= 2 * h) {
        Box icon{inner.x, inner.y, inner.h, inner.h};
        Symbol(cr, theme, symbol, icon, look.ink);
        Caption(cr, caption, Box{inner.x + inner.h + 2, inner.y, inner.w - inner.h - 2, inner.h},
                look.ink, std::min(inner.h * 0.8, 22.0));
    } else {
        double iconH = std::round(inner.h * 0.55);
        Symbol(cr, theme, symbol, Box{inner.x, inner.y, inner.w, iconH}, look.ink);
        Caption(cr, caption, Box{inner.x, inner.y + iconH, inner.w, inner.h - iconH}, look.ink, 14);
    }
}

void Icon(const Output& out, const std::string& id, int size, const std::string& symbol,
          const std::string& colour) {
    static const std::map<std::string, Rgb> inks = {
        {"ink", Hex(0x0F1E50)},     {"error", Hex(0xD0141E)},       {"question", Hex(0x1E5AC8)},
        {"warning", Hex(0xFACC1A)}, {"information", Hex(0x1E5AC8)}, {"tile", Hex(0xFFFFFF)}};
    auto it = inks.find(colour);
    if (it == inks.end()) throw std::runtime_error("unknown icon colour " + colour);
    Surface s(size, size);
    cairo_t* cr = s.cr();
    if (colour == "tile") {
        double r = size / 6.0;
        cairo_new_sub_path(cr);
        cairo_arc(cr, size - r, r, r, -M_PI / 2, 0);
        cairo_arc(cr, size - r, size - r, r, 0, M_PI / 2);
        cairo_arc(cr, r, size - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        SetColor(cr, Hex(0x1A3A7A));
        cairo_fill(cr);
        Symbol(cr, out.theme, symbol, Box{size * 0.15, size * 0.15, size * 0.7, size * 0.7},
               it->second);
    } else if (colour == "ink") {
        Symbol(cr, out.theme, symbol, Box{0, 0, double(size), double(size)}, it->second);
    } else {
        // The dialogs' signs: a dark rim around the coloured sign.
        Rgb rim = Hex(0x202020);
        Symbol(cr, out.theme, symbol, Box{2, 2, size - 4.0, size - 4.0}, it->second, &rim);
    }
    WritePng(s, Resource(out, "icon", id));
}

// A countdown picture: a black digit with a white outline on the light
// grey that the dwell window cuts away; hard edges, so that the cut-out
// keeps no grey fringe.
void Countdown(const Output& out, const std::string& id, const std::string& digit) {
    constexpr int kSize = 32;
    Surface s(kSize, kSize);
    cairo_t* cr = s.cr();
    cairo_set_source_rgb(cr, 192 / 255.0, 192 / 255.0, 192 / 255.0);
    cairo_paint(cr);
    if (digit != "-") {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        PangoLayout* layout = MakeLayout(cr, digit, 30);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        pango_layout_context_changed(layout);
        cairo_font_options_destroy(options);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        cairo_move_to(cr, std::round((kSize - ink.width) / 2.0 - ink.x),
                      std::round((kSize - ink.height) / 2.0 - ink.y));
        pango_cairo_layout_path(cr, layout);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 4);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke_preserve(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        g_object_unref(layout);
    }
    WritePng(s, Resource(out, "bitmap", id));
}

// The load animation: frames side by side, a ring of dots with one bright
// dot that goes round.
void Animation(const Output& out, const std::string& id, int size, int frames) {
    Surface s(size * frames, size);
    cairo_t* cr = s.cr();
    constexpr int kDots = 8;
    for (int f = 0; f < frames; ++f) {
        double cx = f * size + size / 2.0, cy = size / 2.0, r = size * 0.36, dot = size * 0.11;
        for (int d = 0; d < kDots; ++d) {
            double a = 2 * M_PI * d / kDots - M_PI / 2;
            int age = ((f * kDots / frames) - d + kDots) % kDots;
            Rgb c = age == 0 ? Hex(0x1A3A7A) : age == 1 ? Hex(0x5A78B8) : Hex(0xB4C0DC);
            SetColor(cr, c);
            cairo_arc(cr, cx + r * std::cos(a), cy + r * std::sin(a), dot, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    WritePng(s, Resource(out, "animation", id));
}

// The background of a menu-bar group: a soft panel, light at the top.
void Group(const Output& out, const std::string& id, int w, int h) {
    Surface s(w, h);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 214 / 255.0, 224 / 255.0, 244 / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 176 / 255.0, 192 / 255.0, 226 / 255.0);
    cairo_set_source(s.cr(), p);
    cairo_paint(s.cr());
    cairo_pattern_destroy(p);
    WritePng(s, Resource(out, "bitmap", id));
}

// A key of the software keyboard: a white key with a dark rim and a large
// black caption, kept clear of the last pixels at the right and bottom,
// which the key may clip.
void Key(const Output& out, const std::string& path, int w, int h, const std::string& caption,
         const std::string& symbol) {
    Surface s(w, h);
    cairo_t* cr = s.cr();
    SetColor(cr, Hex(0x1A3A7A));
    cairo_paint(cr);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_rectangle(cr, 1, 1, w - 5, h - 5);
    cairo_fill(cr);
    Rgb ink = Hex(0x000000);
    Box inner{3, 3, w - 9.0, h - 9.0};
    if (caption == "-") {
        Symbol(cr, out.theme, symbol, inner, ink);
    } else if (symbol == "-") {
        Caption(cr, caption, inner, ink, inner.h * 0.95);
    } else if (w > h * 1.7) {
        Symbol(cr, out.theme, symbol, Box{inner.x, inner.y, inner.h, inner.h}, ink);
        Caption(cr, caption, Box{inner.x + inner.h + 2, inner.y, inner.w - inner.h - 2, inner.h},
                ink, inner.h * 0.8);
    } else {
        double iconH = std::round(inner.h * 0.55);
        Symbol(cr, out.theme, symbol, Box{inner.x, inner.y, inner.w, iconH}, ink);
        Caption(cr, caption, Box{inner.x, inner.y + iconH, inner.w, inner.h - iconH}, ink, 14);
    }
    WriteBmp(s, out.keys / path);
}

}  // namespace

// Fontconfig keeps its caches for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:librsvg\n";
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make_pictures <list file> <icon theme folder> <program folder>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "make_pictures: cannot read %s\n", argv[1]);
        return 1;
    }
    Theme theme(argv[2]);
    Output out{theme, fs::path(argv[3]) / "res", fs::path(argv[3]) / "Button"};
    std::string line;
    int lineNo = 0;
    try {
        while (std::getline(list, line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            bool ok = true;
            if (kind == "button" || kind == "reading") {
                static const char* const kStates[] = {"normal", "hover", "pressed", "disabled",
                                                      "inactive"};
                std::string ids[5], symbol, caption;
                for (std::string& id : ids) in >> id;
                ok = static_cast<bool>(in >> symbol >> caption);
                for (int i = 0; ok && i < 5; ++i) {
                    if (ids[i] == "0") continue;
                    std::string state = kStates[i];
                    if (kind == "reading" && state == "normal") state = "reading";
                    MenuButton(out, ids[i], state, symbol, caption);
                }
            } else if (kind == "group") {
                std::string id;
                int w = 0, h = 0;
                ok = in >> id >> w >> h && w > 0 && h > 0;
                if (ok) Group(out, id, w, h);
            } else if (kind == "face") {
                std::string id, state, symbol, caption;
                int w = 0, h = 0;
                ok = in >> id >> w >> h >> state >> symbol >> caption && w > 0 && h > 0;
                if (ok) {
                    Surface s(w, h);
                    Face(s.cr(), theme, w, h, LookOf(state), symbol, caption);
                    WritePng(s, Resource(out, "bitmap", id));
                }
            } else if (kind == "icon") {
                std::string id, symbol, colour;
                int size = 0;
                ok = in >> id >> size >> symbol >> colour && size > 0;
                if (ok) Icon(out, id, size, symbol, colour);
            } else if (kind == "countdown") {
                std::string id, digit;
                ok = static_cast<bool>(in >> id >> digit);
                if (ok) Countdown(out, id, digit);
            } else if (kind == "animation") {
                std::string id;
                int size = 0, frames = 0;
                ok = in >> id >> size >> frames && size > 0 && frames > 0;
                if (ok) Animation(out, id, size, frames);
            } else if (kind == "key") {
                std::string path, caption, symbol;
                int w = 0, h = 0;
                ok = in >> path >> w >> h >> caption >> symbol && w > 0 && h > 0;
                if (ok) Key(out, path, w, h, caption, symbol);
            } else {
                ok = false;
            }
            if (!ok) throw std::runtime_error("bad line");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_pictures: %s:%d: %s\n", argv[1], lineNo, e.what());
        return 1;
    }
    return 0;
}
