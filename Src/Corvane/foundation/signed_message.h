// Checks of PKCS#7 signed data that the program acts on (the update
// server's version file, page manifests, downloaded dictionaries).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace kelva::foundation {

// The administrator's subject name, configured by whoever signs the
// program's data: country, state and organisation are fixed parts, unit and
// common name name the administrator, e-mail is a fixed part. Values are
// code page 932 text.
struct AdministratorIdentity {
    std::string country;       // C
    std::string state;         // S
    std::string organisation;  // O
    std::string unit;          // OU
    std::string commonName;    // CN
    std::string email;         // E
};

// One signed-data check and, after a success, its content and signer.
//
// A message is accepted when its signature over the content verifies with
// the certificate that travels inside it, that certificate was signed by the
// trust certificate and is within its validity period. Failures go to the
// error reporter (by default the error log) under "SIGN_" identifiers and
// make the call return false; nothing is shown to the user.
//
// The object owns the content and subject it hands out; they stay valid
// until the next successful check or the object's end. A failed check keeps
// those of the last success, except that a failed administrator or user
// check clears them. Not thread-safe: one caller uses one object.
class CSignedMessage {
  public:
    using ErrorReporter = std::function<void(const char* identifier, const char* text)>;

    // Checks against the built-in trust certificate and the process-wide
    // administrator identity as it is now.
    CSignedMessage();
    // Checks against the given trust certificate (PEM or DER) and identity.
    CSignedMessage(std::string trustCertificate, AdministratorIdentity administrator);
    virtual ~CSignedMessage();

    CSignedMessage(const CSignedMessage&) = delete;
    CSignedMessage& operator=(const CSignedMessage&) = delete;

    // Any signer certified by the trust certificate.
    bool VerifyMessage(const BYTE* data, DWORD size);
    // The signer must be the configured administrator ("SIGN_00000008").
    bool VerifyAdministratorMessage(const BYTE* data, DWORD size);
    // The signer must not be the configured administrator ("SIGN_00000009").
    bool VerifyUserMessage(const BYTE* data, DWORD size);

    // The verified content (not terminated), or nullptr when there is none.
    const BYTE* GetMessage() const;
    DWORD GetMessageSize() const;
    // The signer's subject in X.500 text form, or nullptr when there is none.
    const char* GetSignerSubject() const;

    // "C=…, S=…, O=…, OU=<unit>, CN=<commonName>, E=…" from the fixed parts of
    // this object's administrator identity; empty when either name holds a
    // comma (an empty expected subject matches no signer).
    std::string MakeExpectedSubject(std::string_view commonName, std::string_view unit) const;

    // Where failures are reported: the error log (LogError) unless replaced;
    // an empty reporter restores it.
    void SetErrorReporter(ErrorReporter reporter);

    // The administrator identity that objects made from now on use; set from
    // the system configuration at start-up. Empty until set, and an empty
    // identity matches no signer. Thread-safe.
    static void SetAdministratorIdentity(const AdministratorIdentity& identity);
    static AdministratorIdentity GetAdministratorIdentity();
    // The identity the signing organisation gives in its trust certificate
    // (PEM or DER): the administrator signs with a certificate of the trust
    // certificate's own subject (C, ST, O, OU, CN, emailAddress). An empty
    // identity when the certificate cannot be read or a value has no code
    // page 932 form. Thread-safe.
    static AdministratorIdentity AdministratorIdentityOf(std::string_view trustCertificate);

  private:
    bool IsAdministratorSubject() const;
    void Clear();
    void Report(const char* identifier, const std::string& text) const;

    std::string trustCertificate_;
    AdministratorIdentity administrator_;
    ErrorReporter reporter_;

    bool hasMessage_ = false;
    std::vector<BYTE> message_;
    std::string signerSubject_;
};

}  // namespace kelva::foundation
