// Helpers every module's tests share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scratch_folder.h"

namespace kelva::testing {

// A folder of its own under $TMPDIR (else /tmp), removed with the object
// (not by a forked child), so that tests of two build trees running at
// once never meet.
class TempFolder : public platform::ScratchFolder {
  public:
    explicit TempFolder(std::string_view tag = "test") : ScratchFolder(tag) {}
};

// Sets (or, given nullptr, removes) an environment variable for the
// object's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_, old_;
    bool had_;
};

// KELVA_RUNTIME_DIR on a fresh folder for the object's lifetime: named
// mutexes and shared memory made meanwhile start from nothing.
class PrivateRuntimeFolder {
  public:
    PrivateRuntimeFolder();
    const std::string& Path() const { return folder_.Path(); }

  private:
    TempFolder folder_;
    ScopedEnv env_;
};

// The seed for a random test: KELVA_TEST_SEED when set, else one drawn
// once per process. Every call prints it to the test log, so that a
// failing run can be repeated.
unsigned TestSeed();

// Tests that fork or spawn carry the label "process" instead of "unit".
// They are told apart by their suite's name, which ends in "ProcessTest"
// (or "DeathTest", whose cases fork); cmake/KelvaCommon.cmake applies
// the same rule to the labels.
bool IsProcessSuite(std::string_view suite);

// Runs body in a forked child that exits with body's result, or dies by
// SIGALRM once it has run longer than limitSeconds.
pid_t ForkChild(const std::function<int()>& body, unsigned limitSeconds);

// Waits for a child: its exit status, 1000 + the signal that ended it, or
// -1 when it cannot be waited for.
int ChildExitStatus(pid_t pid);

// The functions an exported C header declares, in the header's order: each
// declaration outside comments that starts a line with its return type, as
// the headers in include/ write them. Empty when the file cannot be read.
std::vector<std::string> DeclaredFunctions(const std::string& headerPath);

// The samples of a 16-bit mono WAV file; no rate when it is not one.
struct Wav {
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};
Wav ReadWav(const std::string& path);

}  // namespace kelva::testing
