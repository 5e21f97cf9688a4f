// The options sheet's reading-aloud, hiragana, input-support, menu and
// other pages in a test's own Kelva on a virtual display, driven by real
// keys and clicks: every page reached by the keyboard alone, the speed and
// the menu pattern set there (the menu bar changes at once), the hiragana
// choices stored as their values with the preview's files gone afterwards,
// a number out of range holding its page only while its option is on, a
// first page over the limit refused, and a faster speed heard as shorter
// speech of the same text with the real voice.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "dialogs/option_etc_page.h"
#include "dialogs/option_hiragana_page.h"
#include "dialogs/option_menu_page.h"
#include "dialogs/option_sheet.h"
#include "dialogs/option_speech_page.h"
#include "dialogs/option_support_page.h"
#include "foundation/ui/message_box.h"
#include "option_sheet_fixture.h"
#include "platform/file_io.h"
#include "platform/wave_out.h"
#include "shell/menu_bar.h"
#include "shell/shell_ids.h"
#include "shell/speech_voice.h"
#include "testing/test_support.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;
using dialogs::COptionSheet;
using WhenSheetOpens = WhenActive<COptionSheet>;
using WhenBoxOpens = WhenActive<foundation::CMessageBoxDlg>;

// Drives the options sheet through X key and mouse events, then compares its controls, the live
// options and the saved file. A test first arms a script that waits for the sheet, then presses
// F1; the script acts on the pages, notes what it sees in the test's variables and closes the
// sheet. SheetDone pumps messages until that is over, and the main checks follow. The speech test
// works the same way, with a reading into a WAV file before and after.
constexpr unsigned long kEnd = 0xff57, kUp = 0xff52;

class OptionPagesGuiProcessTest : public OptionSheetGuiTest {
  protected:
    // The cast is unchecked, so the main frame's window must be a GtkFrameWindow.
    GtkFrameWindow& Window() { return static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()); }
    // The next page by Ctrl+Tab; its index after.
    static int NextPage(XInput& x, COptionSheet& sheet) {
        PressKeys(x, {xkey::kControl, xkey::kTab});
        // The condition is never true, so this pumps for the full 200 ms and gives the keys time
        // to act. A page that refuses to be left shows as an unchanged index.
        ui::PumpUntil([] { return false; }, 200ms);
        return sheet.GetActiveIndex();
    }
    // Only sends the key. The script has to be armed beforehand, or nothing would work the sheet
    // once it opens.
    void OpenSheet(XInput& x) { PressKeys(x, {0xffbe}); }  // F1
    bool SheetDone(const WhenSheetOpens& script) {
        // Both parts are needed: the dialog flag is also clear before the sheet opens, and the
        // script can end while the sheet is still closing. The limit covers the whole script.
        return ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 90s);
    }
    // Counts the names that contain the preview's mark. If the folder cannot be opened the loop
    // has no entries, so the answer is 0.
    int PreviewFilesInTemp() {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(UserFolder() + "Temp", ec))
            n += e.path().filename().string().find("CV_SAMPLE_HIRA") != std::string::npos;
        return n;
    }
};

