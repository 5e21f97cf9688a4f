// Loading a large "Config.dat": 100 colour sets among about 2 MB of other
// lines. A load parses the file once, whatever the number of values read;
// SingleRead is what one value costs outside a load (the file read and
// parsed for it alone).
//   taskset -c 7 build/bench/settings_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/system_config.h"
#include "platform/folders.h"

namespace {

using kelva::foundation::CSystemConfig;

// A folder holding the large file, the user data and the named mutexes.
const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kelva-settings-bench-XXXXXX";
        std::string dir = std::string(mkdtemp(pattern)) + "/";
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        setenv("KELVA_RUNTIME_DIR", dir.c_str(), 1);
        kelva::platform::OverrideProgramFolder(dir);
        std::string text = "[入力支援]\r\n定型色指定パターン数=100\r\n";
        for (int n = 1; n <= 100; ++n)
            for (const char* kind : {"文字色", "LINK", "ALINK", "VLINK", "背景色"}) {
                char line[128];
                std::snprintf(line, sizeof line, "定型色指定（%s）%d=%d,%d,%d\r\n", kind, n, n,
                              n * 2 % 256, n * 3 % 256);
                text += line;
            }
        text += "[メモ]\r\n";
        for (int i = 0; text.size() < (2u << 20); ++i)
            text += "; 管理者のメモ " + std::to_string(i) + std::string(80, '-') + "\r\n";
        std::ofstream(dir + "Config.dat", std::ios::binary) << text;
        return dir;
    }();
    return folder;
}

void ConfigLoad(benchmark::State& state) {
    CSystemConfig config;
    config.SetPath(Folder());
    for (auto _ : state) benchmark::DoNotOptimize(config.Load());
    state.SetLabel(std::to_string(config.m_colorPatternCount) + " colour sets, " +
                   std::to_string(std::filesystem::file_size(Folder() + "Config.dat")) + " bytes");
}
BENCHMARK(ConfigLoad)->Unit(benchmark::kMillisecond);

void SingleRead(benchmark::State& state) {
    CSystemConfig config;
    config.SetPath(Folder());
    for (auto _ : state)
        benchmark::DoNotOptimize(config.ReadColor("入力支援", "定型色指定（背景色）100", 0));
}
BENCHMARK(SingleRead)->Unit(benchmark::kMillisecond);

}  // namespace
