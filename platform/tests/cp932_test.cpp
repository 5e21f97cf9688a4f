/*
 * Checks text handling in CP932, where a character is one or two bytes and a trail byte may look
 * like an ASCII letter or a backslash. The first tests cover literals, stepping, cutting and case
 * folding on such characters. The later ones convert to and from UTF-8 in three ways: strict calls
 * that throw or return nothing, a lossy one that puts in '?', and one that asks a callback about
 * each piece it can't convert.
 */
#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf8.h"

using namespace kelva::platform;

TEST(Cp932Literals, NarrowLiteralsAreCodePage932) {
    // "表" is 0x95 0x5C, "ソ" 0x83 0x5C, "ー" 0x81 0x5B, "起動" 0x8B 0x4E 0x93 0xAE.
    const unsigned char expected[] = {0x95, 0x5C, 0x83, 0x5C, 0x81, 0x5B, 0x8B, 0x4E, 0x93, 0xAE};
    const char* literal = "表ソー起動";
    // An ASSERT, because the memcmp below reads that many bytes of the literal.
    ASSERT_EQ(std::strlen(literal), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(literal, expected, sizeof(expected)));
    // u8 literals stay UTF-8.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(u8"表")), "\xE8\xA1\xA8");
}

// The bytes on both sides of each range edge are tried: 0x81 to 0x9F and 0xE0 to 0xFC are lead
// bytes. 0xA1 and 0xDF, the ends of the half-width katakana, stand alone.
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
    // The real backslash starts at 5. The 0x5C bytes at 2 and 4 are trail bytes of 表 and ソ and
    // must not show up as starts.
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
    // A limit of 3 falls in the middle of ソ, so only the two bytes of 表 are kept; a limit beyond
    // the end returns the whole text.
    for (const auto& c : cases) EXPECT_EQ(TruncateBytes(text, c.limit), c.expected) << c.limit;
}

TEST(Cp932Text, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(CompareNoCase("Option.DAT", "option.dat"), 0);
    EXPECT_TRUE(EqualsNoCase("[表示]", "[表示]"));
    // "ア" (0x83 0x41) and "チ" (0x83 0x60)... and trail byte 0x61 'a' vs 0x41 'A'
    // belong to different characters and must not fold together.
    EXPECT_NE(CompareNoCase("\x83\x61", "\x83\x41"), 0);
    // 0x5C and 0x7C differ only in bit 0x20, as upper and lower case letters do, so a fold that
    // merely sets that bit would wrongly match them.
    EXPECT_NE(CompareNoCase("表", "\x95\x7C"), 0);
    // Order is decided after folding: as raw bytes 'a' (0x61) would come after 'A' (0x41), and the
    // result would be reversed. In the next case the shorter text sorts first.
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
    // The offset counts from zero: "ab" takes bytes 0 and 1, so the bad pair begins at 2.
    EXPECT_NE(error.find("byte 2"), std::string::npos) << error;
    EXPECT_FALSE(TryToUtf8("ab\x95", &error));  // cut after a lead byte
    EXPECT_THROW(ToUtf8("\xFD"), EncodingError);
    EXPECT_THROW(FromUtf8("\xC3"), EncodingError);  // broken UTF-8
    EXPECT_FALSE(TryFromUtf8("\xF0\x9F\x98\x80"));  // no CP932 form
}

TEST(Cp932Text, DecodesUtf8CharactersAndRefusesMalformedOnes) {
    struct Case {
        const char* bytes;
        size_t length;
        char32_t code;
    } cases[] = {
        {"a", 1, U'a'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE8\xA1\xA8", 3, U'\u8868'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"\x80", 0, 0},      // a continuation byte alone
        {"\xE8\xA1", 0, 0},  // cut by the end
        {"\xE8"
         "a\xA8",
         0, 0},                      // a missing continuation
        {"\xC0\xAF", 0, 0},          // overlong
        {"\xE0\x80\xAF", 0, 0},      // overlong
        {"\xED\xA0\x80", 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xFF", 0, 0},
    };
    // A length of 0 marks malformed input; the well-formed rows must also encode back to the same
    // bytes.
    for (const Case& c : cases) {
        const Utf8Char got = DecodeUtf8Char(c.bytes, 0);
        EXPECT_EQ(got.length, c.length) << c.bytes;
        if (c.length) {
            EXPECT_EQ(got.code, c.code) << c.bytes;
            EXPECT_EQ(EncodeUtf8(c.code), c.bytes);
        }
    }
    // These codes lie where the encoded length changes: 0x7F takes one byte and 0x80 two, 0x7FF
    // two and 0x800 three, 0xFFFF three and 0x10000 four.
    for (char32_t code : {0x7FU, 0x80U, 0x7FFU, 0x800U, 0xFFFFU, 0x10000U})
        EXPECT_EQ(DecodeUtf8Char(EncodeUtf8(code), 0).code, code);
}

TEST(Cp932Text, LossyConversionReplacesOnlyWhatHasNoForm) {
    struct Case {
        const char* utf8;
        std::string cp932;
    } cases[] = {
        {"\xE5\xA4\xA9\xE6\xB0\x97\xF0\x9F\x98\x80", "天気?"},
        {"a\xFF"
         "b",
         "a?b"},
        {"\xE5\xA4\xA9\xE5\xA4", "天??"},  // a character cut by the end
        {"\xC0\xAF"
         "a",
         "??a"},
        {"\xED\xA0\x80\xE6\xB0\x97", "???気"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "??"},
        {"", ""},
    };
    // A well-formed character without a CP932 form becomes a single '?', however many bytes it
    // has, while malformed input gives one '?' per byte: the encoded surrogate ED A0 80 turns into
    // three.
    for (const Case& c : cases) EXPECT_EQ(FromUtf8Lossy(c.utf8), c.cp932) << c.utf8;
}

TEST(Cp932Text, FallbackSeesEachPieceAndMayGiveUp) {
    const std::string text =
        "a\n\xE6\xB0\x97\xF0\x9F\x98\x80\xFF"
        "b";
    std::vector<std::pair<size_t, char32_t>> seen;
    auto out = FromUtf8WithFallback(text, [&](const Unconvertible& u) {
        seen.emplace_back(u.offset, u.code);
        return std::optional<std::string>("<" + std::to_string(u.bytes.size()) + ">");
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "a\n気<4><1>b");
    // 気 fills bytes 2 to 4, so the four-byte emoji starts at 5 and the stray 0xFF at 9. The stray
    // byte has no code point and is reported as kNotUtf8.
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, char32_t>>{{5, 0x1F600}, {9, kNotUtf8}}));

    seen.clear();
    EXPECT_FALSE(FromUtf8WithFallback(text, [&](const Unconvertible& u) {
        seen.emplace_back(u.offset, u.code);
        return std::optional<std::string>();
    }));
    // An empty optional ends the conversion at once: the emoji is reported, and the 0xFF after it
    // is not reached.
    EXPECT_EQ(seen.size(), 1u);
}
