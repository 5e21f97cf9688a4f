// Page thumbnails: a BMP file as the page view draws it, turned into the
// JPEG file that the favourites show (quality 75, the library's defaults
// for an RGB source: baseline JFIF, YCbCr, 2 x 2 chroma, the BMP's density).
//
// The BMP reader takes "BM" files with the 12-byte (OS/2 1.x) or the 40- or
// 64-byte info header, 8 bits a pixel with a palette or 24 bits, one plane,
// no compression, rows stored bottom-up and padded to 4 bytes. Every size
// and offset is checked against the file before anything is allocated.
// Thread-safe: no state is shared between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::dialogs {

// Why a BMP is refused (the codes of the JPEG library's message tables).
enum BmpError : int {
    kBmpOk = 0,
    kBmpEmptyFile = 42,          // "Empty input file"
    kBmpPrematureEnd = 43,       // "Premature end of input file"
    kBmpBadColormap = 1001,      // more than 256 palette entries
    kBmpBadDepth = 1002,         // neither 8 nor 24 bits a pixel
    kBmpBadHeaderLength = 1003,  // header size, or pixels before the palette's end
    kBmpBadPlanes = 1004,
    kBmpCompressed = 1006,
    kBmpNotBm = 1007,            // does not start with "BM"
    kBmpUnrecognized = 1041,     // the first byte is not "B"
    kBmpBadSize = 1044,          // a width or height of 0 or less (top-down rows)
};

// The message text of a code above.
const char* BmpErrorText(int code);

struct BmpImage {
    int32_t width = 0;
    int32_t height = 0;
    // Dots per centimetre when both pixels-per-metre values are above 0
    // (unit 2), else unit 0 with a 1:1 aspect.
    uint8_t densityUnit = 0;
    uint16_t xDensity = 1;
    uint16_t yDensity = 1;
    std::vector<uint8_t> rgb;  // top row first, red, green, blue per pixel
};

// Reads a whole BMP file's bytes. kBmpOk and the image, or an error code.
int ReadBmp(std::string_view bytes, BmpImage& image);

// Results of ConvertBmpToJpeg.
inline constexpr int kJpegWritten = 0;
inline constexpr int kJpegWrittenWithWarnings = 2;  // written; the library warned
inline constexpr int kJpegStopped = 1;              // refused BMP or library error; nothing written
inline constexpr int kJpegCannotOpen = -1;          // the BMP cannot be read or the JPEG not written

// Writes the JPEG file for the BMP file. The JPEG appears whole or not at
// all; on any result but 0 and 2 no JPEG file is left behind.
int ConvertBmpToJpeg(const std::string& bmpPath, const std::string& jpegPath);

// The JPEG bytes for an image (empty on a library error, whose text goes
// to error when given). warnings counts the library's warnings.
std::string CompressJpeg(const BmpImage& image, int* warnings = nullptr,
                         std::string* error = nullptr);

}  // namespace kelva::dialogs