TEST_F(OptionPagesGuiProcessTest, KeyboardAloneSetsSpeedAndMenuPatternAndTheBarChangesAtOnce) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    CMenuBar* bar = Window().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The index starts at 0, so 7 is the eighth button. It must be visible now, or its absence
    // after the change would prove nothing.
    ASSERT_TRUE(bar->IsShown(7));  // the first pattern shows the favourites
    Keep(FrameWnd(), "options-menu-pattern1-bar.png");
    // Filled by the script through references. An ASSERT in the script leaves the script alone,
    // not the test, so these start with values that a complete run would not leave.
    std::vector<int> pages;
    int speedShown = -1;
    bool pattern3Checked = false;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        // The reading-aloud page: the speed slider to the far right.
        pages.push_back(NextPage(x, sheet));
        ui::CSliderCtrl& speed = sheet.SpeechPage().Slider(dialogs::IDC_SPEED_SLIDER);
        // End acts on the control with the focus, so the slider has to be reached first.
        ASSERT_TRUE(TabTo(x, &speed));
        PressKeys(x, {kEnd});
        // Taken from the page while the sheet is open; the stored option is checked separately
        // after OK.
        speedShown = sheet.SpeechPage().Controls().speed;
        Keep(sheet, "options-speech-page.png");
        // The hiragana page with its preview.
        pages.push_back(NextPage(x, sheet));
        // The preview loads while messages are pumped. Waiting for the load and then for the paint
        // keeps the kept picture from showing an empty preview.
        ui::PumpUntil([&] { return sheet.HiraganaPage().PreviewLoads() >= 1; }, kSheetLoadWait);
        sheet.HiraganaPage().Preview().WaitForPaint();
        Keep(sheet, "options-hiragana-page.png");
        pages.push_back(NextPage(x, sheet));
        Keep(sheet, "options-support-page.png");
        // The menu page: the third pattern by Tab and Enter.
        pages.push_back(NextPage(x, sheet));
        ui::CWnd* third = sheet.MenuPage().GetDlgItem(dialogs::IDC_PATTERN_3);
        ASSERT_TRUE(TabTo(x, third));
        // With the focus on the pattern's button, Enter picks the pattern and the sheet stays
        // open, as the next steps need.
        PressKeys(x, {xkey::kReturn});
        pattern3Checked = sheet.MenuPage().Controls().pattern == dialogs::IDC_PATTERN_3;
        Keep(sheet, "options-menu-page.png");
        pages.push_back(NextPage(x, sheet));
        Keep(sheet, "options-etc-page.png");
        ASSERT_TRUE(TabTo(x, sheet.GetButton(IDOK)));
        PressKeys(x, {xkey::kReturn});
    });
    OpenSheet(x);
    ASSERT_TRUE(SheetDone(script));
    // The sheet opens on page 0, so five steps of Ctrl+Tab pass 1 to 5 in order.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(speedShown, 9);
    EXPECT_TRUE(pattern3Checked);

    const foundation::COptionData& options = app->GetOptions();
    // The far right of the slider is 9, the same number on the control, in the live options and in
    // the file.
    EXPECT_EQ(options.m_speech.m_speed, 9u);
    EXPECT_EQ(options.m_menu.m_pattern, "パターン３");
    // The bar lost buttons 1, 2, 8, 14 and 15 at once.
    for (int i = 0; i < CMenuBar::kButtons; ++i) {
        // Indexes count from 0, so buttons 1, 2, 8, 14 and 15 are 0, 1, 7, 13 and 14. The loop
        // covers the whole bar, so a button hidden by mistake fails too.
        const bool hidden = i == 0 || i == 1 || i == 7 || i == 13 || i == 14;
        EXPECT_EQ(bar->IsShown(i), !hidden) << "button " << i + 1;
    }
    Keep(FrameWnd(), "options-menu-pattern3-bar.png");
    // A separate object reads the file back, which shows the values were written and not just held
    // in memory. The path must be set before Load.
    foundation::COptionData saved;
    saved.SetPath(UserFolder());
    saved.Load();
    EXPECT_EQ(saved.m_speech.m_speed, 9u);
    EXPECT_EQ(saved.m_menu.m_pattern, "パターン３");
    // Entry 13 belongs to button 14, one of those the third pattern hides.
    EXPECT_EQ(saved.m_menu.m_buttonFlags[13], "しない");
}

