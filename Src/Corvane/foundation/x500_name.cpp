/*
 * Writes an X.509 name as one line of text, or fetches a single attribute from it. Both functions
 * read values through ValueOf; FormatX500Name also uses KeyOf for the keys and quotes values that
 * would be ambiguous.
 */
#include "foundation/x500_name.h"

#include <openssl/crypto.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "platform/cp932.h"

namespace kelva::foundation {

namespace {

struct ShortKey {
    int nid;
    const char* key;
};

constexpr ShortKey kShortKeys[] = {
    {NID_commonName, "CN"},
    {NID_localityName, "L"},
    {NID_organizationName, "O"},
    {NID_organizationalUnitName, "OU"},
    {NID_pkcs9_emailAddress, "E"},
    {NID_countryName, "C"},
    {NID_stateOrProvinceName, "S"},
    {NID_streetAddress, "STREET"},
    {NID_title, "T"},
    {NID_givenName, "G"},
    {NID_initials, "I"},
    {NID_surname, "SN"},
    {NID_domainComponent, "DC"},
    {NID_serialNumber, "SERIALNUMBER"},
};

// Attributes outside the table appear by number: description becomes "OID.2.5.4.13". OBJ_obj2txt
// returns the full length needed, so a result of 128 or more means the text was cut, and "OID.?"
// is used instead.
std::string KeyOf(const ASN1_OBJECT* object) {
    int nid = OBJ_obj2nid(object);
    for (const auto& k : kShortKeys) {
        if (k.nid == nid) return k.key;
    }
    char dotted[128];
    int n = OBJ_obj2txt(dotted, sizeof dotted, object, 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof dotted) return "OID.?";
    return std::string("OID.") + dotted;
}

bool NeedsQuotes(const std::string& value) {
    // The test for empty must come first, since front and back need at least one character.
    if (value.empty() || value.front() == ' ' || value.back() == ' ') return true;
    return value.find_first_of(",+=\"<>#;\r\n") != std::string::npos;
}

std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        // A quote inside the value is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> ValueOf(const ASN1_STRING* data) {
    unsigned char* utf8 = nullptr;
    int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
    // OpenSSL allocated this buffer and the caller has to free it; the text has been copied by
    // then.
    OPENSSL_free(utf8);
    return platform::TryFromUtf8(text);
}

}  // namespace

std::optional<std::string> FormatX500Name(const X509_NAME* name) {
    if (name == nullptr) return std::nullopt;
    std::string out;
    int previousSet = -1;
    int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        auto value = ValueOf(X509_NAME_ENTRY_get_data(entry));
        // One unreadable value fails the whole name; no partial text is returned.
        if (!value) return std::nullopt;
        int set = X509_NAME_ENTRY_set(entry);
        // Entries with the same set number form one multi-valued part. With sets 0, 1 and 1 the
        // result looks like "C=JP, O=A + CN=B".
        if (i > 0) out += set == previousSet ? " + " : ", ";
        previousSet = set;
        out += KeyOf(X509_NAME_ENTRY_get_object(entry));
        out += '=';
        out += NeedsQuotes(*value) ? Quoted(*value) : *value;
    }
    return out;
}

std::optional<std::string> X500NameValue(const X509_NAME* name, int nid) {
    if (name == nullptr) return std::nullopt;
    int at = X509_NAME_get_index_by_NID(name, nid, -1);
    // A missing attribute gives an empty string, while a null name or an unreadable value gives
    // nullopt. If the attribute occurs more than once, the first is taken.
    if (at < 0) return std::string();
    return ValueOf(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
}

}  // namespace kelva::foundation
