/*
 * Checks that CWindowInfo loads and saves the frame and keyboard rectangles as sections of a text
 * file. One test feeds hand-written bytes to Load; the other compares the bytes Save writes, loads
 * them into a second object and then makes a save fail.
 */
#include "foundation/window_info.h"

#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

class WindowInfoTest : public SettingsFixture {
  protected:
    // Must name the file that CWindowInfo uses after SetPath(UserFolder()), since the tests write
    // and read it directly.
    std::string InfoPath() const { return UserFolder() + "WinInfo.dat"; }
};

bool Equal(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowInfoTest, MissingSectionsAndNonNumbersGiveZero) {
    WriteBytes(InfoPath(), "[フレーム]\r\n左=10\r\n上=abc\r\n右=-30\r\n下=400\r\n");
    CWindowInfo info;
    info.SetPath(UserFolder());
    // Non-zero values beforehand prove that Load overwrites the rectangle with zeros when its
    // section is missing, rather than leaving it untouched.
    info.m_keyboardRect = {1, 2, 3, 4};
    EXPECT_TRUE(info.Load());
    EXPECT_TRUE(Equal(info.m_frameRect, {10, 0, -30, 400}));
    EXPECT_TRUE(Equal(info.m_keyboardRect, {0, 0, 0, 0}));
}

TEST_F(WindowInfoTest, SaveWritesBothRectanglesAndReportsFailure) {
    std::filesystem::create_directories(UserFolder());
    CWindowInfo info;
    info.SetPath(UserFolder());
    info.m_frameRect = {-8, -8, 1288, 1032};
    info.m_keyboardRect = {100, 200, 700, 500};
    ASSERT_TRUE(info.Save());
    EXPECT_EQ(ReadBytes(InfoPath()),
              "[フレーム]\r\n左=-8\r\n上=-8\r\n右=1288\r\n下=1032\r\n"
              "[ソフトウェアキーボード]\r\n左=100\r\n上=200\r\n右=700\r\n下=500\r\n");
    CWindowInfo loaded;
    loaded.SetPath(UserFolder());
    loaded.Load();
    EXPECT_TRUE(Equal(loaded.m_frameRect, info.m_frameRect));
    EXPECT_TRUE(Equal(loaded.m_keyboardRect, info.m_keyboardRect));

    // The change exists only in memory when the save fails, so loading again must still give -8
    // from the earlier file.
    info.m_frameRect.left = 5;
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(info.Save());
    platform::FailNthFileWrite(0);
    loaded.Load();
    EXPECT_EQ(loaded.m_frameRect.left, -8);
}

}  // namespace

}  // namespace kelva::foundation