// The labels clicked and the values stored differ: "小学校低学年" is kept as "小学２年" and "吹き出し" as
// "ツールチップ".
TEST_F(OptionPagesGuiProcessTest, HiraganaChoicesStoreTheirValuesAndThePreviewFilesGo) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    int loadsBefore = -1, loadsAfter = -1, filesWhileOpen = -1;
    std::string levelApplied, formApplied;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        ClickOn(x, *sheet.GetTab(2));
        ASSERT_EQ(sheet.GetActiveIndex(), 2);
        dialogs::COptionHiraganaPage& page = sheet.HiraganaPage();
        // The first load must be over before the count is taken, or it would be mistaken for the
        // answer to a click.
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        loadsBefore = page.PreviewLoads();
        ClickOn(x, *page.GetDlgItem(2122));  // "小学校低学年"
        ClickOn(x, *page.GetDlgItem(2504));  // "吹き出し"
        // Two choices mean two more loads: from 1, for example, the wait ends at 3.
        ui::PumpUntil([&] { return page.PreviewLoads() >= loadsBefore + 2; }, kSheetLoadWait);
        loadsAfter = page.PreviewLoads();
        // Counted while the sheet is still open, since closing it removes the files.
        filesWhileOpen = PreviewFilesInTemp();
        ClickOn(x, *sheet.GetButton(ui::CPropertySheet::kApplyId));
        // Read between Apply and Cancel, so the values must have come from Apply with the sheet
        // still open.
        levelApplied = app->GetOptions().m_hiragana.m_level;
        formApplied = app->GetOptions().m_hiragana.m_form;
        ClickOn(x, *sheet.GetButton(IDCANCEL));
    });
    OpenSheet(x);
    ASSERT_TRUE(SheetDone(script));
    EXPECT_EQ(loadsAfter, loadsBefore + 2);
    // Each choice replaced the preview's files by new ones.
    EXPECT_EQ(filesWhileOpen, 1);
    EXPECT_EQ(levelApplied, "小学２年");
    EXPECT_EQ(formApplied, "ツールチップ");
    // Closing by Cancel clears the preview's files as well.
    EXPECT_EQ(PreviewFilesInTemp(), 0);
}

// The delay starts at 1, outside the page's range of 3 to 60. The same number is let through while
// the dwell click is off and refused once it is on.
TEST_F(OptionPagesGuiProcessTest, AnOutOfRangeDelayHoldsThePageOnlyWhileTheDwellClickIsOn) {
    ASSERT_TRUE(StartOnPage());
    foundation::CCvOptionSupportData& support = app->GetOptions().m_support;
    support.m_dwellClick = "しない";
    support.m_dwellTime = 1;  // the dwell click itself takes it
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::string shown, message, afterSpin;
    int leftWhileOff = -1, stayedWhileOn = -1;
    bool focusOnDelay = false;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        ClickOn(x, *sheet.GetTab(3));
        dialogs::COptionSupportPage& page = sheet.SupportPage();
        // The page shows the stored 1 as it is and does not move it into the range.
        shown = page.Edit(dialogs::IDC_DWELL_DELAY).GetText();
        // Reaches page 4, as the delay is not checked while its option is off.
        leftWhileOff = NextPage(x, sheet);
        ClickOn(x, *sheet.GetTab(3));
        ClickOn(x, *page.GetDlgItem(dialogs::IDC_DWELL_YES));
        // Armed before the next Ctrl+Tab, because that key brings up the message and Enter must
        // then be pressed to close it.
        WhenBoxOpens box([&](foundation::CMessageBoxDlg& dlg) {
            message = dlg.GetText();
            PressKeys(x, {xkey::kReturn});
        });
        NextPage(x, sheet);
        ASSERT_TRUE(ui::PumpUntil([&] { return box.Ran(); }, 10s));
        // Time for the sheet to settle after the message closes, before its page and focus are
        // read.
        ui::PumpUntil([] { return false; }, 300ms);
        stayedWhileOn = sheet.GetActiveIndex();
        ui::CEdit& delay = page.Edit(dialogs::IDC_DWELL_DELAY);
        // Must be read before the test sets the focus itself below, or it would say nothing about
        // what the refusal did.
        focusOnDelay = ui::CWnd::GetFocus() == &delay;
        // Typed over the selection, then one up by the arrows and one by
        // the key.
        delay.SetFocus();
        // Selected so that the typed digits replace the old 1 instead of joining it.
        delay.SelectAll();
        PressKeys(x, {'1'});
        PressKeys(x, {'2'});
        // The upper arrow, then the key.
        ui::CSpinButtonCtrl& spin = page.Spin(dialogs::IDC_DWELL_SPIN);
        const POINT middle = ScreenMiddle(spin);
        // A quarter of the height above the middle is the centre of the upper arrow: for a control
        // 20 high, 5 above its middle.
        x.MoveTo(middle.x, middle.y - spin.GetClientRect().bottom / 4);
        ui::PumpUntil([] { return false; }, 100ms);
        x.Click();
        ui::PumpUntil([] { return false; }, 200ms);
        // The value goes from the typed 12 to 13 by the arrow and to 14 by this key.
        PressKeys(x, {kUp});
        afterSpin = delay.GetText();
        Keep(sheet, "options-support-page-dwell-on.png");
        // 14 lies within 3 to 60, so OK now closes the sheet with the dwell click on.
        ClickOn(x, *sheet.GetButton(IDOK));
    });
    OpenSheet(x);
    ASSERT_TRUE(SheetDone(script));
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(leftWhileOff, 4);
    EXPECT_EQ(message, "3 から 60 までの整数を入力してください。");
    EXPECT_EQ(stayedWhileOn, 3);
    EXPECT_TRUE(focusOnDelay);
    EXPECT_EQ(afterSpin, "14");
    EXPECT_EQ(app->GetOptions().m_support.m_dwellClick, "する");
    EXPECT_EQ(app->GetOptions().m_support.m_dwellTime, 14);
}

