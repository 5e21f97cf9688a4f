// Notices between running copies, the support tool's start for a
// dictionary update, and what the program knows of PDF documents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/standard_message_box.h"
#include "platform/instance_channel.h"
#include "shell/shell_ids.h"
#include "shell_fixture.h"

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;

// Frames with views that log what the frame asks of them: flag 0x10
// (the style sheet) shows as "style".
class InstancesProcessTest : public ShellTest {
  protected:
    InstancesProcessTest() {
        app->SetViewFactory(
            [](CCorvaneFrame&, IFrameView*) { return std::make_unique<FakeView>(); });
    }
    static std::vector<std::string>& ViewLog(CCorvaneFrame* frame) {
        return static_cast<FakeView*>(frame->GetView())->log;
    }
    static int Styles(CCorvaneFrame* frame) {
        auto& log = ViewLog(frame);
        return static_cast<int>(std::count(log.begin(), log.end(), "style"));
    }
};

TEST_F(InstancesProcessTest, ANoticeOfThisUserReloadsTheOptionsAndReachesEveryFrame) {
    ASSERT_TRUE(Start());
    pump.RunPending();
    CCorvaneFrame* second = app->OpenNewFrame();
    ASSERT_NE(second, nullptr);
    const std::string user = app->GetUserName();
    ASSERT_EQ(app->GetOptions().m_etc.m_rightClick, "する");
    ASSERT_TRUE(app->GetOptions().Save());
    // Another copy of this user saves a changed option, then tells the
    // others; a third process sends a notice of another user and a record
    // of the wrong size.
    pid_t other = kelva::testing::ForkChild(
        [&] {
            std::string options = Read(UserFolder() + "Option.dat");
            size_t at = options.find("右クリック=する");
            if (at == std::string::npos) return 2;
            options.replace(at, std::string("右クリック=する").size(), "右クリック=しない");
            std::error_code ec;
            if (!platform::ReplaceFile(UserFolder() + "Option.dat", options, ec)) return 3;
            if (platform::InstanceChannel::SendToOthers("Kelva", std::string(10, 'x')) != 1)
                return 4;
            if (platform::InstanceChannel::SendToOthers("Kelva",
                                                        MakeInstanceNotice(0x11, "someone")) != 1)
                return 5;
            return platform::InstanceChannel::SendToOthers("Kelva",
                                                           MakeInstanceNotice(0x10, user)) == 1
                       ? 0
                       : 6;
        },
        20);
    ASSERT_EQ(kelva::testing::ChildExitStatus(other), 0);
    auto until = std::chrono::steady_clock::now() + 5s;
    while (Styles(second) == 0 && std::chrono::steady_clock::now() < until) {
        pump.RunPending();
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(100ms);
    pump.RunPending();
    // Only the sound notice of this user counted, once for every frame.
    for (CCorvaneFrame* frame : {app->GetMainFrame(), second}) EXPECT_EQ(Styles(frame), 1);
    EXPECT_EQ(app->GetOptions().m_etc.m_rightClick, "しない");
}

TEST_F(InstancesProcessTest, AnAppliedOptionIsSavedAndToldToTheOtherCopies) {
    // The other copy is forked before this one starts its listening thread.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t other = kelva::testing::ForkChild(
        [&] {
            std::string got;
            std::atomic<bool> done{false};
            platform::InstanceChannel channel;
            if (!channel.Open("Kelva", kInstanceNoticeSize,
                              [&](std::string_view notice, platform::ProcessId) {
                                  got = notice;
                                  done = true;
                              }))
                return 2;
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) return 3;
            for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(10ms);
            channel.Close();
            app->GetUserDataFolder();  // records the user name
            return got == MakeInstanceNotice(0x10, app->GetUserName()) ? 0 : 4;
        },
        30);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_TRUE(Start());
    pump.RunPending();
    app->GetOptions().m_etc.m_rightClick = "しない";
    EXPECT_TRUE(app->BroadcastOptionChange(0x10, true));
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("右クリック=しない"), std::string::npos);
    EXPECT_EQ(kelva::testing::ChildExitStatus(other), 0);
    EXPECT_EQ(Styles(app->GetMainFrame()), 1);
    // Nobody else listens now: the options are saved all the same.
    app->GetOptions().m_etc.m_rightClick = "する";
    EXPECT_FALSE(app->NotifyOtherInstances(0));
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("右クリック=する"), std::string::npos);
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceNoticeTest, HoldsTheFlagsLittleEndianAndATerminatedName) {
    std::string notice = MakeInstanceNotice(0x04030201, "user");
    ASSERT_EQ(notice.size(), kInstanceNoticeSize);
    EXPECT_EQ(notice.substr(0, 8), std::string("\x01\x02\x03\x04user", 8));
    EXPECT_EQ(notice.find_first_not_of('\0', 8), std::string::npos);
    // A name too long for the record is cut and still terminated.
    notice = MakeInstanceNotice(0, std::string(400, 'n'));
    EXPECT_EQ(notice.size(), kInstanceNoticeSize);
    EXPECT_EQ(notice.back(), '\0');
    EXPECT_EQ(notice[kInstanceNoticeSize - 2], 'n');
}

