// The three settings stores over any file: each loads it; the options are
// then saved, and what was saved must load and save again to the same
// bytes (a loaded value is always one the file can hold).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/option_data.h"
#include "foundation/system_config.h"
#include "foundation/window_info.h"
#include "platform/folders.h"

using namespace kelva::foundation;

namespace {

std::string Root() {
    static const std::string root = [] {
        char pattern[] = "/tmp/kelva-settings-fuzz-XXXXXX";
        std::string dir = mkdtemp(pattern);
        // The folder goes when the run ends.
        static std::string made;
        made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        setenv("KELVA_RUNTIME_DIR", dir.c_str(), 1);
        kelva::platform::OverrideProgramFolder(dir);
        for (const char* sub : {"/a", "/b", "/c"}) std::filesystem::create_directories(dir + sub);
        return dir;
    }();
    return root;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = Root();
    const std::string a = root + "/a/", b = root + "/b/", c = root + "/c/";
    for (const char* name : {"Config.dat", "WinInfo.dat", "Option.dat"})
        Write(a + name, data, size);
    std::remove((b + "Option.dat").c_str());
    std::remove((c + "Option.dat").c_str());

    CSystemConfig config;
    config.SetPath(a);
    config.Load();
    CWindowInfo windows;
    windows.SetPath(a);
    windows.Load();

    COptionData first;
    first.SetPath(a);
    first.Load();
    first.SetPath(b);
    if (!first.Save()) __builtin_trap();
    COptionData second;
    second.SetPath(b);
    second.Load();
    second.SetPath(c);
    if (!second.Save()) __builtin_trap();
    if (Read(b + "Option.dat") != Read(c + "Option.dat")) __builtin_trap();
    return 0;
}
