#include "app_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/folders.h"

namespace kelva::foundation {

namespace {

TEST(AppFoldersTest, UserDataFolderLiesBelowApplicationDataAndRecordsTheUser) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/kelva-app-test-data", 1);
    EXPECT_EQ(UserDataFolder(), "/tmp/kelva-app-test-data/Norvik/Kelva/");
    std::string logOn = platform::LogOnName();
    EXPECT_EQ(UserName(), logOn.empty() ? "[Kelva+DefaultUser]" : logOn);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(AppFoldersTest, ProgramFolderFollowsThePlatformAndEndsInASlash) {
    platform::OverrideProgramFolder("/opt/kelva-test");
    EXPECT_EQ(ProgramFolder(), "/opt/kelva-test/");
    platform::OverrideProgramFolder("");
    std::string real = ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
}

}  // namespace

}  // namespace kelva::foundation
