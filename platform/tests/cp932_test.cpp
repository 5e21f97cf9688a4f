#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelva::platform;

TEST(Cp932Literals, NarrowLiteralsAreCodePage932) {
    // "表" is 0x95 0x5C, "ソ" 0x83 0x5C, "ー" 0x81 0x5B, "起動" 0x8B 0x4E 0x93 0xAE.
    const unsigned char expected[] = {0x95, 0x5C, 0x83, 0x5C, 0x81, 0x5B, 0x8B, 0x4E, 0x93, 0xAE};
    const char* literal = "表ソー起動";
    ASSERT_EQ(std::strlen(literal), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(literal, expected, sizeof(expected)));
    // u8 literals stay UTF-8.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(u8"表")), "\xE8\xA1\xA8");
}

TEST(Cp932Text, LeadBytesFollowCodePage932) {
    struct Case {
        unsigned char byte;
        bool lead;
    } cases[] = {{0x80, false}, {0x81, true},  {0x9F, true},  {0xA0, false},
                 {0xA1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true},
                 {0xFD, false}, {0xFF, false}, {0x5C, false}, {0x41, false}};
    for (const auto& c : cases) EXPECT_EQ(IsLeadByte(c.byte), c.lead) << int(c.byte);
}

TEST(Cp932Text, StepsByCharactersOverTrailBytes) {
    std::string text = "a表ソ\\ｱー";  // half-width katakana ｱ is one byte
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) starts.push_back(pos);
    EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 3, 5, 6, 7}));
    EXPECT_EQ(CharCount(text), 6u);
    // A lead byte alone at the end is one character.
    EXPECT_EQ(CharCount(std::string("a") + '\x95'), 2u);
}

TEST(Cp932Text, TruncationNeverSplitsACharacter) {
    std::string text = "表ソーab";
    struct Case {
        size_t limit;
        std::string expected;
    } cases[] = {{0, ""},     {1, ""},       {2, "表"},      {3, "表"},
                 {5, "表ソ"}, {6, "表ソー"}, {7, "表ソーa"}, {100, "表ソーab"}};
    for (const auto& c : cases) EXPECT_EQ(TruncateBytes(text, c.limit), c.expected) << c.limit;
}

TEST(Cp932Text, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(CompareNoCase("Option.DAT", "option.dat"), 0);
    EXPECT_TRUE(EqualsNoCase("[表示]", "[表示]"));
    // "ア" (0x83 0x41) and "チ" (0x83 0x60)... and trail byte 0x61 'a' vs 0x41 'A'
    // belong to different characters and must not fold together.
    EXPECT_NE(CompareNoCase("\x83\x61", "\x83\x41"), 0);
    EXPECT_NE(CompareNoCase("表", "\x95\x7C"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
    EXPECT_EQ(ToUpperAscii("ソa表b\x83\x61"), "ソA表B\x83\x61");
}

TEST(Cp932Text, ConvertsToAndFromUtf8) {
    std::string cp932 = "表ソー、Ａ①～";
    std::string utf8 = ToUtf8(cp932);
    EXPECT_EQ(utf8, reinterpret_cast<const char*>(u8"表ソー、Ａ①～"));
    EXPECT_EQ(FromUtf8(utf8), cp932);
    EXPECT_EQ(ToUtf8(""), "");
}

TEST(Cp932Text, RejectsBytesThatAreNotCp932) {
    std::string error;
    EXPECT_FALSE(TryToUtf8("ab\x85\x40", &error));  // unassigned row
    EXPECT_NE(error.find("byte 2"), std::string::npos) << error;
    EXPECT_FALSE(TryToUtf8("ab\x95", &error));  // cut after a lead byte
    EXPECT_THROW(ToUtf8("\xFD"), EncodingError);
    EXPECT_THROW(FromUtf8("\xC3"), EncodingError);  // broken UTF-8
    EXPECT_FALSE(TryFromUtf8("\xF0\x9F\x98\x80"));  // no CP932 form
}
