// The INI text parser and editor: any bytes are parsed; a section, key and
// value taken from the input are then set, and a set that succeeds must
// read back exactly, also after the text is written out and parsed again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ini_text.h"

using kelva::foundation::detail::IniText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input's first line holds "section\x01key\x01value"; the rest is the file.
    size_t eol = input.find('\n');
    std::string_view request = input.substr(0, eol);
    std::string_view file = eol == std::string_view::npos ? "" : input.substr(eol + 1);
    size_t a = request.find('\x01');
    size_t b = a == std::string_view::npos ? a : request.find('\x01', a + 1);

    IniText ini(file);
    if (b == std::string_view::npos) {
        (void)ini.Find(request, request);
        return 0;
    }
    std::string_view section = request.substr(0, a);
    std::string_view key = request.substr(a + 1, b - a - 1);
    std::string_view value = request.substr(b + 1);
    (void)ini.Find(section, key);
    if (!ini.Set(section, key, value)) return 0;
    auto found = ini.Find(section, key);
    if (!found || *found != value) __builtin_trap();
    auto again = IniText(ini.Text()).Find(section, key);
    if (!again || *again != value) __builtin_trap();
    return 0;
}
