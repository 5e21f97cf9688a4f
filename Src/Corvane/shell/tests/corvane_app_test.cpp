#include "shell/corvane_app.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/folders.h"
#include "shell/address_bar.h"

namespace {

TEST(CorvaneAppTest, UserDataFolderLiesBelowApplicationDataAndRecordsTheUser) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/kelva-app-test-data", 1);
    CCorvaneApp& app = GetCorvaneApp();
    EXPECT_EQ(app.GetUserDataFolder(), "/tmp/kelva-app-test-data/Norvik/Kelva/");
    std::string logOn = kelva::platform::LogOnName();
    EXPECT_EQ(app.GetUserName(), logOn.empty() ? "[Kelva+DefaultUser]" : logOn);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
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
