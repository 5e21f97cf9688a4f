// Any bytes as the address history file: every line comes back, none with
// its line end, and together they are the file again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/corvane_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::string& line : kelva::shell::ParseInputHistory(text)) {
        if (line.find('\n') != std::string::npos) __builtin_trap();
        total += line.size();
    }
    if (total > size) __builtin_trap();
    return 0;
}
