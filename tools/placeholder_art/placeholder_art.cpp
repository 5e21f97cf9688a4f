// Draws the placeholder pictures that stand in for the program's bitmap
// and icon resources until real artwork exists: one PNG per line of the
// list ("bitmap|icon <id> <width> <height> <state>"), named as the
// resource loader expects. Each state has its own fill so that tests and
// eyes can tell the faces apart; the id is written on each picture.
//
// Usage: placeholder_art <list file> <output folder>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb Fill(const std::string& state) {
    if (state == "hover") return {250 / 255.0, 220 / 255.0, 120 / 255.0};
    if (state == "pressed") return {240 / 255.0, 150 / 255.0, 60 / 255.0};
    if (state == "disabled") return {180 / 255.0, 180 / 255.0, 180 / 255.0};
    if (state == "inactive") return {225 / 255.0, 225 / 255.0, 235 / 255.0};
    return {160 / 255.0, 200 / 255.0, 240 / 255.0};  // normal
}

void Label(cairo_t* cr, const char* text, double cx, double cy, double size) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

void DrawBitmap(cairo_t* cr, int w, int h, const std::string& id, const std::string& state) {
    Rgb f = Fill(state);
    cairo_set_source_rgb(cr, f.r, f.g, f.b);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    cairo_stroke(cr);
    Label(cr, id.c_str(), w / 2.0, h / 2.0, std::min(w, h) / 3.5);
}

// System-style icons on a transparent ground: a red stop disc, a blue
// question disc, a yellow warning triangle and a blue information disc.
void DrawIcon(cairo_t* cr, int w, int h, const std::string& kind) {
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1;
    const char* mark = "?";
    if (kind == "exclamation") {
        cairo_move_to(cr, cx, 1);
        cairo_line_to(cr, w - 1, h - 2);
        cairo_line_to(cr, 1, h - 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.98, 0.8, 0.1);
        mark = "!";
        cy += h / 8.0;
    } else {
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        if (kind == "hand") {
            cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
            mark = "X";
        } else {
            cairo_set_source_rgb(cr, 0.15, 0.35, 0.85);
            if (kind == "asterisk") mark = "i";
        }
    }
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, kind == "exclamation" ? 0 : 1, kind == "exclamation" ? 0 : 1,
                         kind == "exclamation" ? 0 : 1);
    Label(cr, mark, cx, cy, h * 0.55);
}

}  // namespace

// Fontconfig keeps its caches for the life of the process on purpose.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: placeholder_art <list file> <output folder>\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "placeholder_art: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(list, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string kind, id, state;
        int w = 0, h = 0;
        if (!(in >> kind >> id >> w >> h >> state) || w <= 0 || h <= 0 ||
            (kind != "bitmap" && kind != "icon")) {
            std::fprintf(stderr, "placeholder_art: %s:%d: bad line\n", argv[1], lineNo);
            return 1;
        }
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        if (kind == "bitmap")
            DrawBitmap(cr, w, h, id, state);
        else
            DrawIcon(cr, w, h, state);
        cairo_destroy(cr);
        std::string path = std::string(argv[2]) + "/" + kind + "_" + id + ".png";
        cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
        if (st != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "placeholder_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
