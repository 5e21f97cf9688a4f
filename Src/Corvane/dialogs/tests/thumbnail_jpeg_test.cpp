// Thumbnails: the BMP reader's accept and refuse table on BMPs made here,
// and the JPEG files written from them, read back with the JPEG library.
#include "dialogs/thumbnail_jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <jpeglib.h>

#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::dialogs {
namespace {

// Equality compares all three channels, so a test can check a whole pixel at once. For 8-bit
// bitmaps only r counts, and it holds the palette index.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The defaults describe a 4 x 3 bitmap of 24 bits that the reader accepts, so a test sets just the
// fields it is about. Nothing here is checked for sense, and contradictory fields are written as
// they stand.
struct BmpShape {
    uint32_t headerSize = 40;
    int32_t width = 4;
    int32_t height = 3;
    uint16_t bits = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    int32_t xPpm = 0, yPpm = 0;
    int32_t colorsUsed = 0;
    int paletteEntries = -1;  // written palette entries; -1: colorsUsed, or 256 when that is 0
    int offsetDelta = 0;      // added to the pixel data offset; above 0, a gap of that many bytes
    // Zero means not set, so a claimed size of 0 cannot be written this way. Only the long header
    // uses these two fields; the 12-byte header writes the real size.
    int32_t claimedWidth = 0, claimedHeight = 0;  // written instead of the real size when set
    int cutPixelBytes = 0;    // bytes left off the end
    const char* magic = "BM";
    // The colour (24 bits) or index (8 bits, in r) of a pixel by its stored row.
    std::function<Rgb(int storedRow, int x)> pixel = [](int, int) { return Rgb{1, 2, 3}; };
    std::function<Rgb(int)> paletteEntry = [](int i) {
        return Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
    };
};

// Low byte first, as BMP fields are stored. Bits above the lowest 16 are dropped, which Put32
// relies on when it splits a value into halves.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Header, palette and pixels are built as separate strings because the 14-byte file header in
// front of them needs their lengths for the file size and the pixel offset.
std::string MakeBmp(const BmpShape& b) {
    const bool os2 = b.headerSize == 12;
    // Only 8-bit files get a palette. The entries written may disagree with the count claimed in
    // the header: 10 written against 200 claimed gives a palette that ends too early.
    int entries = b.bits == 8 ? (b.paletteEntries >= 0 ? b.paletteEntries
                                                        : (b.colorsUsed > 0 ? b.colorsUsed : 256))
                              : 0;
    std::string header;
    Put32(header, b.headerSize);
    if (os2) {
        Put16(header, b.width);
        Put16(header, b.height);
        Put16(header, b.planes);
        Put16(header, b.bits);
    } else {
        Put32(header, b.claimedWidth ? b.claimedWidth : b.width);
        Put32(header, b.claimedHeight ? b.claimedHeight : b.height);
        Put16(header, b.planes);
        Put16(header, b.bits);
        Put32(header, b.compression);
        Put32(header, 0);
        Put32(header, b.xPpm);
        Put32(header, b.yPpm);
        Put32(header, b.colorsUsed);
        Put32(header, 0);
        // The fields above fill exactly 40 bytes. A header of 64 is filled up with zeros, and one
        // of 20 or 8 is cut, so the header's real length agrees with the size it states.
        header.resize(b.headerSize, '\0');
    }
    std::string palette;
    for (int i = 0; i < entries; ++i) {
        Rgb c = b.paletteEntry(i);
        palette += static_cast<char>(c.b);
        palette += static_cast<char>(c.g);
        palette += static_cast<char>(c.r);
        // The 12-byte header goes with palette entries of three bytes; the longer headers use
        // four, the last one zero.
        if (!os2) palette += '\0';
    }
    std::string pixels;
    const int bytesPerPixel = b.bits / 8;
    // Rounds a row up to a multiple of 4 bytes: 241 pixels of 3 bytes are 723, stored as 724. A
    // width or height below 0 counts as 0 here, so a height of -3 reaches the header but yields no
    // rows.
    const int rowWidth = ((b.width > 0 ? b.width : 0) * bytesPerPixel + 3) / 4 * 4;
    for (int row = 0; row < (b.height > 0 ? b.height : 0); ++row) {
        std::string line;
        for (int x = 0; x < b.width; ++x) {
            Rgb c = b.pixel(row, x);
            if (b.bits == 8) {
                line += static_cast<char>(c.r);
            } else {
                line += static_cast<char>(c.b);
                line += static_cast<char>(c.g);
                line += static_cast<char>(c.r);
            }
        }
        line.resize(rowWidth, '\xEE');  // padding bytes are never read as pixels
        pixels += line;
    }
    // The cut is limited to the bytes there are, since the unsigned subtraction would otherwise
    // wrap. It comes before the gap is inserted, so it always shortens the pixel rows themselves.
    pixels.resize(pixels.size() - std::min<size_t>(b.cutPixelBytes, pixels.size()));
    if (b.offsetDelta > 0) pixels.insert(0, static_cast<size_t>(b.offsetDelta), '\x55');
    std::string file = b.magic;
    Put32(file, 14 + header.size() + palette.size() + pixels.size());
    Put32(file, 0);
    // The sum is unsigned, but a negative offsetDelta still comes out right in the 32 bits
    // written: 14 + 40 - 1 gives 53, one byte inside the header. No bytes are removed for it; only
    // the stated offset moves.
    Put32(file, 14 + header.size() + palette.size() + b.offsetDelta);
    return file + header + palette + pixels;
}

struct Decoded {
    int width = 0, height = 0;
    int densityUnit = -1, xDensity = 0, yDensity = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Decodes to RGB and keeps the density from the JPEG's header. The expectations inside check the
// colour space and chroma sampling for every JPEG that passes through, so the tests need not
// repeat them.
Decoded DecodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    Decoded d;
    d.densityUnit = cinfo.density_unit;
    d.xDensity = cinfo.X_density;
    d.yDensity = cinfo.Y_density;
    EXPECT_EQ(cinfo.jpeg_color_space, JCS_YCbCr);
    EXPECT_EQ(cinfo.comp_info[0].h_samp_factor, 2);  // 2 x 2 chroma
    EXPECT_EQ(cinfo.comp_info[0].v_samp_factor, 2);
    // Has to stand between reading the header, which sets a default output colour space, and
    // starting the decompression, which fixes the output format.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    // The library advances output_scanline with each row it delivers, so the row pointer is worked
    // out afresh from it on every pass.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// JPEG is lossy, so decoded colours are compared with a margin of less than 24 a channel. The test
// page's red and blue differ by 210 in two channels and cannot be mistaken for each other. The
// subtractions are done in int and may go negative.
bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
}

TEST(BmpReaderTest, AcceptsAndRefusesAsTheFormatSays) {
    struct Case {
        const char* what;
        std::function<void(BmpShape&)> change;
        int code;
    };
    // Several cases depend on where the reader stops. Header size 68 fails the range check, while
    // 20 passes it and is refused as an unknown layout. 257 colours are refused before any palette
    // bytes are looked for. Of the 200 claimed entries, 800 bytes would be needed, but 10 entries
    // and three rows leave only 52.
    const Case cases[] = {
        {"24 bits, 40-byte header", [](BmpShape&) {}, kBmpOk},
        {"24 bits, OS/2 12-byte header", [](BmpShape& b) { b.headerSize = 12; }, kBmpOk},
        {"8 bits, OS/2 12-byte header", [](BmpShape& b) { b.headerSize = 12, b.bits = 8; }, kBmpOk},
        {"8 bits, 64-byte header", [](BmpShape& b) { b.headerSize = 64, b.bits = 8; }, kBmpOk},
        {"a gap before the pixels is skipped", [](BmpShape& b) { b.offsetDelta = 6; }, kBmpOk},
        {"pixel data offset inside the palette",
         [](BmpShape& b) { b.bits = 8, b.offsetDelta = -4; }, kBmpBadHeaderLength},
        {"pixel data offset inside the header", [](BmpShape& b) { b.offsetDelta = -1; },
         kBmpBadHeaderLength},
        {"compressed", [](BmpShape& b) { b.compression = 1; }, kBmpCompressed},
        {"16 bits", [](BmpShape& b) { b.bits = 16; }, kBmpBadDepth},
        {"32 bits, OS/2", [](BmpShape& b) { b.headerSize = 12, b.bits = 32; }, kBmpBadDepth},
        {"two planes", [](BmpShape& b) { b.planes = 2; }, kBmpBadPlanes},
        {"\"BX\"", [](BmpShape& b) { b.magic = "BX"; }, kBmpNotBm},
        {"not \"B\"", [](BmpShape& b) { b.magic = "PK"; }, kBmpUnrecognized},
        {"header size 20", [](BmpShape& b) { b.headerSize = 20; }, kBmpBadHeaderLength},
        {"header size 8", [](BmpShape& b) { b.headerSize = 8; }, kBmpBadHeaderLength},
        {"header size 68", [](BmpShape& b) { b.headerSize = 68; }, kBmpBadHeaderLength},
        {"257 colours", [](BmpShape& b) { b.bits = 8, b.colorsUsed = 257, b.paletteEntries = 0; },
         kBmpBadColormap},
        {"palette cut short", [](BmpShape& b) { b.bits = 8, b.colorsUsed = 200, b.paletteEntries = 10; },
         kBmpPrematureEnd},
        {"pixels cut by one byte", [](BmpShape& b) { b.cutPixelBytes = 1; }, kBmpPrematureEnd},
        {"width 0", [](BmpShape& b) { b.width = 0; }, kBmpBadSize},
        {"top-down rows (negative height)", [](BmpShape& b) { b.height = -3; }, kBmpBadSize},
        {"a size the file cannot hold",
         [](BmpShape& b) { b.claimedWidth = 2000000000, b.claimedHeight = 2000000000; },
         kBmpPrematureEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpShape shape;
        c.change(shape);
        const std::string bmp = MakeBmp(shape);
        BmpImage image;
        // The bitmap is read again inside the failure message so that it names the error actually
        // returned.
        EXPECT_EQ(ReadBmp(bmp, image), c.code) << BmpErrorText(ReadBmp(bmp, image));
    }
    BmpImage image;
    // Each input stops at a later length check: no bytes at all, a first byte without the rest of
    // the 14-byte file header, then a whole file header without the header size field that follows
    // it.
    EXPECT_EQ(ReadBmp("", image), kBmpEmptyFile);
    EXPECT_EQ(ReadBmp("B", image), kBmpPrematureEnd);
    EXPECT_EQ(ReadBmp(std::string("BM") + std::string(12, '\0'), image), kBmpPrematureEnd);
}

TEST(BmpReaderTest, RowsComeOutTopFirstWithTheirPaddingSkipped) {
    // 241 pixels of 24 bits: 723 bytes of pixels and one of padding a row.
    BmpShape shape;
    shape.width = 241;
    shape.height = 5;
    // Red carries the stored row and green the column, so a flipped, shifted or skewed image shows
    // up in the values.
    shape.pixel = [](int row, int x) {
        return Rgb{static_cast<uint8_t>(row), static_cast<uint8_t>(x & 0xFF), 9};
    };
    std::string bmp = MakeBmp(shape);
    ASSERT_EQ(bmp.size(), 14u + 40 + 724 * 5);
    BmpImage image;
    ASSERT_EQ(ReadBmp(bmp, image), kBmpOk);
    ASSERT_EQ(image.rgb.size(), 241u * 3 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x : {0, 1, 239, 240}) {
            // The first and last two columns are checked because a row step of 723 instead of 724
            // would shift the following rows. Output row 0 must be stored row 4, hence 4 - y.
            const uint8_t* p = image.rgb.data() + (y * 241 + x) * 3;
            EXPECT_EQ((Rgb{p[0], p[1], p[2]}), (Rgb{static_cast<uint8_t>(4 - y),
                                                   static_cast<uint8_t>(x & 0xFF), 9}));
        }
}

TEST(BmpReaderTest, EightBitPalettes) {
    struct Case {
        uint32_t headerSize;
        int32_t colorsUsed;
        int index;
        Rgb expected;
    };
    // Colours used 0 reads 256 entries; an index past the entries read is black.
    for (const Case& c : {Case{40, 0, 255, {255, 0, 7}}, Case{12, 0, 200, {200, 55, 7}},
                          Case{40, 2, 1, {1, 254, 7}}, Case{40, 2, 200, {0, 0, 0}}}) {
        BmpShape shape;
        shape.headerSize = c.headerSize;
        shape.bits = 8;
        shape.colorsUsed = c.colorsUsed;
        shape.width = 3;  // rows of 4 bytes
        // Every pixel has the same index, passed in r because MakeBmp writes only that byte for 8
        // bits. The default palette makes entry i the colour (i, 255 - i, 7), so index 200 reads
        // as 200, 55, 7.
        shape.pixel = [&](int, int) { return Rgb{static_cast<uint8_t>(c.index), 0, 0}; };
        BmpImage image;
        ASSERT_EQ(ReadBmp(MakeBmp(shape), image), kBmpOk);
        // Bytes 6 to 8 are the third pixel of the top row, the last one before the padding byte.
        EXPECT_EQ((Rgb{image.rgb[6], image.rgb[7], image.rgb[8]}), c.expected) << c.index;
    }
}

class ThumbnailJpegTest : public ::testing::Test {
  protected:
    // Returns whatever is at the JPEG path afterwards, whether or not the conversion succeeded. An
    // empty string means that no file could be read there, and the fixed name lets a test put an
    // older file in place first.
    std::string Convert(const std::string& bmp, int expected) {
        const std::string bmpPath = files.Write("page.BMP", bmp);
        const std::string jpegPath = files.File("page.JPG");
        EXPECT_EQ(ConvertBmpToJpeg(bmpPath, jpegPath), expected);
        std::error_code ec;
        return platform::ReadWholeFile(jpegPath, ec).value_or("");
    }
    kelva::testing::TempFolder files{"thumbnail"};
};

TEST_F(ThumbnailJpegTest, APageBitmapBecomesAJpegOfTheSameSizeTopRowFirst) {
    BmpShape shape;
    shape.width = 240;
    shape.height = 180;
    // 3780 pixels per metre divided by 100 in whole numbers gives the 37 dots per centimetre
    // expected below.
    shape.xPpm = shape.yPpm = 3780;
    // The last 16 stored rows are the top of the page: red; the rest blue.
    shape.pixel = [](int row, int) { return row >= 164 ? Rgb{230, 20, 20} : Rgb{20, 20, 230}; };
    std::string jpeg = Convert(MakeBmp(shape), kJpegWritten);
    ASSERT_FALSE(jpeg.empty());
    Decoded d = DecodeJpeg(jpeg);
    EXPECT_EQ(d.width, 240);
    EXPECT_EQ(d.height, 180);
    EXPECT_TRUE(Near(d.At(0, 0), {230, 20, 20}));
    EXPECT_TRUE(Near(d.At(239, 179), {20, 20, 230}));
    EXPECT_EQ(d.densityUnit, 2);  // dots per centimetre
    EXPECT_EQ(d.xDensity, 37);
    EXPECT_EQ(d.yDensity, 37);

    shape.xPpm = 0;  // one value missing: no physical density
    Decoded plain = DecodeJpeg(Convert(MakeBmp(shape), kJpegWritten));
    EXPECT_EQ(plain.densityUnit, 0);
    EXPECT_EQ(plain.xDensity, 1);
}

TEST_F(ThumbnailJpegTest, FailuresLeaveNoJpegBehindAndNeverEndTheProcess) {
    // A BMP that cannot be read: nothing is created.
    EXPECT_EQ(ConvertBmpToJpeg(files.File("missing.BMP"), files.File("a.JPG")), kJpegCannotOpen);
    EXPECT_FALSE(platform::PathExists(files.File("a.JPG")));
    // The JPEG's folder is missing.
    const std::string bmp = files.Write("ok.BMP", MakeBmp(BmpShape{}));
    EXPECT_EQ(ConvertBmpToJpeg(bmp, files.File("no/such/a.JPG")), kJpegCannotOpen);
    // A refused BMP.
    BmpShape compressed;
    compressed.compression = 2;
    // Must run before the old page.JPG is written below, because Convert would then read that file
    // back instead of finding none.
    EXPECT_EQ(Convert(MakeBmp(compressed), kJpegStopped), "");
    // The library's own fatal error (wider than a JPEG may be) comes back
    // as a result; an old JPEG of that name stays as it was.
    files.Write("page.JPG", "old");
    BmpShape wide;
    // A single row keeps the bitmap at 210000 bytes of pixels while its width exceeds the
    // library's limit of 65500.
    wide.width = 70000;
    wide.height = 1;
    EXPECT_EQ(Convert(MakeBmp(wide), kJpegStopped), "old");
    BmpImage image;
    // The reader accepts this width, which shows that the refusal comes from the compression. The
    // null warnings pointer also covers the call without a counter.
    ASSERT_EQ(ReadBmp(MakeBmp(wide), image), kBmpOk);
    std::string error;
    EXPECT_EQ(CompressJpeg(image, nullptr, &error), "");
    EXPECT_NE(error.find("65500"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelva::dialogs