TEST_F(OptionPagesGuiProcessTest, FirstPageOverTheLimitIsRefusedAndCurrentPageTakesTheFrameUrl) {
    ASSERT_TRUE(StartOnPage());
    const std::string before = app->GetOptions().m_etc.m_firstPage;
    const std::string url = app->GetMainFrame()->GetLocationURL();
    // The frame's address must fit the limit itself, or the second OK would be refused too and the
    // script could not close the sheet.
    ASSERT_LE(url.size(), 128u);
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::string message, editAfterRefusal, editAfterCurrent;
    bool openAfterRefusal = false;
    int pageAfterRefusal = -1;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        ClickOn(x, *sheet.GetTab(5));
        dialogs::COptionEtcPage& page = sheet.EtcPage();
        // The address has 19 characters before the filling, and 19 + 110 = 129 is just one over
        // the limit of 128.
        page.FirstPageEdit().SetWindowText("http://example.com/" + std::string(110, 'a'));
        WhenBoxOpens box([&](foundation::CMessageBoxDlg& dlg) {
            message = dlg.GetText();
            PressKeys(x, {xkey::kReturn});
        });
        ClickOn(x, *sheet.GetButton(IDOK));
        ASSERT_TRUE(ui::PumpUntil([&] { return box.Ran(); }, 10s));
        ui::PumpUntil([] { return false; }, 300ms);
        // The refused OK leaves the sheet running on the same page, which the remaining steps rely
        // on.
        openAfterRefusal = sheet.IsModalRunning();
        pageAfterRefusal = sheet.GetActiveIndex();
        // The refusal puts the former address back. This has to be read before the next click
        // replaces it.
        editAfterRefusal = page.FirstPageEdit().GetText();
        ClickOn(x, *page.GetDlgItem(dialogs::IDC_CURRENT_PAGE));
        editAfterCurrent = page.FirstPageEdit().GetText();
        ClickOn(x, *sheet.GetButton(IDOK));
    });
    OpenSheet(x);
    ASSERT_TRUE(SheetDone(script));
    EXPECT_EQ(message, "URLは半角１２８文字以内です。");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(pageAfterRefusal, 5);
    EXPECT_EQ(editAfterRefusal, before);
    EXPECT_EQ(editAfterCurrent, url);
    EXPECT_EQ(app->GetOptions().m_etc.m_firstPage, url);
}

