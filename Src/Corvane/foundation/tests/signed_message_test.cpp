/*
 * Signs small contents with certificates made at run time and checks what CSignedMessage accepts,
 * which error id it reports on a refusal and what content it exposes afterwards. The signers come
 * from one set built on first use and shared by the tests, while each test builds its own
 * CSignedMessage from a trust certificate and an administrator identity. Error ids are gathered
 * through a reporter callback, which has to be installed before the verify call; without one they
 * go to the error log. The administrator identity is also process-wide state, so the test that
 * changes it puts the old value back.
 */
#include "foundation/signed_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/name_value_map.h"
#include "foundation/trust_anchor.h"
#include "settings_fixture.h"
#include "test_pki.h"
#include "testing/test_support.h"

namespace kelva::foundation {

namespace {

using Bytes = std::vector<unsigned char>;

// The values stand in the order country, state, organisation, unit, common name, e-mail. They must
// agree with SubjectOf("Dictionary", "Administrator") below, or the administrator checks would
// refuse the signer that is meant to pass.
const AdministratorIdentity kAdministrator{"JP",         "Tokyo",         "Kelva Test",
                                           "Dictionary", "Administrator", "admin@example.com"};

// The order of the entries matters: MakeCert appends them one by one, and the subject text
// compared in these tests lists them in the same order. Unit and common name are the two parts in
// which the test signers differ.
testpki::Name SubjectOf(const std::string& unit, const std::string& commonName) {
    return {{"C", "JP"},  {"ST", "Tokyo"},    {"O", "Kelva Test"},
            {"OU", unit}, {"CN", commonName}, {"emailAddress", "admin@example.com"}};
}

// The text form writes S and E where the certificate's short names are ST and emailAddress; the
// entries and their order are otherwise those of SubjectOf.
const char kAdministratorSubject[] =
    "C=JP, S=Tokyo, O=Kelva Test, OU=Dictionary, CN=Administrator, E=admin@example.com";

// The signers every test shares; made once, they are slow only in number.
struct Pki {
    // Members are initialised in the order of declaration, so both authorities must stay above the
    // signers, whose certificates are signed with the authorities' keys.
    testpki::Party authority = testpki::MakeAuthority("Kelva Test Root");
    testpki::Party otherAuthority = testpki::MakeAuthority("Kelva Test Root");  // same name
    testpki::Party administrator =
        testpki::MakeSigner(authority, SubjectOf("Dictionary", "Administrator"));
    testpki::Party user = testpki::MakeSigner(authority, SubjectOf("Dictionary", "Editor"));
    // Its subject and its issuer name equal those of the real administrator, because both
    // authorities have the same name. Only the issuing key is another one, so a check by names
    // alone would accept this signer.
    testpki::Party foreign =
        testpki::MakeSigner(otherAuthority, SubjectOf("Dictionary", "Administrator"));
    // Validity is given in seconds from now: this certificate ran from seven days ago until
    // yesterday, and the next one starts tomorrow. Both carry the administrator's subject, so a
    // refusal comes from the dates and not from the name.
    testpki::Party expired = testpki::MakeSigner(
        authority, SubjectOf("Dictionary", "Administrator"), -7 * 86400, -86400);
    testpki::Party notYetValid =
        testpki::MakeSigner(authority, SubjectOf("Dictionary", "Administrator"), 86400, 7 * 86400);
    testpki::Party commaName = testpki::MakeSigner(authority, SubjectOf("Dictionary", "Admin, Jr"));
};

// The static is built on the first call and then lives until the process ends, so the key
// generation is paid for once. It is handed out as const because later tests rely on the same
// signers.
const Pki& Shared() {
    static Pki pki;
    return pki;
}

// Collects the ids in the order they are reported, so a test can check both which errors came and
// that there were no more. The callback keeps a pointer to this object, so the object must stay in
// place and alive while the message can still report.
struct Reported {
    std::vector<std::string> ids;
    CSignedMessage::ErrorReporter Sink() {
        return [this](const char* id, const char* text) {
            ids.push_back(id);
            EXPECT_NE(std::string(text), "");
        };
    }
};

// Gives a null pointer for an empty vector, so the empty cases reach the verifier as null with
// size 0 instead of whatever data() returns for an empty vector.
const BYTE* Data(const Bytes& b) {
    return b.empty() ? nullptr : b.data();
}
DWORD Size(const Bytes& b) {
    return static_cast<DWORD>(b.size());
}

std::string Content(const CSignedMessage& m) {
    if (m.GetMessage() == nullptr) return "<none>";
    return std::string(reinterpret_cast<const char*>(m.GetMessage()), m.GetMessageSize());
}

// The escape \0 ends before the x, which is no octal digit, so the MD5 line holds the bytes 0, f,
// NUL, x. The content therefore has a NUL in the middle.
const char kVersionRaw[] = "Version=1\r\nLevel=41\r\nMD5=0f\0x\r\n";
// The explicit length keeps the bytes after the inner NUL; building the string from the pointer
// alone would stop at "MD5=0f". The 1 taken off is the literal's own terminator.
const std::string kVersionFile(kVersionRaw, sizeof kVersionRaw - 1);

// Takes each message along the road of a manifest: Base64 text is decoded, the bytes are verified
// by one of the three checks, and accepted content is parsed into names and values. A refusal must
// report exactly one id.
TEST(CSignedMessage, ManifestRoadByTable) {
    const Pki& pki = Shared();
    Bytes good = testpki::Sign(pki.administrator, kVersionFile);
    Bytes tampered = good;
    // The content is attached unencrypted and as one run of bytes, so it can be found in the
    // encoded message and altered there without disturbing the structure around it.
    auto at =
        std::search(tampered.begin(), tampered.end(), kVersionFile.begin(), kVersionFile.end());
    ASSERT_NE(at, tampered.end());
    // "Version=1" and CR LF fill offsets 0 to 10, "Level=" fills 11 to 16, so the 4 is at 17 and
    // the 1 at 18. The length is unchanged, so the message still decodes and only the signature
    // check can notice.
    at[18] = '2';  // Level=41 becomes Level=42
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes plain(kVersionFile.begin(), kVersionFile.end());

    // Chooses the method called in the loop: the first two also ask whether the signer is the
    // administrator, the third takes a signer with either role.
    enum Check { kAdministratorCheck, kUserCheck, kAnySigner };
    struct Case {
        const char* what;
        std::string text;  // Base64, as a manifest carries it
        Check check;
        bool decodes;
        const char* reported;  // nullptr: accepted
    } cases[] = {
        {"good administrator message", testpki::Base64Lines(good), kAdministratorCheck, true,
         nullptr},
        {"good user message", testpki::Base64Lines(testpki::Sign(pki.user, kVersionFile)),
         kUserCheck, true, nullptr},
        {"user signs administrator data",
         testpki::Base64Lines(testpki::Sign(pki.user, kVersionFile)), kAdministratorCheck, true,
         "SIGN_00000008"},
        {"administrator signs user data", testpki::Base64Lines(good), kUserCheck, true,
         "SIGN_00000009"},
        {"signer issued by another authority",
         testpki::Base64Lines(testpki::Sign(pki.foreign, kVersionFile)), kAnySigner, true,
         "SIGN_00000007"},
        {"expired signer", testpki::Base64Lines(testpki::Sign(pki.expired, kVersionFile)),
         kAdministratorCheck, true, "SIGN_00000010"},
        {"signer not yet valid", testpki::Base64Lines(testpki::Sign(pki.notYetValid, kVersionFile)),
         kAnySigner, true, "SIGN_00000010"},
        {"tampered content", testpki::Base64Lines(tampered), kAnySigner, true, "SIGN_00000004"},
        {"signer certificate left out",
         testpki::Base64Lines(testpki::Sign(pki.administrator, kVersionFile, PKCS7_NOCERTS)),
         kAnySigner, true, "SIGN_00000004"},
        {"content left out",
         testpki::Base64Lines(testpki::Sign(pki.administrator, kVersionFile, PKCS7_DETACHED)),
         kAnySigner, true, "SIGN_00000003"},
        {"truncated", testpki::Base64Lines(truncated), kAnySigner, true, "SIGN_00000003"},
        {"empty", "", kAnySigner, true, "SIGN_00000003"},
        {"unsigned text", testpki::Base64Lines(plain), kAnySigner, true, "SIGN_00000003"},
        {"not Base64", "MIAG*CSqGSIb3DQEHAqCAMIACAQEx", kAnySigner, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char* buffer = nullptr;
        size_t size = 0;
        // An assertion failure here leaves the whole test, not just this case. The empty text
        // counts as decodable and gives size 0, while the '*' in the last case makes decoding
        // fail, and that case ends with the next statement.
        ASSERT_EQ(Base64Decode(c.text.data(), c.text.size(), &buffer, &size), c.decodes);
        if (!c.decodes) continue;
        Bytes der(buffer, buffer + size);
        // The decoded buffer belongs to the caller and is released with free; der already holds
        // its own copy.
        std::free(buffer);

        // A new object for each case, since an accepted message stays readable in its object and
        // would otherwise show through after the next case's refusal.
        CSignedMessage message(testpki::Pem(pki.authority.cert.get()), kAdministrator);
        Reported reported;
        message.SetErrorReporter(reported.Sink());
        bool ok = c.check == kAdministratorCheck
                      ? message.VerifyAdministratorMessage(Data(der), Size(der))
                  : c.check == kUserCheck ? message.VerifyUserMessage(Data(der), Size(der))
                                          : message.VerifyMessage(Data(der), Size(der));
        EXPECT_EQ(ok, c.reported == nullptr);
        if (c.reported != nullptr) {
            // Comparing the whole list, and not just looking for the id, also fails when a refusal
            // reports a second error.
            EXPECT_EQ(reported.ids, std::vector<std::string>{c.reported});
            // Nothing readable is left behind after a refusal.
            EXPECT_EQ(message.GetMessage(), nullptr);
            EXPECT_EQ(message.GetMessageSize(), 0u);
            EXPECT_EQ(message.GetSignerSubject(), nullptr);
            continue;
        }
        EXPECT_TRUE(reported.ids.empty());
        EXPECT_EQ(Content(message), kVersionFile);  // binary content, NUL included
        CNameValueMap map;
        map.Parse(reinterpret_cast<const char*>(message.GetMessage()), message.GetMessageSize());
        // The pointer is asserted first because the next line dereferences it.
        ASSERT_NE(map.GetValue("Level"), nullptr);
        EXPECT_EQ(*map.GetValue("Level"), "41");
        // The parsed value ends at the NUL, so the x behind it is not part of it, although the
        // verified content above still contains it.
        EXPECT_EQ(*map.GetValue("MD5"), "0f");
    }
}

// Flips bytes at random and sometimes cuts the end off. Acceptance is not a failure in itself:
// what must hold is that an accepted message still gives the original content.
TEST(CSignedMessage, DamagedMessagesNeverYieldOtherContent) {
    const Pki& pki = Shared();
    const Bytes good = testpki::Sign(pki.administrator, kVersionFile);
    // The seed is added to failure messages so the random choices can be repeated. Keys and
    // signature are new in each process, so the bytes that get hit can still differ between runs
    // with one seed.
    const unsigned seed = kelva::testing::TestSeed();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    CSignedMessage message(testpki::Pem(pki.authority.cert.get()), kAdministrator);
    Reported reported;
    message.SetErrorReporter(reported.Sink());
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = good;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i) {
            // The value is between 1 and 255, never 0, so each step really alters the byte it
            // hits. Two steps can still meet at one position and cancel out, which is one more
            // reason to allow acceptance.
            damaged[random() % damaged.size()] ^= static_cast<unsigned char>(1 + random() % 255);
        }
        // About one round in four is also shortened, to a length from 0 up to one less than the
        // full size; at length 0 Data passes a null pointer.
        if (random() % 4 == 0) damaged.resize(random() % damaged.size());
        if (message.VerifyAdministratorMessage(Data(damaged), Size(damaged))) {
            // Only bytes outside the signed parts may change without refusal.
            EXPECT_EQ(Content(message), kVersionFile) << "round " << round;
        }
    }
}

// Ties both sides of the administrator comparison to one literal: the subject read from the
// certificate and the one built from the configured identity. Note that MakeExpectedSubject takes
// the common name first and the unit second.
TEST(CSignedMessage, SignerSubjectIsTheConfiguredForm) {
    const Pki& pki = Shared();
    CSignedMessage message(testpki::Pem(pki.authority.cert.get()), kAdministrator);
    Bytes der = testpki::Sign(pki.administrator, "x");
    ASSERT_TRUE(message.VerifyAdministratorMessage(der.data(), Size(der)));
    EXPECT_STREQ(message.GetSignerSubject(), kAdministratorSubject);
    EXPECT_EQ(message.MakeExpectedSubject("Administrator", "Dictionary"), kAdministratorSubject);
}

// The subject text separates its parts with commas, so a comma inside a value would make it
// ambiguous. MakeExpectedSubject answers with an empty string then, for the name as well as for
// the unit, and the administrator check refuses even a certificate with exactly that name.
TEST(CSignedMessage, CommaInAnAdministratorNameNeverMatches) {
    const Pki& pki = Shared();
    AdministratorIdentity identity = kAdministrator;
    identity.commonName = "Admin, Jr";
    CSignedMessage message(testpki::Pem(pki.authority.cert.get()), identity);
    Reported reported;
    message.SetErrorReporter(reported.Sink());
    EXPECT_EQ(message.MakeExpectedSubject("Admin, Jr", "Dictionary"), "");
    EXPECT_EQ(message.MakeExpectedSubject("Admin", "Dict,ionary"), "");

    Bytes der = testpki::Sign(pki.commaName, "x");
    EXPECT_FALSE(message.VerifyAdministratorMessage(der.data(), Size(der)));
    // Not being the administrator, the same signer passes the user check. The single id expected
    // below is the one from the refused check before.
    EXPECT_TRUE(message.VerifyUserMessage(der.data(), Size(der)));
    EXPECT_EQ(reported.ids, std::vector<std::string>{"SIGN_00000008"});
}

// Follows one object through a series of calls, so the order matters: two successes, a refusal by
// VerifyMessage that leaves the second content in place, then a refused administrator check that
// empties the object.
TEST(CSignedMessage, SecondSuccessReplacesFirstAndPlainFailureKeepsIt) {
    const Pki& pki = Shared();
    CSignedMessage message(testpki::Pem(pki.authority.cert.get()), kAdministrator);
    Reported reported;
    message.SetErrorReporter(reported.Sink());
    Bytes first = testpki::Sign(pki.administrator, "first");
    Bytes second = testpki::Sign(pki.user, "second content");
    Bytes foreign = testpki::Sign(pki.foreign, "foreign");

    EXPECT_EQ(Content(message), "<none>");
    ASSERT_TRUE(message.VerifyMessage(first.data(), Size(first)));
    ASSERT_TRUE(message.VerifyMessage(second.data(), Size(second)));
    EXPECT_EQ(Content(message), "second content");
    EXPECT_NE(std::string(message.GetSignerSubject()).find("CN=Editor"), std::string::npos);

    EXPECT_FALSE(message.VerifyMessage(foreign.data(), Size(foreign)));
    EXPECT_EQ(Content(message), "second content");

    // A refused administrator check clears even an earlier success.
    EXPECT_FALSE(message.VerifyAdministratorMessage(second.data(), Size(second)));
    EXPECT_EQ(Content(message), "<none>");
    EXPECT_EQ(reported.ids, (std::vector<std::string>{"SIGN_00000007", "SIGN_00000008"}));
}

// The constructor takes the trust certificate as PEM, as PEM with text in front, or as DER. An
// unreadable one is not reported by the constructor here but as SIGN_00000005 when a message is
// verified, which is why the reporter can be set in between.
TEST(CSignedMessage, TrustCertificateAsPemDerOrBroken) {
    const Pki& pki = Shared();
    Bytes der = testpki::Sign(pki.administrator, "x");
    struct Case {
        const char* what;
        std::string trust;
        const char* reported;
    } cases[] = {
        {"PEM", testpki::Pem(pki.authority.cert.get()), nullptr},
        {"labelled PEM", "A label.\n" + testpki::Pem(pki.authority.cert.get()), nullptr},
        {"DER", testpki::Der(pki.authority.cert.get()), nullptr},
        {"not a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
         "SIGN_00000005"},
        {"empty", "", "SIGN_00000005"},
        {"the signer's own certificate", testpki::Pem(pki.user.cert.get()), "SIGN_00000007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSignedMessage message(c.trust, kAdministrator);
        Reported reported;
        message.SetErrorReporter(reported.Sink());
        EXPECT_EQ(message.VerifyAdministratorMessage(der.data(), Size(der)), c.reported == nullptr);
        if (c.reported) {
            EXPECT_EQ(reported.ids, std::vector<std::string>{c.reported});
        }
    }
}

TEST(CSignedMessage, BuiltInTrustCertificateAndProcessWideIdentity) {
    const Pki& pki = Shared();
    // The compiled-in resource is a readable certificate: a foreign signer
    // fails at the issuer check, not at loading the resource.
    EXPECT_NE(BuiltInTrustCertificate().find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    // Built without arguments, so it trusts the compiled-in certificate, which did not issue the
    // test signers.
    CSignedMessage builtIn;
    Reported reported;
    builtIn.SetErrorReporter(reported.Sink());
    Bytes der = testpki::Sign(pki.administrator, "x");
    EXPECT_FALSE(builtIn.VerifyMessage(der.data(), Size(der)));
    EXPECT_EQ(reported.ids, std::vector<std::string>{"SIGN_00000007"});

    // With no identity configured no signer is the administrator.
    CSignedMessage unconfigured(testpki::Pem(pki.authority.cert.get()), {});
    Reported refused;
    unconfigured.SetErrorReporter(refused.Sink());
    EXPECT_FALSE(unconfigured.VerifyAdministratorMessage(der.data(), Size(der)));
    EXPECT_EQ(refused.ids, std::vector<std::string>{"SIGN_00000008"});

    // Objects made after the identity is set use it.
    AdministratorIdentity saved = CSignedMessage::GetAdministratorIdentity();
    CSignedMessage::SetAdministratorIdentity(kAdministrator);
    EXPECT_EQ(CSignedMessage().MakeExpectedSubject("Administrator", "Dictionary"),
              kAdministratorSubject);
    // Restores the process-wide identity for tests that run later. The check in between is an
    // EXPECT, which does not leave the function on failure, so this line is still reached.
    CSignedMessage::SetAdministratorIdentity(saved);
}

TEST(CSignedMessage, TheAdministratorIsNamedByTheTrustCertificatesSubject) {
    // An organisation's trust certificate with the administrator's subject:
    // a message signed under that subject is the administrator's, one of
    // another unit is not.
    testpki::Party anchor{testpki::NewKey(), nullptr};
    anchor.cert = testpki::MakeCert(SubjectOf("Dictionary", "Administrator"), anchor.key.get(),
                                    nullptr, anchor.key.get(), -3600, 86400, true);
    // Both encodings of the one certificate must give the same identity and the same verdicts.
    for (const std::string& form :
         {testpki::Pem(anchor.cert.get()), testpki::Der(anchor.cert.get())}) {
        AdministratorIdentity identity = CSignedMessage::AdministratorIdentityOf(form);
        EXPECT_EQ(identity.country, "JP");
        EXPECT_EQ(identity.state, "Tokyo");
        EXPECT_EQ(identity.organisation, "Kelva Test");
        EXPECT_EQ(identity.unit, "Dictionary");
        EXPECT_EQ(identity.commonName, "Administrator");
        EXPECT_EQ(identity.email, "admin@example.com");
        CSignedMessage message(form, identity);
        // An empty reporter swallows the expected refusal below, which would otherwise be written
        // to the error log.
        message.SetErrorReporter([](const char*, const char*) {});
        Bytes admin = testpki::Sign(
            testpki::MakeSigner(anchor, SubjectOf("Dictionary", "Administrator")), "x");
        Bytes other =
            testpki::Sign(testpki::MakeSigner(anchor, SubjectOf("Sales", "Administrator")), "x");
        EXPECT_TRUE(message.VerifyAdministratorMessage(admin.data(), Size(admin)));
        EXPECT_FALSE(message.VerifyAdministratorMessage(other.data(), Size(other)));
    }
    // Unreadable, and the program's own: read without fault.
    EXPECT_TRUE(CSignedMessage::AdministratorIdentityOf("not a certificate").commonName.empty());
    EXPECT_FALSE(
        CSignedMessage::AdministratorIdentityOf(BuiltInTrustCertificate()).commonName.empty());
}

// The fixture supplies the user folder in which the log is looked for.
class CSignedMessageLog : public SettingsFixture {};

TEST_F(CSignedMessageLog, FailuresGoToTheErrorLogByDefault) {
    // No reporter is set here on purpose, since the default way of reporting is what is tested.
    CSignedMessage message(testpki::Pem(Shared().authority.cert.get()), kAdministrator);
    const char plain[] = "Version=1";
    // The size leaves out the terminator, so nine bytes of unsigned text are passed.
    EXPECT_FALSE(message.VerifyMessage(reinterpret_cast<const BYTE*>(plain), sizeof plain - 1));

    std::string logged;
    // Joins the contents of all files in the folder, so the test does not depend on the name of
    // the log file.
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder() + "LogFiles")) {
        logged += ReadBytes(entry.path().string());
    }
    EXPECT_NE(logged.find("[E]_[SIGN_00000003]メッセージのバッファサイズの取得に失敗しました。"),
              std::string::npos)
        << logged;
}

}  // namespace

}  // namespace kelva::foundation
