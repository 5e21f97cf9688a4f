/*
 * Wraps the certificate bytes, defined elsewhere as global symbols, in a view without copying
 * them.
 */
#include "foundation/trust_anchor.h"

#include <cstddef>

extern const unsigned char kelvaTrustAnchor[];
extern const size_t kelvaTrustAnchorSize;

namespace kelva::foundation {

std::string_view BuiltInTrustCertificate() {
    return {reinterpret_cast<const char*>(kelvaTrustAnchor), kelvaTrustAnchorSize};
}

}  // namespace kelva::foundation
