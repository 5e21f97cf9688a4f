// Start-up and shut-down of the application object, its files and its
// command line, with fake frame windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "foundation/signed_message.h"
#include "foundation/trust_anchor.h"
#include "platform/named_mutex.h"
#include "shell_fixture.h"

namespace kelva::shell::testing {

namespace {

using AppStartupTest = ShellTest;

// Follows one whole run: the services are replaced by recorders, the program starts, queued
// messages run, the window is closed, and ExitInstance ends it. The files are read after that last
// step, since it is the end of the run that is being checked.
TEST_F(AppStartupTest, StartsWithAMaximisedFrameAndEndsSavingItsFiles) {
    std::vector<std::string> calls;
    AppServices& services = GetAppServices();
    // The two digits tell whether each folder was the right one, so "hiragana 11" means both were.
    // The recorders hold a reference to the local list and must not be called after this test.
    services.initHiraganaConverter = [&](const std::string& program, const std::string& user) {
        calls.push_back("hiragana " + std::to_string(program == ProgramFolder()) +
                        std::to_string(user == UserFolder()));
        return true;
    };
    services.termHiraganaConverter = [&] { calls.push_back("hiragana end"); };
    services.startDwellClick = [&] { calls.push_back("dwell"); };
    services.destroyDwellClick = [&] { calls.push_back("dwell end"); };

    // Emptied first, so that the identity found after Start must have been set by Start.
    foundation::CSignedMessage::SetAdministratorIdentity({});
    ASSERT_TRUE(Start());
    // Administrator-signed data can pass: the identity is the trust
    // certificate's.
    EXPECT_EQ(foundation::CSignedMessage::GetAdministratorIdentity().commonName,
              foundation::CSignedMessage::AdministratorIdentityOf(
                  foundation::BuiltInTrustCertificate())
                  .commonName);
    // Without this check, two empty names would pass the comparison above.
    EXPECT_FALSE(foundation::CSignedMessage::GetAdministratorIdentity().commonName.empty());
    CCorvaneFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    FakeFrameWindow& window = WindowOf(frame);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.maximized);  // no place saved yet
    EXPECT_EQ(window.title, "Kelva V01L40");
    EXPECT_FALSE(window.menu);  // a new frame has no menu until F12
    // With no command line the start page is the first page option.
    EXPECT_EQ(app->GetStartUrl(), app->GetOptions().m_etc.m_firstPage);
    // The user's copies of the speech dictionaries, and the folder for
    // temporary files.
    EXPECT_EQ(Read(UserFolder() + "VoFile/Kelvausr.lad"), "[LinguisticDictionary]\r\n");
    EXPECT_TRUE(platform::StatPath(UserFolder() + "Temp")->isFolder);
    pump.RunPending();  // the input support starts
    EXPECT_EQ(calls, (std::vector<std::string>{"hiragana 11", "dwell"}));
    EXPECT_GE(window.broughtToTop, 1);
    EXPECT_NE(ErrorLog().find("[I]_[COMN_00000001]起動しました。"), std::string::npos);

