/*
 * Turns a BMP file into a JPEG file by way of memory: the whole BMP is read, unpacked into RGB
 * rows with the top row first, and compressed into a byte string. Only then is the target file
 * replaced, so a refusal or library error before that point leaves it alone. BmpImage carries
 * pixels and density from the reader to the compressor. The reader reports refusals as codes,
 * while a fatal library error jumps back into RunCompression and becomes a false result with its
 * text in the job.
 */
#include "dialogs/thumbnail_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

// The JPEG library's header needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "foundation/logs.h"
#include "platform/file_io.h"

namespace kelva::dialogs {

namespace {

// Puts the value together byte by byte, so neither the alignment of p nor the machine's byte order
// matters. The caller must have checked that the bytes are there.
uint32_t BmpLe16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t BmpLe32(const uint8_t* p) {
    return BmpLe16(p) | BmpLe16(p + 2) << 16;
}

// The error manager: a fatal error of the library jumps back to the one
// frame that started the compression, which holds nothing that needs
// destroying; the message is kept for the log.
struct JpegErrors {
    // Must stay the first member: the library knows only this part, and OnJpegFatal casts its
    // address back to the whole JpegErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library expects this handler not to return. The message is formatted before the jump, while
// the error's details are still at hand, and the jump is valid only while RunCompression is
// running.
void OnJpegFatal(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnJpegMessage(j_common_ptr) {
    // Trace level 0: warnings are counted, not printed.
}

// Everything the compression touches lives here, outside the frame that
// calls setjmp, so that a jump leaves no object half built.
struct JpegJob {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Tells CompressJpeg whether there is a compressor to destroy; it stays false when the
    // creation itself fails. Being outside the setjmp frame, it keeps its value across the jump,
    // which a changed local variable need not.
    bool created = false;
};

bool RunCompression(JpegJob& job, const BmpImage& image) {
    job.cinfo.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = OnJpegFatal;
    job.errors.pub.output_message = OnJpegMessage;
    job.errors.message[0] = '\0';
    // Comes after the handlers are installed and before the first call that can fail. A fatal
    // error arrives here a second time with the value 1 and leaves with false.
    if (setjmp(job.errors.jump)) return false;
    jpeg_create_compress(&job.cinfo);
    job.created = true;
    // jpeg_set_defaults chooses the JPEG's colour space from this value, so it has to be set
    // first.
    job.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&job.cinfo);
    job.cinfo.dct_method = JDCT_ISLOW;
    job.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    job.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    job.cinfo.input_components = 3;
    job.cinfo.in_color_space = JCS_RGB;
    job.cinfo.data_precision = 8;
    // The density must follow jpeg_set_defaults, which resets it to unit 0 and 1:1.
    job.cinfo.density_unit = image.densityUnit;
    job.cinfo.X_density = image.xDensity;
    job.cinfo.Y_density = image.yDensity;
    jpeg_default_colorspace(&job.cinfo);
    // FALSE does not hold the quantization values to the baseline limit of 255, but quality 75
    // halves the standard tables, whose largest entry of 121 becomes 61.
    jpeg_set_quality(&job.cinfo, 75, FALSE);
    jpeg_mem_dest(&job.cinfo, &job.out, &job.outSize);
    jpeg_start_compress(&job.cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width) * 3;
    while (job.cinfo.next_scanline < job.cinfo.image_height) {
        // next_scanline moves on with each row written. The library's row type is not const,
        // though it only reads the input rows.
        JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + stride * job.cinfo.next_scanline);
        jpeg_write_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_compress(&job.cinfo);
    return true;
}

}  // namespace

const char* BmpErrorText(int code) {
    switch (code) {
        case kBmpOk: return "";
        case kBmpEmptyFile: return "Empty input file";
        case kBmpPrematureEnd: return "Premature end of input file";
        case kBmpBadColormap: return "Unsupported BMP colormap format";
        case kBmpBadDepth: return "Only 8- and 24-bit BMP files are supported";
        case kBmpBadHeaderLength: return "Invalid BMP file: bad header length";
        case kBmpBadPlanes: return "Invalid BMP file: biPlanes not equal to 1";
        case kBmpCompressed: return "Sorry, compressed BMPs not yet supported";
        case kBmpNotBm: return "Not a BMP file - does not start with BM";
        case kBmpUnrecognized: return "Unrecognized input file format --- perhaps you need -targa";
        case kBmpBadSize: return "Invalid BMP file: width or height not above 0";
        default: return "Unknown BMP error";
    }
}

// Checks run from the front of the file to the back, and each length is proved before the bytes
// behind it are read. The first byte is judged before the length, so "PK" is unrecognized while a
// lone "B" is a premature end. Refusals up to the header length leave the image as it was; later
// ones leave it reset, perhaps with its density set.
int ReadBmp(std::string_view bytes, BmpImage& image) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size == 0) return kBmpEmptyFile;
    if (data[0] != 'B') return kBmpUnrecognized;
    if (size < 14) return kBmpPrematureEnd;
    if (data[1] != 'M') return kBmpNotBm;
    const uint64_t dataOffset = BmpLe32(data + 10);
    if (size < 18) return kBmpPrematureEnd;
    const uint32_t headerSize = BmpLe32(data + 14);
    if (headerSize < 12 || headerSize > 64) return kBmpBadHeaderLength;
    if (size < 14 + static_cast<size_t>(headerSize)) return kBmpPrematureEnd;
    const uint8_t* h = data + 14;

