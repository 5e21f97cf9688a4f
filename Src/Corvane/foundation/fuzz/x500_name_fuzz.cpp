// The text form of a certificate's subject: any DER name that OpenSSL
// accepts is formatted.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

#include "foundation/x500_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned char* p = data;
    X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(size));
    if (!name) return 0;
    auto text = kelva::foundation::FormatX500Name(name);
    volatile size_t sink = text ? text->size() : 0;
    (void)sink;
    X509_NAME_free(name);
    return 0;
}
