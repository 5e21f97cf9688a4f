/*
 * Turns colour text into a COLORREF and back. Parsing leads a name and a "#" text to the same end:
 * a system keyword is answered at once through GetSysColor, while a named colour is replaced by
 * its "#RRGGBB" text, which then passes the same test and conversion as text given directly.
 * HexDigit is the base of that path: IsHexString tests characters with it, and HexToInt adds up
 * digits once that test has passed. The tables are constant and the functions keep no state, so no
 * order of calls is needed.
 */
#include "foundation/css_color.h"

#include <cstdio>

#include "foundation/sys_colors.h"
#include "platform/cp932.h"

namespace kelva::foundation {

namespace {

// Holds an index rather than a colour, because the colour is asked of GetSysColor at each lookup.
struct SystemKeyword {
    const char* name;
    int index;
};

// The lookup compares entry by entry, so it does not depend on the alphabetical order. No name
// here occurs in kNamedColors; one that did would take its colour from this table, which is
// searched first.
constexpr SystemKeyword kSystemKeywords[] = {
    {"ACTIVEBORDER", COLOR_ACTIVEBORDER},
    {"ACTIVECAPTION", COLOR_ACTIVECAPTION},
    {"APPWORKSPACE", COLOR_APPWORKSPACE},
    {"BACKGROUND", COLOR_BACKGROUND},
    {"BUTTONFACE", COLOR_BTNFACE},
    {"BUTTONHIGHLIGHT", COLOR_BTNHIGHLIGHT},
    {"BUTTONSHADOW", COLOR_BTNSHADOW},
    {"BUTTONTEXT", COLOR_BTNTEXT},
    {"CAPTIONTEXT", COLOR_CAPTIONTEXT},
    {"GRAYTEXT", COLOR_GRAYTEXT},
    {"HIGHLIGHT", COLOR_HIGHLIGHT},
    {"HIGHLIGHTTEXT", COLOR_HIGHLIGHTTEXT},
    {"INACTIVEBORDER", COLOR_INACTIVEBORDER},
    {"INACTIVECAPTION", COLOR_INACTIVECAPTION},
    {"INACTIVECAPTIONTEXT", COLOR_INACTIVECAPTIONTEXT},
    {"INFOBACKGROUND", COLOR_INFOBK},
    {"INFOTEXT", COLOR_INFOTEXT},
    {"MENU", COLOR_MENU},
    {"MENUTEXT", COLOR_MENUTEXT},
    {"SCROLLBAR", COLOR_SCROLLBAR},
    {"THREEDDARKSHADOW", COLOR_3DDKSHADOW},
    {"THREEDFACE", COLOR_3DFACE},
    {"THREEDHIGHLIGHT", COLOR_3DHIGHLIGHT},
    {"THREEDLIGHTSHADOW", COLOR_3DLIGHT},
    {"THREEDSHADOW", COLOR_3DSHADOW},
    {"WINDOW", COLOR_WINDOW},
    {"WINDOWFRAME", COLOR_WINDOWFRAME},
    {"WINDOWTEXT", COLOR_WINDOWTEXT},
};

struct NamedColor {
    const char* name;
    // Must be "#" and six digits: ParseCssColor checks it like text from the caller, so a
    // malformed entry would make its name fail to parse. Two names may share a value, as AQUA and
    // CYAN do.
    const char* value;
};

// The extended colour keywords of CSS, except that DARKSEAGREEN is the
// page view's own value.
constexpr NamedColor kNamedColors[] = {
    {"ALICEBLUE", "#F0F8FF"},
    {"ANTIQUEWHITE", "#FAEBD7"},
    {"AQUA", "#00FFFF"},
    {"AQUAMARINE", "#7FFFD4"},
    {"AZURE", "#F0FFFF"},
    {"BEIGE", "#F5F5DC"},
    {"BISQUE", "#FFE4C4"},
    {"BLACK", "#000000"},
    {"BLANCHEDALMOND", "#FFEBCD"},
    {"BLUE", "#0000FF"},
    {"BLUEVIOLET", "#8A2BE2"},
    {"BROWN", "#A52A2A"},
    {"BURLYWOOD", "#DEB887"},
    {"CADETBLUE", "#5F9EA0"},
    {"CHARTREUSE", "#7FFF00"},
    {"CHOCOLATE", "#D2691E"},
    {"CORAL", "#FF7F50"},
    {"CORNFLOWERBLUE", "#6495ED"},
    {"CORNSILK", "#FFF8DC"},
    {"CRIMSON", "#DC143C"},
    {"CYAN", "#00FFFF"},
    {"DARKBLUE", "#00008B"},
    {"DARKCYAN", "#008B8B"},
    {"DARKGOLDENROD", "#B8860B"},
    {"DARKGRAY", "#A9A9A9"},
    {"DARKGREEN", "#006400"},
    {"DARKGREY", "#A9A9A9"},
    {"DARKKHAKI", "#BDB76B"},
    {"DARKMAGENTA", "#8B008B"},
    {"DARKOLIVEGREEN", "#556B2F"},
    {"DARKORANGE", "#FF8C00"},
    {"DARKORCHID", "#9932CC"},
    {"DARKRED", "#8B0000"},
    {"DARKSALMON", "#E9967A"},
    {"DARKSEAGREEN", "#8FBC8B"},
    {"DARKSLATEBLUE", "#483D8B"},
    {"DARKSLATEGRAY", "#2F4F4F"},
    {"DARKSLATEGREY", "#2F4F4F"},
    {"DARKTURQUOISE", "#00CED1"},
    {"DARKVIOLET", "#9400D3"},
    {"DEEPPINK", "#FF1493"},
    {"DEEPSKYBLUE", "#00BFFF"},
    {"DIMGRAY", "#696969"},
    {"DIMGREY", "#696969"},
    {"DODGERBLUE", "#1E90FF"},
    {"FIREBRICK", "#B22222"},
    {"FLORALWHITE", "#FFFAF0"},
    {"FORESTGREEN", "#228B22"},
    {"FUCHSIA", "#FF00FF"},
    {"GAINSBORO", "#DCDCDC"},
    {"GHOSTWHITE", "#F8F8FF"},
    {"GOLD", "#FFD700"},
    {"GOLDENROD", "#DAA520"},
    {"GRAY", "#808080"},
    {"GREEN", "#008000"},
    {"GREENYELLOW", "#ADFF2F"},
    {"GREY", "#808080"},
    {"HONEYDEW", "#F0FFF0"},
    {"HOTPINK", "#FF69B4"},
    {"INDIANRED", "#CD5C5C"},
    {"INDIGO", "#4B0082"},
    {"IVORY", "#FFFFF0"},
    {"KHAKI", "#F0E68C"},
    {"LAVENDER", "#E6E6FA"},
    {"LAVENDERBLUSH", "#FFF0F5"},
    {"LAWNGREEN", "#7CFC00"},
    {"LEMONCHIFFON", "#FFFACD"},
    {"LIGHTBLUE", "#ADD8E6"},
    {"LIGHTCORAL", "#F08080"},
    {"LIGHTCYAN", "#E0FFFF"},
    {"LIGHTGOLDENRODYELLOW", "#FAFAD2"},
    {"LIGHTGRAY", "#D3D3D3"},
    {"LIGHTGREEN", "#90EE90"},
    {"LIGHTGREY", "#D3D3D3"},
    {"LIGHTPINK", "#FFB6C1"},
    {"LIGHTSALMON", "#FFA07A"},
    {"LIGHTSEAGREEN", "#20B2AA"},
    {"LIGHTSKYBLUE", "#87CEFA"},
    {"LIGHTSLATEGRAY", "#778899"},
    {"LIGHTSLATEGREY", "#778899"},
    {"LIGHTSTEELBLUE", "#B0C4DE"},
    {"LIGHTYELLOW", "#FFFFE0"},
    {"LIME", "#00FF00"},
    {"LIMEGREEN", "#32CD32"},
    {"LINEN", "#FAF0E6"},
    {"MAGENTA", "#FF00FF"},
    {"MAROON", "#800000"},
    {"MEDIUMAQUAMARINE", "#66CDAA"},
    {"MEDIUMBLUE", "#0000CD"},
    {"MEDIUMORCHID", "#BA55D3"},
    {"MEDIUMPURPLE", "#9370DB"},
    {"MEDIUMSEAGREEN", "#3CB371"},
    {"MEDIUMSLATEBLUE", "#7B68EE"},
    {"MEDIUMSPRINGGREEN", "#00FA9A"},
    {"MEDIUMTURQUOISE", "#48D1CC"},
    {"MEDIUMVIOLETRED", "#C71585"},
    {"MIDNIGHTBLUE", "#191970"},
    {"MINTCREAM", "#F5FFFA"},
    {"MISTYROSE", "#FFE4E1"},
    {"MOCCASIN", "#FFE4B5"},
    {"NAVAJOWHITE", "#FFDEAD"},
    {"NAVY", "#000080"},
    {"OLDLACE", "#FDF5E6"},
    {"OLIVE", "#808000"},
    {"OLIVEDRAB", "#6B8E23"},
    {"ORANGE", "#FFA500"},
    {"ORANGERED", "#FF4500"},
    {"ORCHID", "#DA70D6"},
    {"PALEGOLDENROD", "#EEE8AA"},
    {"PALEGREEN", "#98FB98"},
    {"PALETURQUOISE", "#AFEEEE"},
    {"PALEVIOLETRED", "#DB7093"},
    {"PAPAYAWHIP", "#FFEFD5"},
    {"PEACHPUFF", "#FFDAB9"},
    {"PERU", "#CD853F"},
    {"PINK", "#FFC0CB"},
    {"PLUM", "#DDA0DD"},
    {"POWDERBLUE", "#B0E0E6"},
    {"PURPLE", "#800080"},
    {"RED", "#FF0000"},
    {"ROSYBROWN", "#BC8F8F"},
    {"ROYALBLUE", "#4169E1"},
    {"SADDLEBROWN", "#8B4513"},
    {"SALMON", "#FA8072"},
    {"SANDYBROWN", "#F4A460"},
    {"SEAGREEN", "#2E8B57"},
    {"SEASHELL", "#FFF5EE"},
    {"SIENNA", "#A0522D"},
    {"SILVER", "#C0C0C0"},
    {"SKYBLUE", "#87CEEB"},
    {"SLATEBLUE", "#6A5ACD"},
    {"SLATEGRAY", "#708090"},
    {"SLATEGREY", "#708090"},
    {"SNOW", "#FFFAFA"},
    {"SPRINGGREEN", "#00FF7F"},
    {"STEELBLUE", "#4682B4"},
    {"TAN", "#D2B48C"},
    {"TEAL", "#008080"},
    {"THISTLE", "#D8BFD8"},
    {"TOMATO", "#FF6347"},
    {"TURQUOISE", "#40E0D0"},
    {"VIOLET", "#EE82EE"},
    {"WHEAT", "#F5DEB3"},
    {"WHITE", "#FFFFFF"},
    {"WHITESMOKE", "#F5F5F5"},
    {"YELLOW", "#FFFF00"},
    {"YELLOWGREEN", "#9ACD32"},
};

// Gives 0 to 15, or -1 for other characters. Rule out -1 before using the digit as a number: cast
// to uint32_t it becomes 0xFFFFFFFF.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The loop finds nothing to reject in an empty text, so callers that need digits check the length
// themselves, as HexToInt and ParseCssColor do.
bool IsHexString(std::string_view text) {
    for (char c : text)
        if (HexDigit(c) < 0) return false;
    return true;
}

std::string FormatCssColor(COLORREF color) {
    // Exactly "#", six digits and the closing NUL. Each component is one byte and prints as two
    // digits: RGB(255, 140, 0) gives "#FF8C00".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}

uint32_t HexToInt(std::string_view text) {
    // Eight digits fill the 32 bits; a ninth would push the first one out. A result of 0 can mean
    // "0" or refused text, so a caller that must tell them apart tests the text first.
    if (text.empty() || text.size() > 8 || !IsHexString(text)) return 0;
    uint32_t value = 0;
    // Most significant digit first: "8C" gives 8, then 8 * 16 + 12 = 140.
    for (char c : text) value = value * 16 + static_cast<uint32_t>(HexDigit(c));
    return value;
}

bool ParseCssColor(std::string_view text, COLORREF& color) {
    // Stays empty when neither table knows the name, which the length test below turns into a
    // failure.
    std::string_view hex;
    if (text.empty() || text.front() != '#') {
        for (const SystemKeyword& k : kSystemKeywords) {
            if (platform::EqualsNoCase(text, k.name)) {
                color = GetSysColor(k.index);
                return true;
            }
        }
        for (const NamedColor& n : kNamedColors) {
            if (platform::EqualsNoCase(text, n.name)) {
                hex = n.value;
                break;
            }
        }
    } else {
        hex = text;
    }
    // The length comes first because front() and substr(1) need a view that is not empty.
    if (hex.size() != 7 || hex.front() != '#' || !IsHexString(hex.substr(1))) return false;
    // The digit pairs start at 1, 3 and 5, behind the "#": "#FF8C00" gives 0xFF, 0x8C and 0x00, so
    // RGB(255, 140, 0).
    color = RGB(HexToInt(hex.substr(1, 2)), HexToInt(hex.substr(3, 2)), HexToInt(hex.substr(5, 2)));
    return true;
}

namespace detail {
// Taken from the array itself, so it follows the table when entries are added or removed.
size_t NamedCssColorCount() {
    return sizeof(kNamedColors) / sizeof(kNamedColors[0]);
}
}  // namespace detail

}  // namespace kelva::foundation
