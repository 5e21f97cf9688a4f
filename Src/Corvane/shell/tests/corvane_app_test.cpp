#include "shell/corvane_app.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/folders.h"
#include "shell/address_bar.h"
#include "testing/test_support.h"

namespace {

TEST(CorvaneAppTest, UserDataFolderLiesBelowApplicationDataAndRecordsTheUser) {
    kelva::testing::TempFolder data;
    kelva::testing::ScopedEnv env("XDG_DATA_HOME", data.Path().c_str());
    CCorvaneApp& app = GetCorvaneApp();
    EXPECT_EQ(app.GetUserDataFolder(), data.Path() + "/Norvik/Kelva/");
    std::string logOn = kelva::platform::LogOnName();
    EXPECT_EQ(app.GetUserName(), logOn.empty() ? "[Kelva+DefaultUser]" : logOn);
}

TEST(CorvaneAppTest, ProgramFolderFollowsThePlatformAndEndsInASlash) {
    kelva::platform::OverrideProgramFolder("/opt/kelva-test");
    EXPECT_EQ(GetCorvaneApp().GetProgramFolder(), "/opt/kelva-test/");
    kelva::platform::OverrideProgramFolder("");
    std::string real = GetCorvaneApp().GetProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
}

TEST(CorvaneAppTest, ArrayStringIsACopy) {
    std::vector<std::string> list{"a", "b"};
    std::string s = GetArrayString(list, 1);
    s += "x";
    EXPECT_EQ(list[1], "b");
    EXPECT_EQ(s, "bx");
}

}  // namespace
