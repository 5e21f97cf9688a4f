/*
 * Verifies PKCS#7 signed data and keeps its content and signer. VerifyMessage runs the checks in
 * order and stores its result only after the last has passed; the administrator and user forms
 * call it first and then compare the stored subject with the one built from the object's identity.
 * A check that fails reports its own identifier through the reporter. The process-wide identity
 * sits behind a mutex and is copied by the default constructor, so it must be set before such an
 * object is made.
 */
#include "foundation/signed_message.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "foundation/logs.h"
#include "foundation/trust_anchor.h"
#include "foundation/x500_name.h"

namespace kelva::foundation {

namespace {

// One deleter for the three OpenSSL types; the pointer type picks the matching free function.
struct OpenSslFree {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// The check flag reported with "SIGN_00000006": only the signature is asked for.
constexpr unsigned kSignatureCheckFlag = 1;

std::mutex& IdentityMutex() {
    static std::mutex m;
    return m;
}
// Handed out by reference, so callers hold IdentityMutex for as long as they use it.
AdministratorIdentity& ProcessIdentity() {
    static AdministratorIdentity identity;
    return identity;
}

// The latest library error as a number for the log, leaving the queue empty
// so that the next check starts clean.
unsigned TakeLibraryError() {
    unsigned long e = ERR_peek_last_error();
    ERR_clear_error();
    return static_cast<unsigned>(e);
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[512];
    // Longer text is cut to 511 bytes and stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

Owned<X509> LoadCertificate(std::string_view bytes) {
    // The BIO reads the caller's bytes without copying them, so it must not outlive this call.
    Owned<BIO> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) return nullptr;
    Owned<X509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (cert) return cert;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Text that is not PEM is tried as DER. The failed PEM attempt leaves its error in the
    // library's queue.
    return Owned<X509>(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
}

// Within notBefore..notAfter by the current clock; an unreadable time fails.
bool WithinValidity(const X509* cert) {
    // X509_cmp_current_time returns 0 on an error, so both comparisons are strict and 0 fails
    // either one.
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

}  // namespace

CSignedMessage::CSignedMessage()
    : CSignedMessage(std::string(BuiltInTrustCertificate()), GetAdministratorIdentity()) {}

CSignedMessage::CSignedMessage(std::string trustCertificate, AdministratorIdentity administrator)
    : trustCertificate_(std::move(trustCertificate)),
      administrator_(std::move(administrator)),
      reporter_(LogError) {}

CSignedMessage::~CSignedMessage() = default;

void CSignedMessage::SetAdministratorIdentity(const AdministratorIdentity& identity) {
    std::lock_guard<std::mutex> lock(IdentityMutex());
    ProcessIdentity() = identity;
}

AdministratorIdentity CSignedMessage::GetAdministratorIdentity() {
    std::lock_guard<std::mutex> lock(IdentityMutex());
    // The copy is made before the lock is released.
    return ProcessIdentity();
}

AdministratorIdentity CSignedMessage::AdministratorIdentityOf(std::string_view trustCertificate) {
    Owned<X509> cert = LoadCertificate(trustCertificate);
    if (!cert) return {};
    const X509_NAME* subject = X509_get_subject_name(cert.get());
    AdministratorIdentity identity;
    struct Part {
        int nid;
        std::string* value;
    } parts[] = {{NID_countryName, &identity.country},
                 {NID_stateOrProvinceName, &identity.state},
                 {NID_organizationName, &identity.organisation},
                 {NID_organizationalUnitName, &identity.unit},
                 {NID_commonName, &identity.commonName},
                 {NID_pkcs9_emailAddress, &identity.email}};
    for (const Part& part : parts) {
        std::optional<std::string> value = X500NameValue(subject, part.nid);
        // All or nothing: one missing value empties the whole identity, so no partly filled one
        // gets out.
        if (!value) return {};
        *part.value = std::move(*value);
    }
    return identity;
}

void CSignedMessage::SetErrorReporter(ErrorReporter reporter) {
    // Report calls the reporter without a test, and calling an empty std::function throws.
    reporter_ = reporter ? std::move(reporter) : ErrorReporter(LogError);
}

void CSignedMessage::Report(const char* identifier, const std::string& text) const {
    reporter_(identifier, text.c_str());
}

bool CSignedMessage::VerifyMessage(const BYTE* data, DWORD size) {
    // Errors left by earlier library calls would otherwise show up as the number in this check's
    // reports.
    ERR_clear_error();

    // 1. A signed-data structure with its content attached and a signer.
    const unsigned char* p = data;
    // Null or empty input gives no structure and is reported like data that cannot be parsed.
    // d2i_PKCS7 moves the pointer it is given, hence the local p.
    Owned<PKCS7> p7(data != nullptr && size > 0 ? d2i_PKCS7(nullptr, &p, size) : nullptr);
    // Detached content is refused because PKCS7_verify below is given no separate content, and
    // GetMessage would have none to hand out.
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || PKCS7_get_detached(p7.get()) ||
        sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())) <= 0) {
        Report("SIGN_00000003", Format("メッセージのバッファサイズの取得に失敗しました。"
                                       "対象が署名されていない可能性があります。(%u)",
                                       TakeLibraryError()));
        return false;
    }

