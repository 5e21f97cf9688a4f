#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace kelva::platform {

size_t CharLength(std::string_view text, size_t pos) {
    if (pos + 1 < text.size() && IsLeadByte(text[pos])) return 2;
    return 1;
}

size_t CharCount(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) ++n;
    return n;
}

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

static unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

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
        i += IsLeadByte(ca) ? 2 : 1;  // differing lead bytes already returned
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (size_t pos = 0; pos < out.size();) {
        size_t len = CharLength(out, pos);
        if (len == 1) out[pos] = static_cast<char>(FoldAscii(static_cast<unsigned char>(out[pos])));
        pos += len;
    }
    return out;
}

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::string* error) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (error) *error = std::string("no converter from ") + from + " to " + to;
        return std::nullopt;
    }
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = 0;
    std::optional<std::string> result;
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                out.resize(used);
                result = std::move(out);
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (error) {
            size_t offset = static_cast<size_t>(inPtr - in.data());
            *error = std::string(errno == EINVAL ? "incomplete " : "invalid ") + from +
                     " sequence at byte " + std::to_string(offset);
        }
        break;
    }
    iconv_close(cd);
    return result;
}

}  // namespace

std::optional<std::string> TryToUtf8(std::string_view cp932, std::string* error) {
    return Convert("UTF-8", "CP932", cp932, error);
}

std::optional<std::string> TryFromUtf8(std::string_view utf8, std::string* error) {
    return Convert("CP932", "UTF-8", utf8, error);
}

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

}  // namespace kelva::platform
