/*
 * Checks how the program, data, temporary and runtime folders are found, and how object names and
 * paths become names on disk. Environment variables are set through ScopedEnv in the scope of each
 * check, so that one case does not disturb the next. The folder functions return paths with a
 * trailing slash, and RuntimeFolder returns an empty string when it refuses the place.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/test_support.h"

using namespace kelva::platform;

using kelva::testing::ScopedEnv;

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // rfind with position 0 can match only at the start, so this tests that folder is a prefix of
    // the executable's path.
    EXPECT_EQ(exe.rfind(folder, 0), 0u);
    OverrideProgramFolder("/opt/kelva");
    EXPECT_EQ(ProgramFolder(), "/opt/kelva/");
    // The override lasts beyond one call; an empty string brings back the real folder, which the
    // last check confirms.
    OverrideProgramFolder("");
    EXPECT_EQ(ProgramFolder(), folder);
}

TEST(Folders, AppDataFolderFollowsXdgDataHome) {
    {
        ScopedEnv g("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(AppDataFolder(), "/data/home/");
    }
    ScopedEnv g1("XDG_DATA_HOME", nullptr);
    ScopedEnv g2("HOME", "/home/reader");
    EXPECT_EQ(AppDataFolder(), "/home/reader/.local/share/");
}

TEST(Folders, SystemTempFolderFollowsTmpdirWhenItExists) {
    kelva::testing::TempFolder temp;
    {
        ScopedEnv g("TMPDIR", temp.Path().c_str());
        EXPECT_EQ(SystemTempFolder(), temp.Path() + "/");
    }
    // A missing folder, a relative path and an empty value each fall back to /tmp.
    for (const char* unusable : {"/no/such/folder", "relative", ""}) {
        ScopedEnv g("TMPDIR", unusable);
        EXPECT_EQ(SystemTempFolder(), "/tmp/") << unusable;
    }
}

TEST(Folders, RuntimeFolderIsPrivate) {
    kelva::testing::TempFolder temp;
    const std::string& base = temp.Path();
    std::string dir = base + "/rt";
    ScopedEnv g("KELVA_RUNTIME_DIR", dir.c_str());
    // The folder does not exist yet, so this call must create it, with access for the owner alone.
    EXPECT_EQ(RuntimeFolder(), dir + "/");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder open to others is closed again.
    chmod(dir.c_str(), 0777);
    EXPECT_EQ(RuntimeFolder(), dir + "/");
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A plain file in its place is refused.
    std::string file = base + "/file";
    close(creat(file.c_str(), 0600));
    ScopedEnv g2("KELVA_RUNTIME_DIR", file.c_str());
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST(Folders, ObjectNamesAreEscapedAndBounded) {
    EXPECT_EQ(ObjectFileName("mutex.", "mutex_Kelva_OptionFile"), "mutex.mutex_Kelva_OptionFile");
    // Slash, backslash and space are written as % and two hex digits, and so are both bytes of 表,
    // 0x95 and 0x5C.
    EXPECT_EQ(ObjectFileName("m.", "a/b\\c 表"), "m.a%2Fb%5Cc%20%95%5C");
    // Escaping the first dot is enough to keep the name from meaning the parent folder.
    EXPECT_EQ(ObjectFileName("", ".."), "%2E.");
    std::string longA(300, 'a'), longB = longA;
    // The names differ only in their 300th byte, past the bound of 200, so merely cutting them off
    // would make them equal. The same long name must still give the same result each time, or two
    // openers would miss each other's object.
    longB.back() = 'b';
    std::string a = ObjectFileName("map.", longA), b = ObjectFileName("map.", longB);
    EXPECT_LE(a.size(), 200u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, ObjectFileName("map.", longA));
}

TEST(Folders, NativePathsConvertAtTheEdge) {
    EXPECT_EQ(NativePath("/tmp/表"), reinterpret_cast<const char*>(u8"/tmp/表"));
    EXPECT_EQ(FromNativePath(reinterpret_cast<const char*>(u8"/tmp/表")), "/tmp/表");
    EXPECT_FALSE(LogOnName().empty());
}
