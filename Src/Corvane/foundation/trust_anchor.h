// The program's trust certificate (resource "PUBLICKEY" 552), compiled in
// from res/trust_anchor.pem.
#pragma once

#include <string_view>

namespace kelva::foundation {

// The resource's bytes: a PEM certificate (text before it is a label) or a
// DER certificate. Static storage; thread-safe.
std::string_view BuiltInTrustCertificate();

}  // namespace kelva::foundation
