#include "foundation/sys_colors.h"

namespace kelva::foundation {

namespace {

constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kNavy = RGB(10, 36, 106);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

constexpr COLORREF kColors[] = {
    kFace,               // scroll bar
    RGB(58, 110, 165),   // desktop
    kNavy,               // active caption
    kShadow,             // inactive caption
    kFace,               // menu
    kWhite,              // window
    kBlack,              // window frame
    kBlack,              // menu text
    kBlack,              // window text
    kWhite,              // caption text
    kFace,               // active border
    kFace,               // inactive border
    kShadow,             // application workspace
    kNavy,               // highlight
    kWhite,              // highlight text
    kFace,               // button face
    kShadow,             // button shadow
    kShadow,             // grey text
    kBlack,              // button text
    kFace,               // inactive caption text
    kWhite,              // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    kFace,               // 3-D light
    kBlack,              // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

}  // namespace

COLORREF GetSysColor(int index) {
    if (index < 0 || index >= static_cast<int>(sizeof(kColors) / sizeof(kColors[0]))) return 0;
    return kColors[index];
}

}  // namespace kelva::foundation
