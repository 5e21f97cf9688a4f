/*
 * Gives tests scoped environment changes, a repeatable seed, time-limited child processes, and
 * readers for C headers and WAV files. ScopedEnv puts a variable back when it is destroyed, and
 * PrivateRuntimeFolder builds on that. TestSeed leaves its number in two file-level variables,
 * which TakeSeedUse hands over once. The pid from ForkChild goes to ChildExitStatus, which reaps
 * the child.
 */
#include "testing/test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <stdexcept>

#include "seed_state.h"

namespace kelva::testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    // A copy, because the setenv below may overwrite or free the text getenv returned. had_ tells
    // an empty value from an unset one.
    if (had_) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

PrivateRuntimeFolder::PrivateRuntimeFolder()
    : folder_("rt"), env_("KELVA_RUNTIME_DIR", folder_.Path().c_str()) {}

namespace {

bool gSeedUsed = false;
unsigned gSeed = 0;

unsigned ChooseSeed() {
    const char* text = getenv("KELVA_TEST_SEED");
    if (!text || !*text) return std::random_device{}();
    errno = 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // "12x" stops at the x and leaves *end set. strtoul accepts a minus and wraps the number,
    // hence the look at the first character; overflow shows only in errno, which is why it was
    // cleared.
    if (*end || errno || value > UINT_MAX || *text == '-')
        throw std::invalid_argument(std::string("KELVA_TEST_SEED is not a seed: ") + text);
    return static_cast<unsigned>(value);
}

}  // namespace

unsigned TestSeed() {
    // Chosen once per process. If ChooseSeed throws, the static stays uninitialised and the next
    // call tries again.
    static const unsigned seed = ChooseSeed();
    gSeed = seed;
    gSeedUsed = true;
    std::string where;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        where = std::string(" in ") + info->test_suite_name() + "." + info->name();
    std::printf("[   SEED   ] %u%s (KELVA_TEST_SEED=%u repeats it)\n", seed, where.c_str(), seed);
    std::fflush(stdout);
    if (!where.empty()) ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

bool IsProcessSuite(std::string_view suite) {
    return suite.ends_with("ProcessTest") || suite.ends_with("DeathTest");
}

pid_t ForkChild(const std::function<int()>& body, unsigned limitSeconds) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(limitSeconds);
        // _exit skips exit handlers and stdio flushing, so output the parent had buffered before
        // the fork is not written twice.
        _exit(body());
    }
    return pid;
}

int ChildExitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // Exit statuses end at 255, so signals cannot be mistaken for them: a child stopped by SIGKILL
    // (9) gives 1009.
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::vector<std::string> DeclaredFunctions(const std::string& headerPath) {
    std::ifstream in(headerPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comments out, each kept as a space so that lines stay apart.
    static const std::regex comment(R"(/\*[\s\S]*?\*/|//[^\n]*)");
    text = std::regex_replace(text, comment, " ");
    // "<type words and stars> Name(" at the start of a line: not a
    // typedef's "(*Name)", not a macro call with no return type before it.
    static const std::regex declaration(
        R"((?:^|\n)[ \t]*[A-Za-z_][\w \t*]*[ \t*]([A-Za-z_]\w*)\()");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        std::string line = it->str();
        // "typedef int Fn(int);" fits the pattern too, but declares a type.
        if (line.find("typedef") != std::string::npos) continue;
        names.push_back((*it)[1]);
    }
    return names;
}

Wav ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        // Goes from the highest byte down: 34 12 gives 0x12, then 0x1234. The cast keeps bytes
        // above 0x7F from being sign-extended.
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE")) return {};
    uint32_t rate = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = le(at + 4, 4);
        if (at + 8 + size > bytes.size()) return {};
        if (id == "fmt " && size >= 16) {
            channels = le(at + 10, 2);
            rate = le(at + 12, 4);
            bits = le(at + 22, 2);
        } else if (id == "data") {
            // channels and bits are still 0 until a fmt chunk is read, so data that comes before
            // it is refused as well.
            if (channels != 1 || bits != 16) return {};
            wav.rate = rate;
            for (size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<int16_t>(le(at + 8 + i, 2)));
        }
        // Chunks are padded to an even length: one of 5 bytes moves at by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return wav;
}

namespace detail {

bool TakeSeedUse(unsigned* seed) {
    // *seed is left untouched when TestSeed has not been called since the last take.
    if (!gSeedUsed) return false;
    gSeedUsed = false;
    *seed = gSeed;
    return true;
}

}  // namespace detail
}  // namespace kelva::testing
