/*
 * Checks the reader on its own: single characters with their byte counts, then where chunks are
 * cut and what is appended to them. The chunk tests move on by consumed, as a caller has to, so a
 * wrong count shows in the chunk after it. The texts are Shift-JIS bytes.
 */
#include "phonetic/phonetic_reader.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelva::phonetic;
using namespace kelva::phonetic::phonetic_code;

TEST(PhoneticReader, ReadsCharactersAsFullWidthCodes) {
    struct Case {
        std::string text;
        uint16_t code;
        // 0 together with code 0 stands for an unreadable start: a lone voiced mark, a control
        // byte or a lead byte without its trail. ﾊｱ takes one byte, as only a mark joins the kana
        // before it.
        size_t consumed;
    } cases[] = {
        {"、", 0xA1A2, 2}, {"ア", 0xA5A2, 2}, {"Ａ", 0xA3C1, 2}, {"０", 0xA3B0, 2},
        {"｜", 0xA1C3, 2}, {"A", 0xA3C1, 1},  {"0", 0xA3B0, 1},  {" ", 0xA1A1, 1},
        {"'", 0xA1C7, 1},  {"\"", 0xA1C9, 1}, {"-", 0xA1DD, 1},  {"ｱ", 0xA5A2, 1},
        {"｡", 0xA1A3, 1},  {"ｶﾞ", 0xA5AC, 2}, {"ﾊﾟ", 0xA5D1, 2}, {"ｳﾞ", 0xA5F4, 2},
        {"ｱﾞ", 0xA5A2, 1}, {"ﾊｱ", 0xA5CF, 1}, {"ﾞ", 0, 0},       {"\x01", 0, 0},
        {"\x83", 0, 0},    {"表", 0xC9BD, 2},
    };
    for (const Case& c : cases) {
        PhoneticChar r = ReadPhoneticChar(c.text);
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
    }
}

TEST(PhoneticReader, CutsChunksAtSentenceMarksAnd128Codes) {
    std::string kana;
    // 400 bytes in all: the first chunk takes 128 codes and gets a comma, the second takes the
    // other 72 and gets one too.
    for (int i = 0; i < 200; ++i) kana += "カ";
    Chunk c;
    ASSERT_TRUE(ReadChunk(kana, c));
    EXPECT_EQ(c.codes.size(), 129u);
    EXPECT_EQ(c.codes.back(), kWideComma);
    EXPECT_EQ(c.consumed, 256u);
    ASSERT_TRUE(ReadChunk(std::string_view(kana).substr(c.consumed), c));
    EXPECT_EQ(c.codes.size(), 73u);
    EXPECT_EQ(c.codes.back(), kWideComma);
    // c still holds the chunk before; ReadChunk empties it first, so an empty text gives false.
    EXPECT_FALSE(ReadChunk("", c));

    // Both division marks go with the full stop, so the first chunk takes 12 bytes and the next
    // begins at イ.
    std::string marked = "ア。＄Ｗ＄Ｓイ";
    ASSERT_TRUE(ReadChunk(marked, c));
    EXPECT_EQ(c.codes,
              (std::vector<uint16_t>{0xA5A2, kFullStop, kDollar, kLetterW, kDollar, kLetterS}));
    ASSERT_TRUE(ReadChunk(std::string_view(marked).substr(c.consumed), c));
    EXPECT_EQ(c.codes, (std::vector<uint16_t>{0xA5A4, kWideComma}));
}

TEST(PhoneticReader, DivisionMarksNeverOverflowAChunk) {
    std::string text = "ア。";
    // Two codes and 65 pairs fill the first chunk's 132 places. The other 35 pairs make a second
    // chunk of 70 codes and a comma.
    for (int i = 0; i < 100; ++i) text += "＄Ｗ";
    Chunk c;
    size_t pos = 0, chunks = 0;
    while (ReadChunk(std::string_view(text).substr(pos), c)) {
        EXPECT_LE(c.codes.size(), kChunkCodeRoom);
        // Fatal, because a chunk that takes no bytes would keep this loop running for ever.
        ASSERT_GT(c.consumed, 0u);
        pos += c.consumed;
        ++chunks;
    }
    EXPECT_EQ(pos, text.size());
    EXPECT_GT(chunks, 1u);

    // A sentence mark as the 128th code leaves room for two pairs; a third
    // opens the next chunk, where it is not a division mark of a sentence.
    std::string full;
    for (int i = 0; i < 127; ++i) full += "カ";
    full += "。＄Ｗ＄Ｓ＄Ｗ";
    ASSERT_TRUE(ReadChunk(full, c));
    ASSERT_EQ(c.codes.size(), kChunkCodeRoom);
    EXPECT_EQ(std::vector<uint16_t>(c.codes.begin() + 127, c.codes.end()),
              (std::vector<uint16_t>{kFullStop, kDollar, kLetterW, kDollar, kLetterS}));
    ASSERT_TRUE(ReadChunk(std::string_view(full).substr(c.consumed), c));
    EXPECT_EQ(c.codes, (std::vector<uint16_t>{kDollar, kLetterW, kWideComma}));
}
