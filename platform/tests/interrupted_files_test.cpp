// Replacements and scratch files that a stopped or killed writer leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/file_io.h"
#include "platform/interrupted_files.h"
#include "testing/test_support.h"

namespace kelva::platform {
namespace {

// Above the largest process id the kernel hands out (2^22).
const std::string kGone = "4194305";

TEST(InterruptedFilesTest, OnlyReplacementsOfWritersThatAreGoneAreCleared) {
    kelva::testing::TempFolder folder("stale");
    const std::string me = std::to_string(getpid());
    const struct {
        std::string name;
        bool removed;  // with no name given
        bool removedForWinInfo;
    } cases[] = {
        {"WinInfo.dat." + kGone + ".0.77.tmp", true, true},
        {"Option.dat." + kGone + ".3.1048575.tmp", true, false},
        {"WinInfo.dat." + me + ".0.1.tmp", false, false},  // its writer runs
        {"WinInfo.dat", false, false},
        {"notes.tmp", false, false},
        {"WinInfo.dat.abc.0.1.tmp", false, false},
        {"WinInfo.dat." + kGone + ".0.tmp", false, false},  // not the naming
        {"." + kGone + ".0.1.tmp", false, false},
    };
    for (bool onlyWinInfo : {true, false}) {
        for (const auto& c : cases) folder.Write(c.name, "x");
        RemoveStaleReplacements(folder.Path() + "/", onlyWinInfo ? "WinInfo.dat" : "");
        for (const auto& c : cases)
            EXPECT_EQ(PathExists(folder.File(c.name)),
                      !(onlyWinInfo ? c.removedForWinInfo : c.removed))
                << c.name << (onlyWinInfo ? " (WinInfo.dat only)" : "");
    }
}

TEST(InterruptedFilesTest, AReplacementDroppedOrCommittedLeavesNothingRegistered) {
    // Registration is bounded: far more writes than slots still work and
    // leave nothing behind.
    kelva::testing::TempFolder folder("replace");
    for (int i = 0; i < 200; ++i) {
        std::error_code ec;
        ASSERT_TRUE(ReplaceFile(folder.File("a.dat"), std::to_string(i), ec)) << ec.message();
    }
    EXPECT_EQ(RemoveStaleReplacements(folder.Path()), 0);
    std::error_code ec;
    EXPECT_EQ(ReadWholeFile(folder.File("a.dat"), ec).value_or(""), "199");
}

}  // namespace
}  // namespace kelva::platform