    // Puts the fake window into an ordinary state with a known rectangle, so the values 10 and 620
    // can be looked for in the saved file.
    window.maximized = false;
    window.rect = RECT{10, 20, 810, 620};
    app->AddInputUrl("http://example.jp/");
    // The close is posted, so it takes effect when the pump runs. The quit must have been seen
    // before ExitInstance is called.
    platform::PostMessage(frame->Handle(), WM_CLOSE, 0, 0);
    pump.RunPending();
    EXPECT_TRUE(pump.QuitSeen());
    EXPECT_EQ(app->ExitInstance(0), 0);
    // The converter is shut down last. Checking the final entry alone leaves open what was
    // recorded before it.
    EXPECT_EQ(calls.back(), "hiragana end");
    EXPECT_NE(ErrorLog().find("[I]_[COMN_00000002]終了しました。"), std::string::npos);
    std::string winInfo = Read(UserFolder() + "WinInfo.dat");
    EXPECT_NE(winInfo.find("左=10"), std::string::npos) << winInfo;
    EXPECT_NE(winInfo.find("下=620"), std::string::npos) << winInfo;
    EXPECT_EQ(Read(UserFolder() + "InputURL.dat"), "http://example.jp/\r\n");
    EXPECT_NE(Read(UserFolder() + "Option.dat"), "<missing>");
}

TEST_F(AppStartupTest, ASavedPlaceOpensTheFrameThereNotMaximised) {
    foundation::CreateFolderPath(UserFolder());
    // A place of 600 by 500: 630 - 30 and 540 - 40. The rectangle handed to Create is checked, so
    // the frame must open there and not be moved afterwards.
    Write(UserFolder() + "WinInfo.dat", "[フレーム]\r\n左=30\r\n上=40\r\n右=630\r\n下=540\r\n");
    ASSERT_TRUE(Start());
    FakeFrameWindow& window = WindowOf(app->GetMainFrame());
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(window.createRect.left, 30);
    EXPECT_EQ(window.createRect.bottom, 540);
}

TEST_F(AppStartupTest, MissingOrDamagedSettingsGiveDefaultsAndALogLine) {
    foundation::CreateFolderPath(UserFolder());
    // The length is passed because the text begins with a zero byte; without it the string would
    // end there and the file would be empty instead of damaged.
    Write(UserFolder() + "Option.dat", std::string("\0\xFF\x81[その他\r\n右クリック=しない", 27));
    // The right edge lies left of the left edge, 100 - 500 = -400, and top and bottom are equal,
    // so the file can be read but holds no usable rectangle.
    Write(UserFolder() + "WinInfo.dat", "[フレーム]\r\n左=500\r\n上=0\r\n右=100\r\n下=0\r\n");
    ASSERT_TRUE(Start());
    std::string log = ErrorLog();
    // A damaged file and an absent one are logged with different texts, and neither stops the
    // start.
    EXPECT_NE(log.find("Option.dat 壊れています。既定値を使います。"), std::string::npos) << log;
    EXPECT_NE(log.find("Config.dat ファイルがありません。"), std::string::npos) << log;
    EXPECT_EQ(app->GetOptions().m_etc.m_maximize, "しない");
    // A rectangle without width counts as none: the frame opens maximised.
    EXPECT_TRUE(WindowOf(app->GetMainFrame()).maximized);
}

TEST_F(AppStartupTest, ValuesThatWouldMakeTheProgramUnusableAreBroughtBackAndRepaired) {
    foundation::CreateFolderPath(UserFolder());
    // The width would be 2147483647 + 2147483648 = 4294967295, more than a signed 32-bit number
    // holds, where it would wrap to -1. Such a place must count as none.
    Write(UserFolder() + "WinInfo.dat",
          "[フレーム]\r\n左=-2147483648\r\n上=-2147483648\r\n右=2147483647\r\n下=2147483647\r\n");
    // The zoom has 14 digits and does not fit into 32 bits. It is expected to end at the
    // configured maximum, and not at a wrapped value.
    Write(UserFolder() + "Option.dat", "[色と大きさ]\r\n拡大率=99999999999999\r\n");
    ASSERT_TRUE(Start());
    // The frame opens at its default place and size, with a page area.
    FakeFrameWindow& window = WindowOf(app->GetMainFrame());
    EXPECT_TRUE(window.maximized);
    EXPECT_EQ(app->GetOptions().m_colorSize.m_zoom, app->GetConfig().m_maxZoom);
    // The settings are written on the way out, so the run has to be closed before the files can
    // show the repaired values.
    platform::PostMessage(app->GetMainFrame()->Handle(), WM_CLOSE, 0, 0);
    pump.RunPending();
    EXPECT_EQ(app->ExitInstance(0), 0);
    // Written back in range.
    EXPECT_EQ(Read(UserFolder() + "Option.dat").find("4294967295"), std::string::npos);
    // 600 is the configured maximum as it appears in the file; 4294967295, the largest unsigned
    // 32-bit number, must not be written in its place.
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("拡大率=600"), std::string::npos) << Read(UserFolder() + "Option.dat");
    EXPECT_EQ(Read(UserFolder() + "WinInfo.dat").find("2147483647"), std::string::npos);
}

