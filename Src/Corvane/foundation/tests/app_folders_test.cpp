/*
 * Checks the folder and user-name helpers against replaced surroundings: a temporary XDG_DATA_HOME
 * and an overridden program folder.
 */
#include "foundation/app_folders.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "testing/test_support.h"

namespace kelva::foundation {

namespace {

TEST(AppFoldersTest, UserDataFolderLiesBelowApplicationDataAndRecordsTheUser) {
    kelva::testing::TempFolder data;
    kelva::testing::ScopedEnv env("XDG_DATA_HOME", data.Path().c_str());
    EXPECT_EQ(UserDataFolder(), data.Path() + "/Norvik/Kelva/");
    std::string logOn = platform::LogOnName();
    // An empty log-on name is possible on some machines, so the expected value follows the
    // platform's answer.
    EXPECT_EQ(UserName(), logOn.empty() ? "[Kelva+DefaultUser]" : logOn);
}

TEST(AppFoldersTest, ProgramFolderFollowsThePlatformAndEndsInASlash) {
    platform::OverrideProgramFolder("/opt/kelva-test");
    EXPECT_EQ(ProgramFolder(), "/opt/kelva-test/");
    // An empty override brings back the real folder, also for later tests.
    platform::OverrideProgramFolder("");
    std::string real = ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
}

}  // namespace

}  // namespace kelva::foundation
