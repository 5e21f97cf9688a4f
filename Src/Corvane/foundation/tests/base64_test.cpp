#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_pki.h"

namespace kelva::foundation {

namespace {

struct Decoded {
    bool ok;
    std::string bytes;
};

Decoded Decode(const std::string& text) {
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&buffer);  // sentinel
    size_t size = 12345;
    bool ok = Base64Decode(text.data(), text.size(), &buffer, &size);
    if (!ok) {
        // A refusal hands nothing out.
        EXPECT_EQ(buffer, reinterpret_cast<unsigned char*>(&buffer));
        EXPECT_EQ(size, 12345u);
        return {false, {}};
    }
    EXPECT_LE(size, text.size());
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return {true, bytes};
}

TEST(Base64Decode, DecodesAndRefusesByTable) {
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"QUJD", true, "ABC"},
        {"QUI=", true, "AB"},
        {"QQ==", true, "A"},
        {"", true, ""},
        {"QUJD\r\nQUJD\r\n", true, "ABCABC"},
        {"QU\nJ\rD", true, "ABC"},  // breaks anywhere are skipped
        {"QQ==QUJD", true, "A"},    // the first "=" ends the data
        {"QQ==****", true, "A"},    // and what follows is not looked at
        {"====", true, ""},
        {"QUJDQ===", true, "ABC@"},            // a lone value in the last group gives one byte
        {"QR==", true, std::string("A\x10")},  // non-canonical tail bits kept
        {"QUJ", false, ""},                    // not a multiple of four
        {"QUJDQQ=", false, ""},
        {"QU*D", false, ""},  // a character outside the alphabet
        {"QUJD@@@@", false, ""},
        {"QUJ D", false, ""},  // a blank is not skipped
        {"QUJD\t", false, ""},
    };
    for (const auto& c : cases) {
        Decoded d = Decode(c.text);
        EXPECT_EQ(d.ok, c.ok) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

TEST(Base64Decode, SeventySixColumnLinesDecodeAsOneLine) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<unsigned char>(i * 7));
    const std::string expected(bytes.begin(), bytes.end());

    EXPECT_EQ(Decode(testpki::Base64(bytes)).bytes, expected);
    Decoded d = Decode(testpki::Base64Lines(bytes));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, expected);
}

TEST(Base64Decode, NullArgumentsAreRefused) {
    unsigned char* buffer = nullptr;
    size_t size = 0;
    EXPECT_FALSE(Base64Decode(nullptr, 4, &buffer, &size));
    EXPECT_FALSE(Base64Decode("QUJD", 4, nullptr, &size));
    EXPECT_FALSE(Base64Decode("QUJD", 4, &buffer, nullptr));
}

}  // namespace

}  // namespace kelva::foundation
