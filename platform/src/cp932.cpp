/*
 * Steps through CP932 text one character at a time, where a character is one or two bytes, and
 * converts between CP932 and UTF-8 through iconv. The stepping, truncating, comparing and
 * upper-casing functions all rest on the same rule: a trail byte can have the value of an ASCII
 * letter or backslash, so text must be walked from its start. Both strict conversions and the one
 * with a fallback go through ConvertPrefix, which reports how far it got. The strict ones turn a
 * stop into an error, while the fallback one replaces the offending character and carries on
 * behind it.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "platform/utf8.h"

namespace kelva::platform {

// A lead byte that is the last byte of the text counts as one byte, so a walk never steps past the
// end. The trail byte's own value is not checked.
size_t CharLength(std::string_view text, size_t pos) {
    if (pos + 1 < text.size() && IsLeadByte(text[pos])) return 2;
    return 1;
}

size_t CharCount(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) ++n;
    return n;
}

// Gives the longest length within the limit that does not split a character. For "A" followed by
// two double-byte characters (5 bytes), a limit of 3 gives 3, but a limit of 2 gives 1, because
// the next boundary is 3.
size_t TruncatedLength(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = NextChar(text, pos);
        if (next > limit) break;
        pos = next;
    }
    return pos;
}

// Bytes from 0x80 up pass unchanged, so folding cannot turn a lead byte into something else.
static unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Orders by unsigned byte value after folding ASCII letters; a text that is a prefix of the other
// comes first.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    while (i < n) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (IsLeadByte(ca) && IsLeadByte(cb) && ca == cb && i + 1 < n) {
            // Compare the trail byte exactly: 0x5C or 0x61 there is not a letter.
            unsigned char ta = static_cast<unsigned char>(a[i + 1]);
            unsigned char tb = static_cast<unsigned char>(b[i + 1]);
            if (ta != tb) return ta < tb ? -1 : 1;
            i += 2;
            continue;
        }
        ca = FoldAscii(ca);
        cb = FoldAscii(cb);
        if (ca != cb) return ca < cb ? -1 : 1;
        // Equal lead bytes get here only when the shorter text ends on one. Stepping by 2 then
        // ends the loop, and the lengths decide.
        i += IsLeadByte(ca) ? 2 : 1;  // differing lead bytes already returned
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        size_t len = CharLength(out, pos);
        // Trail bytes from 0x61 to 0x7A look like lower-case letters; changing one would make a
        // different character, so only single bytes are folded. The length stays the same.
        if (len == 1) out[pos] = static_cast<char>(FoldAscii(static_cast<unsigned char>(out[pos])));
        pos += len;
    }
    return out;
}

namespace {

// As much of the text as converts: the output of the bytes before the
// first that does not, and where that is.
struct Prefix {
    // Holds valid output even when the conversion stopped early.
    std::string out;
    size_t done = 0;  // bytes converted; in.size() when whole
    bool whole = false;
    // Set when iconv knows no such pair of encodings. Nothing was read then, so trying again
    // further on cannot help.
    bool noConverter = false;
    std::string error;
};

// Runs iconv until the input is used up or a sequence fails. On failure iconv leaves inPtr at the
// start of the bad sequence, which gives both the position in the message and the done count.
Prefix ConvertPrefix(const char* to, const char* from, std::string_view in) {
    Prefix p;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        p.noConverter = true;
        p.error = std::string("no converter from ") + from + " to " + to;
        return p;
    }
    std::string& out = p.out;
    // Only a first guess: 5 bytes of input get 26 bytes of room, and E2BIG below doubles that.
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = 0;
    for (;;) {
        // Worked out anew each round, because growing the string may move its buffer. The used
        // count keeps the output already written.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                p.whole = true;
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EINVAL means that the input ends in the middle of a character; the other failures are
        // reported as invalid bytes.
        p.error = std::string(errno == EINVAL ? "incomplete " : "invalid ") + from +
                  " sequence at byte " + std::to_string(inPtr - in.data());
        break;
    }
    iconv_close(cd);
    out.resize(used);
    p.done = static_cast<size_t>(inPtr - in.data());
    return p;
}

// Gives all or nothing: partial output is dropped. The error text is written only on failure, and
// the pointer may be null.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::string* error) {
    Prefix p = ConvertPrefix(to, from, in);
    if (p.whole) return std::move(p.out);
    if (error) *error = std::move(p.error);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TryToUtf8(std::string_view cp932, std::string* error) {
    return Convert("UTF-8", "CP932", cp932, error);
}

std::optional<std::string> TryFromUtf8(std::string_view utf8, std::string* error) {
    return Convert("CP932", "UTF-8", utf8, error);
}

// For callers that treat bad text as exceptional: throws EncodingError with the message from
// TryToUtf8, including the byte position.
std::string ToUtf8(std::string_view cp932) {
    std::string error;
    auto out = TryToUtf8(cp932, &error);
    if (!out) throw EncodingError(error);
    return *out;
}

std::string FromUtf8(std::string_view utf8) {
    std::string error;
    auto out = TryFromUtf8(utf8, &error);
    if (!out) throw EncodingError(error);
    return *out;
}

// Reads one character strictly. A length of 0 in the result means that no valid character starts
// here, whether the position is past the end, the sequence is cut short or the bytes are
// malformed.
Utf8Char DecodeUtf8Char(std::string_view utf8, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (at >= utf8.size()) return {};
    const unsigned char first = byte(at);
    const size_t length = first < 0x80             ? 1
                          : (first & 0xE0) == 0xC0 ? 2
                          : (first & 0xF0) == 0xE0 ? 3
                          : (first & 0xF8) == 0xF0 ? 4
                                                   : 0;
    if (length == 0 || utf8.size() - at < length) return {};
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. E3 81 82 starts with 0x3, becomes 0xC1 and then 0x3042.
    char32_t code = length == 1 ? first : first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80 for zero, as well as surrogates and values beyond
    // Unicode's range.
    if (code < kLowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {length, code};
}

// The reverse of DecodeUtf8Char for the values that one accepts: 0x3042 becomes E3 81 82.
std::string EncodeUtf8(char32_t c) {
    if (c < 0x80) return std::string(1, char(c));
    if (c < 0x800) return {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    if (c < 0x10000)
        return {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    return {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
            char(0x80 | (c & 0x3F))};
}

// Alternates between converting as far as possible and asking the fallback about the one character
// that stopped it. The fallback's text goes into the output unconverted, so it must already be
// CP932. A fallback that returns nothing abandons the whole conversion.
std::optional<std::string> FromUtf8WithFallback(std::string_view utf8,
                                                const Cp932Fallback& fallback) {
    std::string out;
    for (size_t at = 0;;) {
        Prefix p = ConvertPrefix("CP932", "UTF-8", utf8.substr(at));
        if (p.noConverter) return std::nullopt;
        out += p.out;
        if (p.whole) return out;
        at += p.done;
        const Utf8Char c = DecodeUtf8Char(utf8, at);
        // Bytes that are not UTF-8 are skipped singly, so each round moves ahead by at least one
        // byte and the loop ends.
        const size_t length = c.length ? c.length : 1;
        // The position counts from the start of the whole text, not from the piece last converted.
        auto instead = fallback({at, utf8.substr(at, length), c.length ? c.code : kNotUtf8});
        if (!instead) return std::nullopt;
        out += *instead;
        at += length;
    }
}

// An unconvertible character of four bytes becomes one question mark, but the stray bytes FF FE
// become two.
std::string FromUtf8Lossy(std::string_view utf8) {
    return *FromUtf8WithFallback(utf8, [](const Unconvertible&) { return std::string("?"); });
}

}  // namespace kelva::platform