// The real voice and language dictionary from the program folder, as the
// reading tests use them.
class OptionSpeechGuiProcessTest : public OptionPagesGuiProcessTest {
  protected:
    // The voice is linked first: without it the test is skipped before the base class sets
    // anything up. The message handler turns whatever the voice reports into a failure with the
    // error log, so no box waits for an answer.
    void SetUp() override {
        if (const std::string missing = LinkRealVoice(); !missing.empty())
            GTEST_SKIP() << "this build tree has no " << missing;
        CSpeechVoice::SetMessageBoxHandler([this](const std::string& text, int) {
            ADD_FAILURE() << text << "\n" << ErrorLog();
        });
        OptionPagesGuiProcessTest::SetUp();
    }
    // The handler refers to this fixture and must not outlive it; the sound output goes back from
    // the WAV file to the default.
    void TearDown() override {
        platform::SetWaveOutBackend(platform::WaveOutBackend::Default);
        CSpeechVoice::SetMessageBoxHandler(nullptr);
    }
    // Reads the page aloud into a WAV file; its samples.
    size_t ReadInto(const std::string& wav) {
        // The output must point to the file before the reading starts.
        platform::SetWaveOutBackend(platform::WaveOutBackend::WavFile, wav);
        platform::SendMessage(app->GetMainFrame()->Handle(), WM_COMMAND, ID_MENU_READ, 0);
        CMenuBar* bar = Window().GetMenuBar();
        // Waits for the start and then for the end, as the bar also says "not reading" before the
        // voice begins. If either wait runs out the result is 0 samples.
        if (!ui::PumpUntil([&] { return bar->IsReading(); }, 10s)) return 0;
        if (!ui::PumpUntil([&] { return !bar->IsReading(); }, 60s)) return 0;
        std::string error;
        // The file is finished before it is read back for its samples.
        EXPECT_TRUE(platform::FinishWaveOutFile(error)) << error;
        return kelva::testing::ReadWav(wav).samples.size();
    }
};

TEST_F(OptionSpeechGuiProcessTest, AFasterSpeedOnThePageReadsTheSameTextInAShorterWav) {
    const std::string page = Page("speech.html",
                                  "<html><head><title>速さ</title></head><body>"
                                  "<p>明日の昼頃から、新しくできた博物館に出かけましょう。</p>"
                                  "</body></html>");
    ASSERT_TRUE(Start({page}));
    ASSERT_TRUE(ui::PumpUntil([&] { return View()->GetPageLoadCount() >= 1; }, kSheetLoadWait));
    // The keys sent later go to the active window, so the frame must be active first.
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &FrameWnd(); }, 3s));
    foundation::CCvOptionSpeechData& speech = app->GetOptions().m_speech;
    // Pauses between paragraphs are turned off, leaving the speaking speed as the difference
    // between the two readings. speech refers to the live options, so it also shows what OK
    // stores.
    speech.m_pauseAtParagraph = "しない";
    speech.m_speed = 5;
    kelva::testing::TempFolder out{"speed-wav"};
    const size_t before = ReadInto(out.Path() + "/speed5.wav");
    // A first reading of 0 samples would leave nothing to compare with.
    ASSERT_GT(before, 0u);

    XInput x;
    ASSERT_TRUE(x.Ok());
    WhenSheetOpens script([&](COptionSheet& sheet) {
        NextPage(x, sheet);
        ASSERT_TRUE(TabTo(x, &sheet.SpeechPage().Slider(dialogs::IDC_SPEED_SLIDER)));
        PressKeys(x, {kEnd});
        ASSERT_TRUE(TabTo(x, sheet.GetButton(IDOK)));
        PressKeys(x, {xkey::kReturn});
    });
    OpenSheet(x);
    ASSERT_TRUE(SheetDone(script));
    ASSERT_EQ(speech.m_speed, 9u);
    const size_t after = ReadInto(out.Path() + "/speed9.wav");
    const unsigned rate = kelva::testing::ReadWav(out.Path() + "/speed9.wav").rate;
    std::printf("the same text: %.2f s at speed 5, %.2f s at speed 9\n", double(before) / rate,
                double(after) / rate);
    // Needed beside the next check, because a failed reading of 0 samples would also count as
    // shorter.
    EXPECT_GT(after, 0u);
    // Asks for a clear difference of more than a tenth: after 100000 samples at speed 5, speed 9
    // must give fewer than 90000.
    EXPECT_LT(after, before * 9 / 10);
}

}  // namespace
}  // namespace kelva::shell::testing
