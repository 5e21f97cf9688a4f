// A throw-away certificate authority and signers, made at test time, for
// tests of signed-data checks. Keys are P-256 (quick to make).
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelva::foundation {

namespace testpki {

// One deleter type for the OpenSSL objects used here: the overload for the pointer type picks the
// matching free function, so the unique_ptr aliases can share it.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;

// Name entries in encoded order, as (short name, UTF-8 value).
using Name = std::vector<std::pair<std::string, std::string>>;

// Turns a failed OpenSSL call into an exception, so a broken set-up stops with a named step and
// does not go on to produce an unusable certificate.
inline void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

inline Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

// A certificate with its private key. It is move-only because of the two unique_ptr members, so
// tests pass it by reference.
struct Party {
    Key key;
    Cert cert;
};

// Validity from now + notBefore to now + notAfter (seconds).
inline Cert MakeCert(const Name& subject, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                     long notBefore = -3600, long notAfter = 86400, bool ca = false) {
    // One counter serves the certificates made in a process. PKCS#7 names a signer by issuer name
    // and serial number, and two test authorities may have the same name, so numbers must not
    // repeat. The counter is not locked: certificates are to be made from one thread at a time.
    static long serial = 1;
    Cert cert(X509_new());
    // The stored version counts from zero, so 2 means X.509 version 3, which extensions require.
    Check(cert && X509_set_version(cert.get(), 2) == 1, "cert");
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
    // This points at the name inside the certificate, so the entries added below go straight into
    // it and the pointer must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    for (const auto& [field, value] : subject) {
        // Position -1 appends the entry and set 0 gives it a part of its own, which keeps the
        // caller's order.
        Check(X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value.c_str()),
                                         static_cast<int>(value.size()), -1, 0) == 1,
              "name entry");
    }
    // Without an issuer the certificate names itself as issuer. The name is copied, so this has to
    // follow the loop that fills it.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), subjectKey);
    if (ca) {
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        // Adding stores a copy of the extension, so the original is still ours to free.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it. The call returns the signature's length, or 0 on failure, hence the
    // comparison with 0.
    Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "sign cert");
    return cert;
}

// Self-signed: the same key is passed as subject key and as issuer key, and there is no issuer
// certificate. It is valid for 365 days, longer than the signers' default of one day.
inline Party MakeAuthority(const std::string& commonName) {
    Party p{NewKey(), nullptr};
    p.cert = MakeCert({{"C", "JP"}, {"O", "Test Authority"}, {"CN", commonName}}, p.key.get(),
                      nullptr, p.key.get(), -3600, 86400 * 365, true);
    return p;
}

// The signer gets its own key, while the authority's key signs the certificate. The default start
// one hour in the past makes the certificate valid at once; negative or later times give expired
// or not yet valid signers.
inline Party MakeSigner(const Party& authority, const Name& subject, long notBefore = -3600,
                        long notAfter = 86400) {
    Party p{NewKey(), nullptr};
    p.cert = MakeCert(subject, p.key.get(), authority.cert.get(), authority.key.get(), notBefore,
                      notAfter);
    return p;
}

inline std::string Pem(X509* cert) {
    std::unique_ptr<BIO, Free> bio(BIO_new(BIO_s_mem()));
    Check(PEM_write_bio_X509(bio.get(), cert) == 1, "pem");
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the text is copied into the result before
    // the BIO is freed.
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

inline std::string Der(X509* cert) {
    unsigned char* out = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, and it has to go back
    // through OPENSSL_free. The string is built with its length because DER may contain NUL bytes.
    int n = i2d_X509(cert, &out);
    Check(n > 0, "der");
    std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    OPENSSL_free(out);
    return der;
}

// DER-encoded PKCS#7 signed data; by default with the content attached and
// the signer's certificate inside (PKCS7_DETACHED and PKCS7_NOCERTS leave
// them out).
inline std::vector<unsigned char> Sign(const Party& signer, const std::string& content,
                                       int flags = 0) {
    // This BIO reads the caller's bytes in place without copying them; content outlives it here.
    std::unique_ptr<BIO, Free> in(
        BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    // PKCS7_BINARY signs the bytes as they are. Without it OpenSSL would convert line endings to
    // the text form first, and the content read back could differ from what was passed in.
    std::unique_ptr<PKCS7, Free> p7(
        PKCS7_sign(signer.cert.get(), signer.key.get(), nullptr, in.get(), PKCS7_BINARY | flags));
    Check(p7 != nullptr, "sign");
    unsigned char* out = nullptr;
    int n = i2d_PKCS7(p7.get(), &out);
    Check(n > 0, "encode");
    std::vector<unsigned char> der(out, out + n);
    OPENSSL_free(out);
    return der;
}

// Plain Base64 of bytes, with "=" padding.
inline std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits and cuts them into four groups of six. Bytes that
        // are not there count as zero and their characters become "=": the single byte 0x4D gives
        // the groups 19 and 16, so the result is "TQ==".
        unsigned long v = static_cast<unsigned long>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        flat += alphabet[(v >> 18) & 63];
        flat += alphabet[(v >> 12) & 63];
        flat += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        flat += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return flat;
}

// Base64 in 76-character lines ended by CR LF, as manifests carry it.
inline std::string Base64Lines(const std::vector<unsigned char>& bytes) {
    std::string flat = Base64(bytes);
    std::string lines;
    // The last line may be shorter but also gets its CR LF; empty input gives no line. 100 bytes
    // make 136 characters, that is one line of 76 and one of 60.
    for (size_t i = 0; i < flat.size(); i += 76) lines += flat.substr(i, 76) + "\r\n";
    return lines;
}

}  // namespace testpki

}  // namespace kelva::foundation
