/*
 * Walks the page character by character and lets CharLength settle the encoding guess on the way;
 * a META charset counts while the guess is still unknown. DetectEncoding turns UTF-16 pages away
 * by their first two bytes, then runs Scan from the given start guess. If Scan asks for a restart,
 * the guess becomes Shift-JIS and the page is scanned once more, this time without looking at the
 * result.
 */
#include "encoding_detection.h"

#include <string>

#include "ascii_text.h"
#include "attribute_finder.h"
#include "page_encoding.h"
#include "platform/cp932.h"
#include "qelhtm.h"

namespace kelva::htmconv {

namespace {

enum class Pass { Done, Restart };

// guess goes in and comes out, and is handed to CharLength together with the shift state. A length
// of 0 asks for the restart; a negative one ends the reading with the guess reached so far.
Pass Scan(const Reader& r, uint8_t& guess) {
    uint8_t shift = kShiftSingle;
    int scripts = 0;
    const uint8_t* p = r.data;
    size_t pos = r.position;
    while (pos < r.end) {
        int n = CharLength(p + pos, r.end - pos, guess, shift);
        if (n == 0) return Pass::Restart;
        if (n < 0) break;
        if (n != 1 || p[pos] != '<') {
            pos += size_t(n);
            continue;
        }
        // The tag up to its ">", in the page's own encoding.
        std::string tag;
        while (pos < r.end) {
            n = CharLength(p + pos, r.end - pos, guess, shift);
            if (n == 0) return Pass::Restart;
            if (n < 0) {
                pos = r.end;
                break;
            }
            const uint8_t c = p[pos];
            // NUL bytes are dropped and other control bytes become spaces, so a line break between
            // attributes reads as a separator. ESC stays in the tag.
            if (n == 1 && c == 0) {
            } else if (n == 1 && c < 0x20 && c != 0x1B) {
                tag += ' ';
            } else {
                tag.append(reinterpret_cast<const char*>(p + pos), size_t(n));
            }
            pos += size_t(n);
            if (n == 1 && c == '>') break;
        }
        if (StartsNoCase(tag, "<SCRIPT")) {
            ++scripts;
        } else if (StartsNoCase(tag, "</SCRIPT")) {
            // A META inside a script is ignored; a stray end tag leaves the count at 0.
            if (scripts > 0) --scripts;
        } else if (StartsNoCase(tag, "<META ") && scripts == 0 && guess == kEncodingUnknown) {
            AttributeValue equiv, content;
            if (FindAttribute(tag, "HTTP-EQUIV", guess, shift, equiv) == kAttributeFound &&
                StartsNoCase(equiv.text, "CONTENT-TYPE") &&
                FindAttribute(tag, "CONTENT", guess, shift, content) == kAttributeFound) {
                if (uint8_t named = MetaCharset(platform::ToUpperAscii(content.text)))
                    guess = named;
            }
        }
    }
    return Pass::Done;
}

}  // namespace

uint8_t MetaCharset(std::string_view c) {
    if (c.find("EUC-JP") != std::string_view::npos) return kEncodingEuc;
    if (c.find("SHIFT-JIS") != std::string_view::npos || c.find("X-JIS") != std::string_view::npos)
        return kEncodingShiftJis;
    if (c.find("ISO-2022-JP") != std::string_view::npos) return kEncodingJis;
    return kEncodingUnknown;
}

int DetectEncoding(Reader& r, uint8_t start, uint8_t& encoding) {
    if (r.headSize == 2) {
        const uint8_t a = r.head[0], b = r.head[1];
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return HTMCONV_E_UTF16;
    }
    uint8_t guess = start;
    if (Scan(r, guess) == Pass::Restart) {
        guess = kEncodingShiftJis;
        Scan(r, guess);
    }
    encoding = guess == kEncodingSjisOrEuc ? kEncodingEuc : guess;
    return 0;
}

}  // namespace kelva::htmconv