class SupportToolProcessTest : public ShellTest {
  protected:
    SupportToolProcessTest() {
        foundation::SetStandardMessageBoxHandler(
            [this](const std::string& text) { messages.push_back(text); });
    }
    ~SupportToolProcessTest() override { foundation::SetStandardMessageBoxHandler(nullptr); }
    // A support tool that writes its working folder and the parameter
    // file it found into "ran.txt" beside itself.
    void InstallTool() {
        const std::string tool = ProgramFolder() + kSupportToolName;
        Write(tool, "#!/bin/sh\n{ pwd; cat \"" + UserFolder() + kSupportParameterFile +
                        "\"; } > ran.tmp && mv ran.tmp ran.txt\n");
        ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    }
    std::string WaitForRun() {
        for (int i = 0; i < 500 && !platform::PathExists(ProgramFolder() + "ran.txt"); ++i)
            std::this_thread::sleep_for(10ms);
        return Read(ProgramFolder() + "ran.txt");
    }
    std::vector<std::string> messages;
};

TEST_F(SupportToolProcessTest, ADictionaryUpdateWritesItsFilesAndStartsTheTool) {
    ASSERT_TRUE(Start());
    InstallTool();
    EXPECT_EQ(app->StartDictionaryUpdate("http://example.jp/back?a=1", "http://example.jp/dic/"),
              1);
    std::string folder = ProgramFolder();
    folder.pop_back();
    EXPECT_EQ(WaitForRun(), folder +
                                "\n[ActionParameter]\nAction=UpdateDictionary\n"
                                "BaseURL=http://example.jp/dic/\n");
    EXPECT_EQ(Read(UserFolder() + "Temp/navigate.dat"),
              "[navigate]\nNavigateURL=http://example.jp/back?a=1");
    EXPECT_NE(
        ErrorLog().find("[I]_[KLVD_20000001]辞書更新のためにダウンロードツールを起動します。"),
        std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SupportToolProcessTest, AMissingToolIsToldAndLeavesNoRequestBehind) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->StartDictionaryUpdate("http://example.jp/", "http://example.jp/dic/"), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("インストールされていません"), std::string::npos);
    EXPECT_FALSE(platform::PathExists(UserFolder() + kSupportParameterFile));
    std::string log = ErrorLog();
    EXPECT_NE(log.find("[E]_[INVD_00000001]ダウンロードツールが起動できませんでした。(" +
                       ProgramFolder() + "Kelvasupport)(2)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[E]_[KLVD_00000005]"), std::string::npos);
    // A base address with a line end would add keys to the file: refused,
    // and the tool is not started.
    InstallTool();
    EXPECT_EQ(app->StartDictionaryUpdate("http://example.jp/", "http://a/\nAction=VersionUp"), 0);
    EXPECT_FALSE(platform::PathExists(UserFolder() + kSupportParameterFile));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(platform::PathExists(ProgramFolder() + "ran.txt"));
    EXPECT_NE(ErrorLog().find("[E]_[KLVD_00000004]"), std::string::npos);
}

TEST_F(SupportToolProcessTest, PdfPagesAreReadableWithThePdfLibrary) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->IsPdfReadable(), 1);
    EXPECT_EQ(app->IsAcrobat6(), 0);
}

}  // namespace

}  // namespace kelva::shell::testing
