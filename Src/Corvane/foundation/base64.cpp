/*
 * Decodes Base64 text in stages: line breaks are dropped, characters become six-bit values up to
 * the first "=", and each four values are packed into three bytes. The outputs are set only at the
 * end, so the caller has a block to free only after a true result.
 */
#include "foundation/base64.h"

#include <cstdlib>
#include <string>

namespace kelva::foundation {

namespace {

int SixBitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

bool Base64Decode(const char* text, size_t length, unsigned char** buffer, size_t* size) {
    if (buffer == nullptr || size == nullptr || (text == nullptr && length != 0)) return false;

    std::string chars;
    chars.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n') chars.push_back(text[i]);
    }
    // Counts the "=" signs too, so unpadded text whose length is not a multiple of four is
    // refused.
    if (chars.size() % 4 != 0) return false;

    // Values up to the first character outside the alphabet; "=" (or the
    // end) closes the data, anything else spoils it.
    std::string values;
    values.reserve(chars.size());
    for (char c : chars) {
        int v = SixBitValue(c);
        if (v < 0) {
            if (c != '=') return false;
            break;
        }
        values.push_back(static_cast<char>(v));
    }

    // Input length always suffices: four characters never give more than three bytes.
    unsigned char* out = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (out == nullptr) return false;

    size_t written = 0;
    for (size_t start = 0; start < values.size(); start += 4) {
        size_t count = values.size() - start < 4 ? values.size() - start : 4;
        unsigned long bits = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Missing values count as 0. "TWE=" gives 19, 22, 4 and 0, which pack into 0x4D, 0x61
            // and 0x00.
            unsigned long v = k < count ? static_cast<unsigned char>(values[start + k]) : 0;
            bits = (bits << 6) | v;
        }
        unsigned char group[3] = {static_cast<unsigned char>(bits >> 16),
                                  static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits)};
        // In a last group of two or three values, the byte after the full ones is dropped when it
        // is 0: "TWE=" yields two bytes and "TQ==" one.
        size_t take = 3;
        if (count == 1) {
            take = 1;
        } else if (count == 2) {
            take = group[1] == 0 ? 1 : 2;
        } else if (count == 3) {
            take = group[2] == 0 ? 2 : 3;
        }
        for (size_t k = 0; k < take; ++k) out[written++] = group[k];
    }

    *buffer = out;
    *size = written;
    return true;
}

}  // namespace kelva::foundation
