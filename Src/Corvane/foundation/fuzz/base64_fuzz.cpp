// Base64 decoding of any text; what decodes must fit the size it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* buffer = nullptr;
    size_t decoded = 0;
    if (kelva::foundation::Base64Decode(reinterpret_cast<const char*>(data), size, &buffer,
                                        &decoded)) {
        if (decoded > size) __builtin_trap();
        volatile unsigned char sink = 0;
        for (size_t i = 0; i < decoded; ++i) sink = sink ^ buffer[i];
        std::free(buffer);
    }
    return 0;
}