    int64_t width = 0, height = 0;
    uint32_t bits = 0, planes = 0, entrySize = 0;
    int64_t colorsUsed = 0;
    image = BmpImage{};
    if (headerSize == 12) {
        width = BmpLe16(h + 4);
        height = BmpLe16(h + 6);
        planes = BmpLe16(h + 8);
        bits = BmpLe16(h + 10);
        if (bits == 8)
            entrySize = 3;
        else if (bits != 24)
            return kBmpBadDepth;
        if (planes != 1) return kBmpBadPlanes;
    } else if (headerSize == 40 || headerSize == 64) {
        // These fields are signed: a stored 0xFFFFFFFD becomes -3 and is refused below, not taken
        // for a huge height.
        width = static_cast<int32_t>(BmpLe32(h + 4));
        height = static_cast<int32_t>(BmpLe32(h + 8));
        planes = BmpLe16(h + 12);
        bits = BmpLe16(h + 14);
        const uint32_t compression = BmpLe32(h + 16);
        const int64_t xPpm = static_cast<int32_t>(BmpLe32(h + 24));
        const int64_t yPpm = static_cast<int32_t>(BmpLe32(h + 28));
        colorsUsed = static_cast<int32_t>(BmpLe32(h + 32));
        if (bits == 8)
            entrySize = 4;
        else if (bits != 24)
            return kBmpBadDepth;
        if (planes != 1) return kBmpBadPlanes;
        if (compression != 0) return kBmpCompressed;
        if (xPpm > 0 && yPpm > 0) {
            image.densityUnit = 2;  // dots per centimetre
            // The cap keeps large values within the 16 bits a JPEG density has, where the cast
            // would otherwise wrap them.
            image.xDensity = static_cast<uint16_t>(std::min<int64_t>(xPpm / 100, 65535));
            image.yDensity = static_cast<uint16_t>(std::min<int64_t>(yPpm / 100, 65535));
        }
    } else {
        return kBmpBadHeaderLength;
    }

