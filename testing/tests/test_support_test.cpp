/*
 * Checks the helpers by what they leave behind: folders on disk, variables in the environment, and
 * the output and exit status of child processes. The seed is fixed once per process, so its test
 * starts this same program again through RunHelper, filtered down to TestSeedHelper, once for each
 * value tried. The folder test forks instead, because it needs a child that holds a copy of the
 * parent's object.
 */
#include "testing/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using kelva::testing::ScopedEnv;
using kelva::testing::TempFolder;

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

TEST(TempFolder, IsUniqueUnderTmpdirAndGoesAwayWithItsFiles) {
    TempFolder outer;
    // Declared after outer, so it is destroyed first: TMPDIR is restored before the folder it
    // names is removed.
    ScopedEnv tmpdir("TMPDIR", outer.Path().c_str());
    std::string a, b, file;
    {
        // The same name twice, so the paths can differ only by what TempFolder adds.
        TempFolder first("x"), second("x");
        a = first.Path();
        b = second.Path();
        EXPECT_NE(a, b);
        EXPECT_EQ(std::filesystem::path(a).parent_path(), outer.Path());
        // The length is given because a plain "a\0b" would end at the zero byte; all three bytes
        // must reach the file.
        file = first.Write("sub.bin", std::string("a\0b", 3));
        EXPECT_EQ(file, a + "/sub.bin");
        EXPECT_EQ(first.File("sub.bin"), file);
        std::ifstream in(file, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(got, std::string("a\0b", 3));
        // Masked to the permission bits, this must be exactly 0700: nothing for group or others.
        EXPECT_EQ(std::filesystem::status(a).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_THROW(TempFolder("no/such/folder"), std::runtime_error);
}

TEST(ScopedEnv, RestoresTheValueOrTheAbsence) {
    const char* kName = "KELVA_SCOPED_ENV_TEST";
    // Starts from an unset variable, so the last check sees the absence restored and not an empty
    // string.
    unsetenv(kName);
    {
        ScopedEnv set(kName, "one");
        EXPECT_STREQ(std::getenv(kName), "one");
        {
            ScopedEnv removed(kName, nullptr);
            EXPECT_EQ(std::getenv(kName), nullptr);
        }
        EXPECT_STREQ(std::getenv(kName), "one");
    }
    EXPECT_EQ(std::getenv(kName), nullptr);
}

TEST(PrivateRuntimeFolder, PointsTheRuntimeFolderAtAFreshFolderForItsLifetime) {
    // Copied into a string, as the pointer from getenv may not outlive the change made below.
    // Unset and empty both count as "" here.
    std::string before = std::getenv("KELVA_RUNTIME_DIR") ? std::getenv("KELVA_RUNTIME_DIR") : "";
    std::string path;
    {
        kelva::testing::PrivateRuntimeFolder rt;
        path = rt.Path();
        EXPECT_EQ(std::getenv("KELVA_RUNTIME_DIR"), path);
        EXPECT_NE(path, before);
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(std::getenv("KELVA_RUNTIME_DIR") ? std::getenv("KELVA_RUNTIME_DIR") : "", before);
}

TEST(IsProcessSuite, FollowsTheSuiteNameOnly) {
    struct Case {
        const char* suite;
        bool process;
    } cases[] = {
        {"ChildProcessTest", true},       {"LogsDeathTest", true},
        {"Every/NamedProcessTest", true}, {"ProcessTests", false},
        {"ChildProcess", false},          {"ProcessTestHelper", false},
        {"DeathTestFixture", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelva::testing::IsProcessSuite(c.suite), c.process) << c.suite;
}

// Run by the next test in a child of its own; here it only checks that
// the seed stays the same within a process.
TEST(TestSeedHelper, PrintsOneSeedPerProcess) {
    EXPECT_EQ(kelva::testing::TestSeed(), kelva::testing::TestSeed());
}

// Runs this program's TestSeedHelper with KELVA_TEST_SEED set to value;
// returns its output, and its exit status in *status.
std::string RunHelper(const char* value, int* status) {
    // The value stands between single quotes in a shell command, so it must not contain one
    // itself.
    std::string command = std::string("KELVA_TEST_SEED='") + value +
                          "' /proc/self/exe --gtest_filter=TestSeedHelper.* 2>&1";
    // /proc/self is the shell's there; name this program instead.
    command.replace(command.find("/proc/self/exe"), 14,
                    std::filesystem::read_symlink("/proc/self/exe").string());
    std::FILE* p = popen(command.c_str(), "r");
    // *status keeps the caller's value on this path.
    if (!p) return "";
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

TEST(TestSeedProcessTest, HonoursKelvaTestSeedAndPrintsIt) {
    int status = -1;
    std::string out = RunHelper("4242", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[   SEED   ] 4242 in TestSeedHelper.PrintsOneSeedPerProcess "
                       "(KELVA_TEST_SEED=4242 repeats it)"),
              std::string::npos)
        << out;

    // No digits, trailing text, a sign, and a number above UINT_MAX (4294967295). GoogleTest
    // reports the exception from TestSeed as a failure, so the child prints its text and exits
    // nonzero.
    for (const char* bad : {"x1", "12x", "-5", "99999999999"}) {
        out = RunHelper(bad, &status);
        EXPECT_NE(status, 0) << bad;
        EXPECT_NE(out.find(std::string("KELVA_TEST_SEED is not a seed: ") + bad), std::string::npos)
            << out;
    }
}

TEST(TempFolderProcessTest, AForkedChildLeavesItsParentsFolder) {
    // optional lets the parent and the child each destroy their copy at a chosen moment.
    std::optional<TempFolder> folder;
    folder.emplace();
    const std::string path = folder->Path();
    pid_t pid = fork();
    if (pid == 0) {
        folder.reset();  // as when a child ends with exit() and runs destructors
        // Without this the child would return into the test runner and go on with the remaining
        // tests.
        _exit(0);
    }
    int status = 0;
    // Waiting first makes sure the child's destructor has run before the folder is looked for.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(Exists(path));
    folder.reset();
    EXPECT_FALSE(Exists(path));
}

}  // namespace
