#include "platform/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace kelva::platform;

namespace {

class EnvGuard {
  public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    std::string old_;
};

std::string TempDir() {
    char tmpl[] = "/tmp/kelva-folders-XXXXXX";
    return mkdtemp(tmpl);
}

}  // namespace

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(exe.rfind(folder, 0), 0u);
    OverrideProgramFolder("/opt/kelva");
    EXPECT_EQ(ProgramFolder(), "/opt/kelva/");
    OverrideProgramFolder("");
    EXPECT_EQ(ProgramFolder(), folder);
}

TEST(Folders, AppDataFolderFollowsXdgDataHome) {
    {
        EnvGuard g("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(AppDataFolder(), "/data/home/");
    }
    EnvGuard g1("XDG_DATA_HOME", nullptr);
    EnvGuard g2("HOME", "/home/reader");
    EXPECT_EQ(AppDataFolder(), "/home/reader/.local/share/");
}

TEST(Folders, RuntimeFolderIsPrivate) {
    std::string base = TempDir();
    std::string dir = base + "/rt";
    EnvGuard g("KELVA_RUNTIME_DIR", dir.c_str());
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
    EnvGuard g2("KELVA_RUNTIME_DIR", file.c_str());
    EXPECT_EQ(RuntimeFolder(), "");
    std::filesystem::remove_all(base);
}

TEST(Folders, ObjectNamesAreEscapedAndBounded) {
    EXPECT_EQ(ObjectFileName("mutex.", "mutex_Kelva_OptionFile"), "mutex.mutex_Kelva_OptionFile");
    EXPECT_EQ(ObjectFileName("m.", "a/b\\c 表"), "m.a%2Fb%5Cc%20%95%5C");
    EXPECT_EQ(ObjectFileName("", ".."), "%2E.");
    std::string longA(300, 'a'), longB = longA;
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