    // The bytes between header and pixels, less the palette further down. With a 40-byte header,
    // 256 entries and an offset of 1078, this is 1024 and then 0. It is signed so that an offset
    // pointing too far forward turns negative and can be refused.
    int64_t padding = static_cast<int64_t>(dataOffset) - (headerSize + 14);
    size_t pos = 14 + headerSize;
    uint8_t palette[256][3] = {};  // indexes past the entries read show black
    if (entrySize != 0) {
        // A count of 0 or below stands for the full 256 entries; the check after it keeps the loop
        // inside the palette array.
        if (colorsUsed <= 0) colorsUsed = 256;
        if (colorsUsed > 256) return kBmpBadColormap;
        const size_t paletteBytes = static_cast<size_t>(colorsUsed) * entrySize;
        if (size - pos < paletteBytes) return kBmpPrematureEnd;
        for (int64_t i = 0; i < colorsUsed; ++i) {
            const uint8_t* e = data + pos + i * entrySize;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
        }
        pos += paletteBytes;
        padding -= static_cast<int64_t>(paletteBytes);
    }
    if (padding < 0) return kBmpBadHeaderLength;
    if (static_cast<uint64_t>(size - pos) < static_cast<uint64_t>(padding)) return kBmpPrematureEnd;
    pos += static_cast<size_t>(padding);

    // Rows stored top-down (a negative height) and empty images are not
    // thumbnails this reader makes sense of.
    if (width <= 0 || height <= 0) return kBmpBadSize;
    // Rounds up to a multiple of 4: 723 becomes 726 and then 724. Width and height are both below
    // 2^31 here, so the product in the next check cannot overflow 64 bits.
    const uint64_t rowWidth = ((static_cast<uint64_t>(width) * (bits / 8)) + 3) & ~uint64_t{3};
    // The file must hold every row before anything is allocated for them.
    if (rowWidth * static_cast<uint64_t>(height) > size - pos) return kBmpPrematureEnd;

    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    const size_t stride = static_cast<size_t>(width) * 3;
    image.rgb.resize(stride * static_cast<size_t>(height));
    for (int64_t y = 0; y < height; ++y) {
        // The last stored row is the top one.
        const uint8_t* src = data + pos + rowWidth * static_cast<uint64_t>(height - 1 - y);
        uint8_t* dst = image.rgb.data() + stride * static_cast<size_t>(y);
        for (int64_t x = 0; x < width; ++x, dst += 3) {
            if (bits == 24) {
                // Stored pixels are blue, green, red, so the outer two bytes change places.
                dst[0] = src[x * 3 + 2];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3];
            } else {
                std::memcpy(dst, palette[src[x]], 3);
            }
        }
    }
    return kBmpOk;
}

std::string CompressJpeg(const BmpImage& image, int* warnings, std::string* error) {
    auto job = std::make_unique<JpegJob>();
    const bool done = RunCompression(*job, image);
    if (warnings) *warnings = done ? static_cast<int>(job->errors.pub.num_warnings) : 0;
    std::string out;
    // The bytes are copied because a string cannot take over the library's malloc block.
    if (done && job->out) out.assign(reinterpret_cast<const char*>(job->out), job->outSize);
    if (!done && error) *error = job->errors.message;
    if (job->created) jpeg_destroy_compress(&job->cinfo);
    std::free(job->out);
    return out;
}

int ConvertBmpToJpeg(const std::string& bmpPath, const std::string& jpegPath) {
    std::error_code ec;
    std::optional<std::string> bmp = platform::ReadWholeFile(bmpPath, ec);
    if (!bmp) return kJpegCannotOpen;
    BmpImage image;
    if (int code = ReadBmp(*bmp, image); code != kBmpOk) {
        foundation::TraceLog("■■■WRN:%s (%s)\n", BmpErrorText(code), bmpPath.c_str());
        return kJpegStopped;
    }
    int warnings = 0;
    std::string error;
    std::string jpeg = CompressJpeg(image, &warnings, &error);
    // An empty string is how CompressJpeg reports failure, so error holds the library's message
    // here.
    if (jpeg.empty()) {
        foundation::TraceLog("■■■WRN:%s (%s)\n", error.c_str(), bmpPath.c_str());
        return kJpegStopped;
    }
    // The JPEG appears whole or not at all.
    if (!platform::ReplaceFile(jpegPath, jpeg, ec)) return kJpegCannotOpen;
    return warnings != 0 ? kJpegWrittenWithWarnings : kJpegWritten;
}

}  // namespace kelva::dialogs
