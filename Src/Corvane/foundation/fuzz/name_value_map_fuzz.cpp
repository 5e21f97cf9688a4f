// The name=value text of a server answer: every line's name must find a
// value afterwards.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/name_value_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    kelva::foundation::CNameValueMap map;
    map.Parse(text, size);
    std::string_view all(text, size);
    size_t start = 0;
    // Runs one step past the last byte so that a final line without a line end is checked too. A
    // CR LF pair yields an empty line between its bytes, which is skipped.
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && all[i] != '\0' && all[i] != '\r' && all[i] != '\n') continue;
        std::string_view line = all.substr(start, i - start);
        start = i + 1;
        if (line.empty()) continue;
        size_t eq = line.find('=');
        // A line without "=" is looked up under the empty name.
        if (!map.GetValue(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq)))
            __builtin_trap();
    }
    return 0;
}