TEST_F(AppStartupTest, ARunningSupportToolEndsTheStartSilently) {
    // Handshake between the two threads: 0 at first, 1 once the holder has the mutex, 2 when it
    // may let go. Without the wait for 1, Start could run before the mutex is taken.
    std::atomic<int> state{0};
    // Another thread plays the support tool, so that the mutex has a different owner from the
    // thread that calls Start.
    std::thread holder([&] {
        platform::NamedMutex mine(kSupportToolMutex);
        mine.Lock();
        state = 1;
        while (state != 2) std::this_thread::yield();
        mine.Unlock();
    });
    while (state != 1) std::this_thread::yield();
    // These checks go on after a failure. One that left the test here would destroy a thread not
    // yet joined, which ends the whole process.
    EXPECT_FALSE(Start());
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(ErrorLog(), "");  // nothing logged, nothing shown
    state = 2;
    // Joining makes sure that the mutex has been released before the second start tries it.
    holder.join();
    EXPECT_TRUE(Start());  // the tool has gone
}

TEST_F(AppStartupTest, AConverterThatCannotStartEndsTheStart) {
    // Stands for a converter that cannot be set up. The start must stop with exit code 1 and a log
    // line, before a main frame exists.
    GetAppServices().initHiraganaConverter = [](const std::string&, const std::string&) {
        return false;
    };
    EXPECT_FALSE(Start());
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(ErrorLog().find("[E]_[COMN_30000005]"), std::string::npos);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

// Goes through several starts on the same folders, each building on the files the one before left
// behind, so the order of the steps matters.
TEST_F(AppStartupTest, AMissingDictionaryToCopyEndsTheStart) {
    platform::DeleteFile(ProgramFolder() + "VOFILE/Kelvasys.lad");
    EXPECT_FALSE(Start());
    EXPECT_NE(ErrorLog().find("[E]_[COMN_30000007]音声合成ユーザ辞書のコピーに失敗しました。"),
              std::string::npos);

    // The hiragana user dictionary, once the conversion chain asks for it.
    Write(ProgramFolder() + "VOFILE/Kelvasys.lad", "[LinguisticDictionary]\r\n");
    // Two files are asked for but only the first is there. The start fails at the second, and the
    // first has already been copied and remains.
    GetAppServices().hiraganaUserDictionaries = {"CvUserQelDic.idx", "CvUserQelDic.dic"};
    Write(ProgramFolder() + "CvUserQelDic.idx", "idx");
    EXPECT_FALSE(Start());
    EXPECT_NE(ErrorLog().find("[E]_[COMN_30000008]"), std::string::npos);
    EXPECT_EQ(Read(UserFolder() + "QelFile/CvUserQelDic.idx"), "idx");
    Write(ProgramFolder() + "CvUserQelDic.dic", "dic");
    // Replaces the copy from the failed start with other text. The next start must fill in the
    // missing file without overwriting the one that exists.
    Write(UserFolder() + "QelFile/CvUserQelDic.idx", "the user's own");
    EXPECT_TRUE(Start());
    EXPECT_EQ(Read(UserFolder() + "QelFile/CvUserQelDic.idx"), "the user's own");  // kept
    EXPECT_EQ(Read(UserFolder() + "QelFile/CvUserQelDic.dic"), "dic");

    // Replacements left by a copy that was killed while writing go; a file
    // of the same look written by a running copy stays.
    const std::string stale = UserFolder() + "WinInfo.dat.4194305.0.17.tmp";
    // The number after the file name is the writer's process id. This one is the test's own and so
    // belongs to a running process; the 4194305 in the stale name is above the largest id Linux
    // gives out.
    const std::string live = UserFolder() + "Option.dat." + std::to_string(getpid()) + ".0.1.tmp";
    Write(stale, "half");
    Write(live, "being written");
    EXPECT_TRUE(Start());
    EXPECT_FALSE(platform::PathExists(stale));
    EXPECT_TRUE(platform::PathExists(live));
}

TEST_F(AppStartupTest, TheCommandLineChoosesTheStartPage) {
    foundation::CreateFolderPath(UserFolder() + "Temp/");
    const std::string navigate = UserFolder() + "Temp/navigate.dat";
    // 423 characters, 23 and then 400, so a short fixed buffer on the way through the file would
    // show as a cut address.
    std::string longUrl = "http://example.jp/page?" + std::string(400, 'q');
    ASSERT_TRUE(app->WriteNavigateFile(longUrl));
    EXPECT_EQ(Read(navigate), "[navigate]\nNavigateURL=" + longUrl);

    // The switch is matched without regard to case and uses the file up, even when its address is
    // empty and the first page option applies. An address given beside the switch wins and leaves
    // the file untouched. A path from the root becomes a file address, and a space in an address
    // is kept.
    struct Case {
        std::vector<std::string> args;
        const char* fileContent;  // null: no file
        std::string startUrl;     // empty: the first page option
        bool fileStays;
    } cases[] = {
        {{"/navigate"}, "[navigate]\nNavigateURL=http://a.jp/", "http://a.jp/", false},
        {{"/NAVIGATE"}, "[navigate]\nNavigateURL=", "", false},
        {{"/navigate"}, nullptr, "", false},
        {{"/navigate", "http://b.jp/"},
         "[navigate]\nNavigateURL=http://a.jp/",
         "http://b.jp/",
         true},
        {{"/home/user/page.html"}, nullptr, "file:///home/user/page.html", false},
        {{"http://c.jp/a b"}, nullptr, "http://c.jp/a b", false},
        {{}, nullptr, "", false},
    };
    for (const Case& c : cases) {
        // One case leaves its file in place, so each starts by removing what may be there.
        platform::DeleteFile(navigate);
        if (c.fileContent) Write(navigate, c.fileContent);
        // A new application object for each case keeps the start address of one from reaching the
        // next. It needs its own window factory, as the fixture's belongs to another object.
        auto fresh = std::make_unique<CCorvaneApp>();
        fresh->SetWindowFactory([] { return std::make_unique<FakeFrameWindow>(); });
        int code = 0;
        ASSERT_TRUE(fresh->InitInstance(c.args, &code));
        std::string expected =
            c.startUrl.empty() ? fresh->GetOptions().m_etc.m_firstPage : c.startUrl;
        EXPECT_EQ(fresh->GetStartUrl(), expected) << (c.args.empty() ? "" : c.args[0]);
        // Where a case wrote no file, this shows that the start did not create one.
        EXPECT_EQ(platform::PathExists(navigate), c.fileStays);
    }
    // The long address of the file is read whole.
    Write(navigate, "[navigate]\nNavigateURL=" + longUrl);
    ASSERT_TRUE(Start({"/navigate"}));
    EXPECT_EQ(app->GetStartUrl(), longUrl);
}

TEST_F(AppStartupTest, TheAddressHistoryKeepsAHundredEntriesOnDisk) {
    foundation::CreateFolderPath(UserFolder());
    std::string file;
    for (int i = 0; i < 150; ++i) file += "http://site" + std::to_string(i) + ".jp/\r\n";
    file += "\r\n";  // an empty line is an entry too
    Write(UserFolder() + "InputURL.dat", file);
    ASSERT_TRUE(Start());
    // 150 addresses and the empty line make 151: loading does not cut the list. The limit of 100
    // shows in the saved file.
    EXPECT_EQ(app->GetInputHistory().size(), 151u);
    EXPECT_EQ(app->GetInputHistory().back(), "");
    EXPECT_FALSE(app->AddInputUrl("HTTP://SITE3.JP/"));  // already there, ignoring case
    EXPECT_TRUE(app->AddInputUrl("http://new.jp/"));
    ASSERT_TRUE(app->SaveInputUrl());
    std::string saved = Read(UserFolder() + "InputURL.dat");
    // Each entry ends with one line feed, so counting them counts the entries.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 100);
    // The new address is 14 characters and its line end 2, so the first 16 bytes show that it was
    // put in front.
    EXPECT_EQ(saved.substr(0, 16), "http://new.jp/\r\n");

    // A shorter history leaves nothing of the longer file behind it.
    Write(UserFolder() + "InputURL.dat", "a\r\nb\r\nc");
    ASSERT_TRUE(app->LoadInputUrl());
    EXPECT_EQ(app->GetInputHistory(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(app->SaveInputUrl());
    EXPECT_EQ(Read(UserFolder() + "InputURL.dat"), "a\r\nb\r\nc\r\n");
}

TEST_F(AppStartupTest, AnUnreadableHistoryStopsTheStartWithAWarning) {
    // The closing slash makes a folder with the history file's name. The path then exists but
    // cannot be read, unlike a history that is simply absent, with which the other tests start.
    foundation::CreateFolderPath(UserFolder() + "InputURL.dat/");  // a folder, not a file
    EXPECT_FALSE(Start());
    EXPECT_NE(ErrorLog().find("[W]_[COMN_20000001]ファイル入出力エラー:"), std::string::npos);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

}  // namespace

}  // namespace kelva::shell::testing
