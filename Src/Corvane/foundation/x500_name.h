// Certificate names as X.500 text: "C=JP, S=Tokyo, O=..., OU=..., CN=...,
// E=...", the form in which the administrator identity is configured.
#pragma once

#include <openssl/types.h>

#include <optional>
#include <string>

namespace kelva::foundation {

// Formats the name's attributes in their encoded order, each as its short
// key, "=" and the value in code page 932, separated by ", " (attributes of
// one multi-valued entry by " + "). A value that is empty, has a blank at
// either end, or holds any of , + = " < > # ; CR LF is put in double quotes
// with inner quotes doubled, so it can never pass for separate attributes.
// Attributes without a short key appear as "OID.<dotted number>".
// Returns nothing when a value cannot be decoded or has no code page 932
// form. Thread-safe.
std::optional<std::string> FormatX500Name(const X509_NAME* name);

// The value of the name's first attribute of that kind (an OpenSSL NID),
// code page 932; empty when the name has none; nothing when it cannot be
// decoded. Thread-safe.
std::optional<std::string> X500NameValue(const X509_NAME* name, int nid);

}  // namespace kelva::foundation
