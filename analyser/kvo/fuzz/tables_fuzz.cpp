// Any bytes as one of the analyser's own files, the first byte choosing
// which: the profile, the symbol file, the part-of-speech table (over the
// sample symbols), or the connection table, its corrections or its costs
// in a kernel otherwise made of the sample files. Each must be read or
// refused; a kernel that opens must analyse a sentence.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pavo/kernel.h"
#include "pavo_fixture.h"
#include "pavo/profile.h"
#include "pavo/symbols.h"

namespace {

using namespace kelva::pavo;

// The bytes as a stream to read from (a file: an empty memory stream
// cannot be opened).
struct Stream {
    explicit Stream(const std::string& bytes) : f(std::tmpfile()) {
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~Stream() {
        if (f) std::fclose(f);
    }
    std::FILE* f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const testing::KernelFiles sample = testing::SampleKernelFiles();
    // Removed with the process's end.
    static kelva::testing::TempFolder folder("tables-fuzz");
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const int which = data[0] % 6;
    Core core;
    if (install_builtin_parameters(core)) return 0;
    if (which == 0) {
        Stream s(body);
        if (s.f) profile_read(core, s.f, "fuzz.prf");
    } else if (which == 1) {
        Stream s(body);
        if (s.f) symbol_table_read_file(core, s.f);
    } else if (which == 2) {
        Stream symbols(sample.symbols), pos(body);
        if (symbols.f && pos.f && symbol_table_read_file(core, symbols.f) == 0)
            pos_table_read(core, pos.f, "fuzz.pos");
    } else {
        testing::KernelFiles files = sample;
        (which == 3 ? files.ctb : which == 4 ? files.sct : files.cct) = body;
        if (!testing::WriteKernelFiles(folder, files)) return 0;
        if (which == 5 && body.empty()) folder.Write("morvel.cct", "");
        set_field_value(core, kLibrarySearchPath, folder.Path().c_str());
        set_field_value(core, kDictSearchPath, folder.Path().c_str());
        OpenCore(core);
    }
    return 0;
}
