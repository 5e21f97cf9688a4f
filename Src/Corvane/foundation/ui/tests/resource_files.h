// Pictures for the button and drawing tests: flat faces, one fill per
// state, under the resource names the buttons load, so that a test can
// tell a state by one pixel. Written once per process into a folder of the
// tests' own.
#pragma once

#include <cairo.h>

#include <string>
#include <utility>

#include "testing/test_support.h"
#include "ui/dc.h"

namespace kelva::foundation::testing {

inline constexpr COLORREF kNormalFill = RGB(160, 200, 240);
inline constexpr COLORREF kHoverFill = RGB(250, 220, 120);
inline constexpr COLORREF kPressedFill = RGB(240, 150, 60);
inline constexpr COLORREF kDisabledFill = RGB(180, 180, 180);
inline constexpr COLORREF kInactiveFill = RGB(225, 225, 235);

inline constexpr COLORREF kStopIconFill = RGB(217, 26, 26);

// The folder: menu-bar faces 482-485 (normal, hover, pressed, disabled)
// and 478 (inactive), 48 x 64; the previous button's faces 300 (normal),
// 301 (disabled) and 302 (hover), 40 x 40; the stop icon, 32 x 32.
inline const std::string& FlatPictureFolder() {
    static kelva::testing::TempFolder folder("flat-pictures");
    static const bool made = [] {
        struct Face {
            int id, w, h;
            COLORREF fill;
            const char* kind = "bitmap";
        };
        for (const Face& f : {Face{482, 48, 64, kNormalFill}, Face{483, 48, 64, kHoverFill},
                              Face{484, 48, 64, kPressedFill}, Face{485, 48, 64, kDisabledFill},
                              Face{478, 48, 64, kInactiveFill}, Face{300, 40, 40, kNormalFill},
                              Face{301, 40, 40, kDisabledFill}, Face{302, 40, 40, kHoverFill},
                              Face{32513, 32, 32, kStopIconFill, "icon"}}) {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, f.w, f.h);
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgb(cr, GetRValue(f.fill) / 255.0, GetGValue(f.fill) / 255.0,
                                 GetBValue(f.fill) / 255.0);
            cairo_paint(cr);
            cairo_destroy(cr);
            std::string path =
                folder.File(std::string(f.kind) + "_" + std::to_string(f.id) + ".png");
            cairo_surface_write_to_png(s, path.c_str());
            cairo_surface_destroy(s);
        }
        return true;
    }();
    (void)made;
    return folder.Path();
}

inline std::string ResourceFile(const char* name) {
    return FlatPictureFolder() + "/" + name;
}

}  // namespace kelva::foundation::testing
