/*
 * Checks that the one application object passes on the foundation's folders and user name, follows
 * a change of the program folder, and that strings taken from a list are copies.
 */
#include "shell/corvane_app.h"

#include <gtest/gtest.h>

#include "foundation/app_folders.h"
#include "platform/folders.h"
#include "shell/address_bar.h"

namespace kelva::shell {

namespace {

TEST(CorvaneAppTest, AnswersWithTheFoundationsFolders) {
    CCorvaneApp& app = GetCorvaneApp();
    EXPECT_EQ(&app, &GetCorvaneApp());
    EXPECT_EQ(app.GetUserDataFolder(), foundation::UserDataFolder());
    // Compares addresses: the name is handed out by reference, not copied.
    EXPECT_EQ(&app.GetUserName(), &foundation::UserName());
    EXPECT_FALSE(app.GetUserName().empty());
    platform::OverrideProgramFolder("/opt/kelva-test");
    EXPECT_EQ(app.GetProgramFolder(), "/opt/kelva-test/");
    // The override would otherwise reach later tests in this process.
    platform::OverrideProgramFolder("");
    EXPECT_EQ(app.GetProgramFolder(), foundation::ProgramFolder());
}

TEST(CorvaneAppTest, ArrayStringIsACopyOfTheEntryAtTheIndex) {
    // Covers an empty entry, a zero byte inside the text and one too long for a string's internal
    // buffer.
    const std::vector<std::string> list{"", "a", std::string("n\0ul", 4), std::string(300, 'L'),
                                        "last"};
    for (size_t i = 0; i < list.size(); ++i) {
        std::string s = GetArrayString(list, i);
        EXPECT_EQ(s, list[i]) << i;
        if (!s.empty()) {
            EXPECT_NE(static_cast<const void*>(s.data()), list[i].data()) << i;
        }
    }
}

}  // namespace

}  // namespace kelva::shell