    // 2. The signature over the content, with the certificate carried inside.
    Owned<BIO> content(BIO_new(BIO_s_mem()));
    Owned<X509> signer;
    // PKCS7_NOVERIFY leaves out the certificate chain. Success shows only that the content fits a
    // certificate carried in the message; step 4 ties that certificate to the trust certificate.
    // The verified content is written to the memory BIO.
    if (content && PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, content.get(),
                                PKCS7_NOVERIFY | PKCS7_BINARY) == 1) {
        STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
        if (signers != nullptr && sk_X509_num(signers) > 0) {
            X509* first = sk_X509_value(signers, 0);
            // The certificates in the stack belong to p7, so signer needs a reference of its own
            // before it may free one. The stack itself is ours and is freed below without its
            // elements. The later steps look at the first signer.
            if (X509_up_ref(first) == 1) signer.reset(first);
        }
        sk_X509_free(signers);
    }
    if (!signer) {
        Report("SIGN_00000004",
               Format("検証対象が改竄されていることを検出しました。(%u)", TakeLibraryError()));
        return false;
    }

    // 3. The trust certificate.
    Owned<X509> anchor = LoadCertificate(trustCertificate_);
    if (!anchor) {
        Report("SIGN_00000005", Format("リソースに格納されている証明書の展開に失敗しました。(%u)",
                                       TakeLibraryError()));
        return false;
    }

    // 4. The signer's certificate must be signed by the trust certificate.
    EVP_PKEY* anchorKey = X509_get0_pubkey(anchor.get());
    // The trust certificate must have signed the signer's certificate directly, as no chain is
    // built. A missing key joins the negative results, which mean the check could not be made; 0
    // means the signature does not match.
    int verified = anchorKey != nullptr ? X509_verify(signer.get(), anchorKey) : -1;
    if (verified < 0) {
        Report("SIGN_00000006",
               Format("不正な証明書が指定されています。(signerCert:%p pMyCert:%p checkFlag:%u, %u)",
                      static_cast<void*>(signer.get()), static_cast<void*>(anchor.get()),
                      kSignatureCheckFlag, TakeLibraryError()));
        return false;
    }
    if (verified == 0) {
        Report("SIGN_00000007",
               Format("検証対象に添付されている証明書が改竄されていることを検出しました。(%u)",
                      TakeLibraryError()));
        return false;
    }
    // An expired or not yet valid signing certificate is not accepted.
    if (!WithinValidity(signer.get())) {
        Report("SIGN_00000010",
               Format("検証対象に添付されている証明書は有効期間外です。(%u)", TakeLibraryError()));
        return false;
    }

