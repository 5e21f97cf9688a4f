/*
 * Checks the little- and big-endian load, store and append helpers against values worked out by
 * hand. One table of ten bytes is read at several offsets, stores are read back through loads of
 * the same and the opposite order, and appends are compared byte for byte.
 */
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelva::platform;

namespace {

// Bytes whose high bits are set catch a load that sign-extends a char.
constexpr uint8_t kBytes[] = {0x00, 0x81, 0xF2, 0x03, 0xC4, 0x05, 0x96, 0xE7, 0x08, 0xFF};

// Evaluated by the compiler, which also proves that the loads work in constant expressions. The
// bytes from offset 1 are 81 F2 03 C4: the low byte comes first in LoadLe16, the high byte in
// LoadBe32.
static_assert(LoadLe16(kBytes + 1) == 0xF281);
static_assert(LoadBe32(kBytes + 1) == 0x81F203C4u);

TEST(ByteOrder, LoadsAtEveryAlignment) {
    struct Case {
        size_t at;
        uint64_t le64, be64;
        uint32_t le32, be32;
        uint16_t le16, be16;
    } cases[] = {
        {0, 0xE79605C403F28100u, 0x0081F203C40596E7u, 0x03F28100u, 0x0081F203u, 0x8100, 0x0081},
        {1, 0x08E79605C403F281u, 0x81F203C40596E708u, 0xC403F281u, 0x81F203C4u, 0xF281, 0x81F2},
        {2, 0xFF08E79605C403F2u, 0xF203C40596E708FFu, 0x05C403F2u, 0xF203C405u, 0x03F2, 0xF203},
    };
    // Offset 2 is the last that leaves eight bytes for the 64-bit loads: it reads bytes 2 to 9 of
    // the ten.
    for (const auto& c : cases) {
        const uint8_t* p = kBytes + c.at;
        const char* s = reinterpret_cast<const char*>(p);
        EXPECT_EQ(LoadLe64(p), c.le64) << c.at;
        EXPECT_EQ(LoadBe64(p), c.be64) << c.at;
        EXPECT_EQ(LoadLe32(p), c.le32) << c.at;
        EXPECT_EQ(LoadBe32(p), c.be32) << c.at;
        EXPECT_EQ(LoadLe16(p), c.le16) << c.at;
        EXPECT_EQ(LoadBe16(p), c.be16) << c.at;
        // char buffers (signed on this platform) give the same values.
        EXPECT_EQ(LoadLe32(s), c.le32) << c.at;
        EXPECT_EQ(LoadBe16(s), c.be16) << c.at;
        EXPECT_EQ(LoadLeI64(p), static_cast<int64_t>(c.le64)) << c.at;
        EXPECT_EQ(LoadBeI32(p), static_cast<int32_t>(c.be32)) << c.at;
        EXPECT_EQ(LoadLeI16(p), static_cast<int16_t>(c.le16)) << c.at;
    }
    const uint8_t minusTwo[] = {0xFE, 0xFF};
    // FE FF is 0xFFFE in little-endian order, which is -2, and 0xFEFF in big-endian order, which
    // is 65279 - 65536 = -257.
    EXPECT_EQ(LoadLeI16(minusTwo), -2);
    EXPECT_EQ(LoadBeI16(minusTwo), -257);
}

TEST(ByteOrder, StoresAreTheInverseOfLoads) {
    // Eleven bytes are just enough for the eight-byte stores at the largest offset, 3.
    uint8_t buffer[11] = {};
    for (size_t at : {0u, 1u, 3u}) {
        StoreLe64(buffer + at, 0x0102030405060708u);
        EXPECT_EQ(buffer[at], 0x08);
        EXPECT_EQ(buffer[at + 7], 0x01);
        EXPECT_EQ(LoadLe64(buffer + at), 0x0102030405060708u);
        StoreBe64(buffer + at, 0xF1F2F3F4F5F6F7F8u);
        EXPECT_EQ(buffer[at], 0xF1);
        EXPECT_EQ(LoadBe64(buffer + at), 0xF1F2F3F4F5F6F7F8u);
        StoreLe32(buffer + at, 0x8899AABBu);
        EXPECT_EQ(LoadLe32(buffer + at), 0x8899AABBu);
        // The little-endian store laid down BB AA 99 88, so reading it in the other order gives
        // the value with its bytes reversed.
        EXPECT_EQ(LoadBe32(buffer + at), 0xBBAA9988u);
        StoreBe16(buffer + at, 0xABCD);
        EXPECT_EQ(buffer[at], 0xAB);
        EXPECT_EQ(LoadLe16(buffer + at), 0xCDAB);
        StoreLe16(buffer + at, static_cast<uint16_t>(-3));
        EXPECT_EQ(LoadLeI16(buffer + at), -3);
    }
    char text[4];
    StoreBe32(text, 0x80FF7F01u);
    // The explicit length of 4 compares the raw bytes, including those that are negative as signed
    // char.
    EXPECT_EQ(std::string(text, 4), std::string("\x80\xFF\x7F\x01", 4));
}

TEST(ByteOrder, AppendsToGrowingBuffers) {
    // The leading 0x55 shows that appending keeps what the buffer already holds.
    std::vector<uint8_t> bytes{0x55};
    AppendLe16(bytes, 0x1234);
    AppendBe16(bytes, 0x1234);
    AppendLe32(bytes, 0xA1B2C3D4u);
    AppendBe32(bytes, 0xA1B2C3D4u);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x55, 0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1,
                                           0xA1, 0xB2, 0xC3, 0xD4}));
    std::string text = "RIFF";
    AppendLe32(text, 36);
    // 36 is 0x24; the length of 8 is needed because the literal holds NUL bytes, at which a plain
    // string would stop.
    EXPECT_EQ(text, std::string("RIFF\x24\0\0\0", 8));
}

}  // namespace
