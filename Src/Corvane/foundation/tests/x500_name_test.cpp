/*
 * Checks the text FormatX500Name makes from a certificate's subject name. Each table case builds a
 * certificate with the given entries and compares the formatted subject.
 */
#include "foundation/x500_name.h"

#include <gtest/gtest.h>

#include "test_pki.h"

namespace kelva::foundation {

namespace {

std::optional<std::string> Format(const testpki::Name& entries) {
    testpki::Key key = testpki::NewKey();
    testpki::Cert cert = testpki::MakeCert(entries, key.get(), nullptr, key.get());
    // The subject name is owned by the certificate, so cert has to live until the formatting is
    // done.
    return FormatX500Name(X509_get_subject_name(cert.get()));
}

// Entries are given in UTF-8 while plain literals here are CP932, so Japanese input needs a u8
// literal turned into a char string.
std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

TEST(FormatX500Name, ShortKeysInEncodedOrderWithQuotingByTable) {
    // Attributes keep the order they were given in. A comma, a quote or a leading space causes
    // quoting, and inner quotes are doubled. An attribute without a key name falls back to its
    // dotted OID.
    struct Case {
        testpki::Name entries;
        std::string expected;
    } cases[] = {
        {{{"C", "JP"},
          {"ST", "Tokyo"},
          {"O", "Org"},
          {"OU", "Unit"},
          {"CN", "Admin"},
          {"emailAddress", "a@example.com"}},
         "C=JP, S=Tokyo, O=Org, OU=Unit, CN=Admin, E=a@example.com"},
        {{{"CN", "Admin"}, {"C", "JP"}}, "CN=Admin, C=JP"},
        // Japanese values come out as code page 932.
        {{{"O", U8(u8"表示会社")}}, "O=表示会社"},
        // Values that could pass for more attributes are quoted.
        {{{"CN", "Admin, OU=Other"}}, "CN=\"Admin, OU=Other\""},
        {{{"CN", "say \"hi\""}}, "CN=\"say \"\"hi\"\"\""},
        {{{"CN", " padded"}}, "CN=\" padded\""},
        {{{"L", "Osaka"}, {"serialNumber", "42"}}, "L=Osaka, SERIALNUMBER=42"},
        {{{"pseudonym", "x"}}, "OID.2.5.4.65=x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.entries), c.expected) << c.expected;
}

TEST(FormatX500Name, EmptyAndMissingNames) {
    EXPECT_EQ(Format({}), "");
    // No name at all differs from an empty name, which formats to an empty string.
    EXPECT_EQ(FormatX500Name(nullptr), std::nullopt);
}

}  // namespace

}  // namespace kelva::foundation