    // 5. The signer's subject as text.
    auto subject = FormatX500Name(X509_get_subject_name(signer.get()));
    if (!subject) {
        Report("SIGN_00000017",
               Format("Subjectの取得に失敗しました。(%s, %u)", "subject", TakeLibraryError()));
        return false;
    }

    // 6. Keep the result.
    BUF_MEM* bytes = nullptr;
    BIO_get_mem_ptr(content.get(), &bytes);
    const BYTE* begin = bytes != nullptr ? reinterpret_cast<const BYTE*>(bytes->data) : nullptr;
    size_t length = bytes != nullptr ? bytes->length : 0;
    // The BIO owns these bytes and frees them on return, so they are copied. Storing comes last so
    // that a failure above leaves the previous result whole.
    message_.assign(begin, begin + length);
    signerSubject_ = std::move(*subject);
    hasMessage_ = true;
    // A trust certificate in DER form passes with the PEM attempt's error still queued.
    ERR_clear_error();
    return true;
}

bool CSignedMessage::VerifyAdministratorMessage(const BYTE* data, DWORD size) {
    if (!VerifyMessage(data, size)) return false;
    // Compares the subject VerifyMessage has just stored, so it has to run after it. The earlier
    // result is already replaced by then.
    if (!IsAdministratorSubject()) {
        Report("SIGN_00000008", "検証対象に添付されている証明書が管理者のものではありません。");
        Clear();  // so that a caller ignoring the result has nothing to act on
        return false;
    }
    return true;
}

bool CSignedMessage::VerifyUserMessage(const BYTE* data, DWORD size) {
    if (!VerifyMessage(data, size)) return false;
    if (IsAdministratorSubject()) {
        Report("SIGN_00000009", "検証対象に添付されている証明書が管理者のものです。");
        Clear();
        return false;
    }
    return true;
}

bool CSignedMessage::IsAdministratorSubject() const {
    std::string expected = MakeExpectedSubject(administrator_.commonName, administrator_.unit);
    // Whole texts are compared byte for byte, so MakeExpectedSubject must keep the order, labels
    // and separators that FormatX500Name writes.
    return !expected.empty() && signerSubject_ == expected;
}

std::string CSignedMessage::MakeExpectedSubject(std::string_view commonName,
                                                std::string_view unit) const {
    // The comma separates the parts: a unit of "A, CN=B" would read as two of them.
    if (commonName.find(',') != std::string_view::npos ||
        unit.find(',') != std::string_view::npos) {
        return {};
    }
    // With every part empty this gives "C=, S=, O=, OU=, CN=, E=", not an empty text.
    std::string s;
    s += "C=" + administrator_.country;
    s += ", S=" + administrator_.state;
    s += ", O=" + administrator_.organisation;
    s += ", OU=";
    s += unit;
    s += ", CN=";
    s += commonName;
    s += ", E=" + administrator_.email;
    return s;
}

// Pointers handed out earlier by GetMessage and GetSignerSubject must not be used after this.
void CSignedMessage::Clear() {
    hasMessage_ = false;
    message_.clear();
    message_.shrink_to_fit();
    signerSubject_.clear();
}

const BYTE* CSignedMessage::GetMessage() const {
    if (!hasMessage_) return nullptr;
    static const BYTE kEmpty = 0;
    // Verified but empty content gives a non-null pointer with size 0, so a caller can tell it
    // from having no message.
    return message_.empty() ? &kEmpty : message_.data();
}

DWORD CSignedMessage::GetMessageSize() const {
    return hasMessage_ ? static_cast<DWORD>(message_.size()) : 0;
}

const char* CSignedMessage::GetSignerSubject() const {
    return hasMessage_ ? signerSubject_.c_str() : nullptr;
}

}  // namespace kelva::foundation
