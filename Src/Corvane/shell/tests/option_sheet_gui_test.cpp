// The options sheet opened from Kelva on a virtual display: F1 opens it
// over the frame, a colour chosen by the keyboard alone or by the pointer
// recolours the preview and, once applied, the page the frame shows;
// cancel changes nothing; "User.css" seeds the swatches and is written
// back with the chosen colours; a held Enter clicks once.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "dialogs/option_color_size_page.h"
#include "dialogs/option_hiragana_page.h"
#include "dialogs/option_sheet.h"
#include "input.h"
#include "option_sheet_fixture.h"
#include "platform/file_io.h"
#include "screenshot.h"
#include "shell/gtk_frame_window.h"
#include "shell/corvane_view.h"
#include "shell/hiragana_client.h"
#include "shell/shell_ids.h"
#include "ui/frame.h"
#include "ui/keyboard.h"
#include "ui/message_loop.h"
#include "ui/pointer.h"
#include "x11_input.h"

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;
using dialogs::COptionColorSizePage;
using dialogs::COptionSheet;

using WhenSheetOpens = WhenActive<COptionSheet>;

// The tests open the sheet with F1 and work it from inside its own modal loop. Each one loads a
// page, arms a WhenSheetOpens script, presses F1 and then pumps until the script has started and
// the dialog flag is down. The script has to be armed before F1, because the key can hold its
// caller until the sheet closes. Inside, it drives the controls, copies what it sees into the
// test's locals by reference, and closes the sheet as its last step. The expectations after the
// pump compare those locals with the options, the files and the page. PageShot and PreviewShot
// poll the screen, since painting lags behind the change that causes it.
struct SwatchColorsSeen {
    COLORREF link = 0, text = 0, back = 0;
};

class OptionSheetGuiProcessTest : public OptionSheetGuiTest {
  protected:
    // The page as the screen shows it once shown(shot) holds, or after 10 s.
    template <class Shown>
    ui::testing::Screenshot PageShot(Shown shown) {
        // Running out of time is not a failure here: the last shot is returned as it is, so the
        // caller still has to check its colour. The clock is read after a shot is taken, so there
        // is at least one shot to return.
        auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            View()->Web().WaitForPaint();
            ui::testing::Screenshot shot = ui::testing::Screenshot::Of(View()->Web());
            if ((!shot.Empty() && shown(shot)) || std::chrono::steady_clock::now() > end)
                return shot;
        }
    }
    // Samples ten pixels in from the right and bottom edges, where the page is expected to show
    // bare background: a shot of 800 by 600 is read at (790, 590). The shot must be larger than
    // that margin, so the polling loops test Empty() before they come here.
    static COLORREF Corner(const ui::testing::Screenshot& shot) {
        return shot.Pixel(shot.Width() - 10, shot.Height() - 10);
    }
    // The preview once it shows the background.
    static ui::testing::Screenshot PreviewShot(COptionColorSizePage& page, COLORREF back) {
        auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            page.Preview().WaitForPaint();
            ui::testing::Screenshot shot = ui::testing::Screenshot::Of(page.Preview());
            // The Empty() test comes first because Corner needs pixels to read. The background
            // stands for the whole preview: once the corner has the wanted colour, the new style
            // sheet is taken to be on the screen.
            if ((!shot.Empty() && Corner(shot) == back) || std::chrono::steady_clock::now() > end)
                return shot;
        }
    }
    static COptionColorSizePage& ColorPage(COptionSheet& sheet) { return sheet.ColorSizePage(); }

};

TEST_F(OptionSheetGuiProcessTest, KeyboardAloneChoosesABackgroundThatRecoloursPreviewAndPage) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    const COLORREF cyan = RGB(0xCC, 0xFF, 0xFF);  // the sixth swatch of each grid
    // These start at the failing value. An ASSERT inside the script leaves only the lambda, so the
    // test goes on to its expectations and must find them unmet there too.
    bool previewRecoloured = false, noMouseHook = false, applyEnabled = false;
    std::string title, tab;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        // The first load is awaited before anything is changed, so that the wait for a second load
        // further down can only be met by the preview reloading.
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        title = sheet.GetWindowText();
        tab = sheet.GetTab(0)->GetWindowText();
        noMouseHook = ui::GetProp(sheet, "NoMouseHook") != nullptr;
        // Called only for its wait; the shot is dropped. Without it the picture kept next could
        // show a preview that is not painted yet.
        PreviewShot(page, page.CurrentColors().back);
        Keep(sheet, "options-colour-size-page.png");
        // Tab from wherever the focus is to the background grid's cyan.
        ui::CWnd* target = &page.Swatch(dialogs::IDC_BACK_GRID + 5);
        // The bound keeps a swatch that Tab never reaches from hanging the test: 120 presses with
        // a pump of 120 ms each give up after about 14 seconds, and the assertion below reports
        // it.
        for (int i = 0; i < 120 && ui::CWnd::GetFocus() != target; ++i) PressKeys(x, {xkey::kTab});
        ASSERT_EQ(ui::CWnd::GetFocus(), target);
        PressKeys(x, {xkey::kReturn});
        EXPECT_EQ(page.CurrentColors().back, cyan);
        // Read before OK is pressed, while the chosen colour is still pending.
        applyEnabled = sheet.GetButton(ui::CPropertySheet::kApplyId)->IsWindowEnabled();
        // The colour in CurrentColors changes at once, but the preview follows by loading again,
        // so the shot must wait for this second load.
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 2; }, kSheetLoadWait));
        ui::testing::Screenshot preview = PreviewShot(page, cyan);
        previewRecoloured = Corner(preview) == cyan;
        Keep(sheet, "options-colour-chosen.png");
        // On to OK, and Enter.
        ui::CWnd* ok = sheet.GetButton(IDOK);
        for (int i = 0; i < 60 && ui::CWnd::GetFocus() != ok; ++i) PressKeys(x, {xkey::kTab});
        ASSERT_EQ(ui::CWnd::GetFocus(), ok);
        // This has to be the last step: Enter on OK ends the modal loop, and the sheet must not be
        // used after it.
        PressKeys(x, {xkey::kReturn});
    });
    PressKeys(x, {0xffbe});  // F1
    // Both conditions are needed. Ran() turns true just before the script starts, while the sheet
    // is still open; the dialog flag alone could be down before the sheet has come up.
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    EXPECT_EQ(title, "設定");
    EXPECT_EQ(tab, "色と大きさ");
    EXPECT_TRUE(noMouseHook);
    EXPECT_TRUE(applyEnabled);
    EXPECT_TRUE(previewRecoloured);

    // The options and the frame hold the colour; the page shows it.
    EXPECT_EQ(app->GetOptions().m_colorSize.m_backColor, cyan);
    EXPECT_EQ(app->GetMainFrame()->Options().m_colorSize.m_backColor, cyan);
    // The number is the zero-based place in the grid, so the swatch at IDC_BACK_GRID + 5 gives 5.
    EXPECT_EQ(app->GetMainFrame()->Options().m_colorSize.GetColorNumber(), 5);
    ui::testing::Screenshot shot = PageShot([&](auto& s) { return Corner(s) == cyan; });
    EXPECT_EQ(Corner(shot), cyan);
    // One pixel in the corner could match by chance, so more than half of the area must be near
    // the colour: for 1000 by 700 that is over 350000 pixels. Text and links take up the rest.
    EXPECT_GT(shot.CountNear(RECT{0, 0, shot.Width(), shot.Height()}, cyan),
              shot.Width() * shot.Height() / 2);
    Keep(FrameWnd(), "options-page-recoloured.png");
    // Saved, and "User.css" holds the colours.
    foundation::COptionData saved;
    // A fresh object loaded from the user folder shows what reached the disk, not what the running
    // application holds in memory.
    saved.SetPath(UserFolder());
    saved.Load();
    EXPECT_EQ(saved.m_colorSize.m_backColor, cyan);
    // This also pins the byte order. A COLORREF keeps red in its lowest byte, so this cyan is the
    // number 0x00FFFFCC; written out without swapping it would read #FFFFCC.
    EXPECT_NE(Read(UserFolder() + "User.css").find("background-color:#CCFFFF;"), std::string::npos)
        << Read(UserFolder() + "User.css");
}

TEST_F(OptionSheetGuiProcessTest, PointerClicksChooseTextColourAndApplyKeepsTheSheetOpen) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    const COLORREF navy = RGB(0x00, 0x00, 0x99);
    bool stillOpenAfterApply = false;
    COLORREF frameTextAfterApply = 0;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        // Offsets into a grid count from zero, so this is the nineteenth swatch of the text grid.
        ClickOn(x, page.Swatch(dialogs::IDC_TEXT_GRID + 18));
        EXPECT_EQ(page.CurrentColors().text, navy);
        ClickOn(x, page.ZoomButton(dialogs::IDC_ZOOM_TEXT));
        EXPECT_EQ(page.ZoomButton(dialogs::IDC_ZOOM_TEXT).GetCheck(), BST_CHECKED);
        ClickOn(x, *sheet.GetButton(ui::CPropertySheet::kApplyId));
        stillOpenAfterApply = sheet.IsWindowVisible();
        // Read before Cancel is clicked, so the value can only have come from Apply.
        frameTextAfterApply = app->GetMainFrame()->Options().m_colorSize.m_textColor;
        // Applying leaves nothing pending, so the button goes grey again until the next change.
        EXPECT_FALSE(sheet.GetButton(ui::CPropertySheet::kApplyId)->IsWindowEnabled());
        ClickOn(x, *sheet.GetButton(IDCANCEL));
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    EXPECT_TRUE(stillOpenAfterApply);
    EXPECT_EQ(frameTextAfterApply, navy);
    // Cancel after Apply keeps what was applied.
    EXPECT_EQ(app->GetOptions().m_colorSize.m_textColor, navy);
    EXPECT_EQ(app->GetOptions().m_colorSize.m_zoomMode, "文字を大きくする");
}

TEST_F(OptionSheetGuiProcessTest, CancelChangesNothingAndHeldEnterClicksOnce) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    // The dwell click starts its count afresh when the sheet opens and is
    // armed again once it has gone.
    int resets = 0, restarts = 0;
    // The counters replace the services before F1, so that a call made while the sheet is opening
    // is counted as well.
    GetAppServices().resetDwellClick = [&] { ++resets; };
    GetAppServices().restartDwellClick = [&] { ++restarts; };
    // Zero is an expected result for the restarts, so -1 marks a script that never got as far as
    // reading the counts.
    int resetsInside = -1, restartsInside = -1;
    // Copies, not references: they must keep the values from before the sheet to be compared with
    // afterwards.
    const foundation::CCvOptionColorSizeData before = app->GetOptions().m_colorSize;
    const foundation::CCvOptionColorSizeData frameBefore =
        app->GetMainFrame()->Options().m_colorSize;
    int refreshes = -1;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        // Taken while the sheet is open: one reset and no restart yet. The single restart is
        // expected only once the sheet has gone, which is why the total is checked again after the
        // pump.
        resetsInside = resets;
        restartsInside = restarts;
        ui::CWnd& swatch = page.Swatch(dialogs::IDC_LINK_GRID + 13);
        swatch.SetFocus();
        ui::PumpUntil([] { return false; }, 100ms);
        // The preview may have been refreshed while the sheet was opening, so only the difference
        // from here counts.
        const int start = page.PreviewRefreshes();
        // Down, three repeats, up: one click.
        for (int i = 0; i < 4; ++i) ui::testing::PutKeyEvent(sheet, VK_RETURN, true);
        // The four downs came without a release between them, which is what a held key looks like.
        // This up ends the one press they make together.
        ui::testing::PutKeyEvent(sheet, VK_RETURN, false);
        // Long enough for a second refresh to show up if a repeat had clicked too.
        ui::PumpUntil([] { return false; }, 300ms);
        refreshes = page.PreviewRefreshes() - start;
        PressKeys(x, {xkey::kEscape});
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(resetsInside, 1);
    EXPECT_EQ(restartsInside, 0);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(app->GetOptions().m_colorSize.IsEqual(before));
    EXPECT_TRUE(app->GetMainFrame()->Options().m_colorSize.IsEqual(frameBefore));
    EXPECT_FALSE(platform::PathExists(UserFolder() + "User.css"));
    // The preview's sample files went with the sheet.
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder() + "Temp"))
        EXPECT_EQ(entry.path().filename().string().find("CV_SAMPLE"), std::string::npos);
}

TEST_F(OptionSheetGuiProcessTest, UserCssSeedsTheSwatchesAndIsWrittenBackAsColourValues) {
    ASSERT_TRUE(StartOnPage());
    // Written before F1, because the swatches take their colours from the file when the sheet
    // opens. It mixes a colour name, a hex value and a rule that has nothing to do with colours,
    // and leaves links out.
    Write(UserFolder() + "User.css",
          "body { color: navy; background-color: #FFFFCC }\r\np { font-size: 30px }\r\n");
    XInput x;
    ASSERT_TRUE(x.Ok());
    foundation::CColorButton* link = nullptr;
    COLORREF text = 0, back = 0, linkColour = 0;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        // No preview load is awaited: the colours must already be seeded when the sheet becomes
        // active.
        text = page.CurrentColors().text;
        back = page.CurrentColors().back;
        linkColour = page.CurrentColors().link;
        link = &page.Swatch(dialogs::IDC_LINK_COLOR);
        // OK without touching a swatch; the file is expected to be written back all the same.
        ClickOn(x, *sheet.GetButton(IDOK));
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    // The address of a reference is never null, so this only tells that the script got as far as
    // the swatches.
    EXPECT_NE(link, nullptr);
    EXPECT_EQ(text, RGB(0, 0, 0x80));
    EXPECT_EQ(back, RGB(0xFF, 0xFF, 0xCC));
    // No a rule: the option's link colour.
    EXPECT_EQ(linkColour, app->GetOptions().m_colorSize.m_linkColor);
    const std::string css = Read(UserFolder() + "User.css");
    // The name navy is the value 00 00 80, so it comes back as #000080. The file is written anew
    // from the colours, so neither the name nor the font-size rule survives.
    EXPECT_NE(css.find("#000080"), std::string::npos) << css;
    EXPECT_EQ(css.find("navy"), std::string::npos) << css;
    EXPECT_EQ(css.find("font-size"), std::string::npos) << css;
}

TEST_F(OptionSheetGuiProcessTest, RestoreDefaultsShowsTheDefaultsAfterSavingWhatWasShown) {
    ASSERT_TRUE(StartOnPage());
    XInput x;
    ASSERT_TRUE(x.Ok());
    const COLORREF grey = RGB(0xCC, 0xCC, 0xCC);
    SwatchColorsSeen seen;
    bool modifiedAfterRestore = false, applyAfterSecondRestore = true;
    std::string cssAfterRestore;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        ClickOn(x, page.Swatch(dialogs::IDC_BACK_GRID + 10));
        // Two things happen in this click: the grey on show goes into "User.css", and then the
        // swatches change to the defaults.
        ClickOn(x, *page.GetDlgItem(dialogs::IDC_RESTORE_DEFAULTS));
        seen.link = page.CurrentColors().link;
        seen.text = page.CurrentColors().text;
        seen.back = page.CurrentColors().back;
        modifiedAfterRestore = page.IsModified();
        // Read before the second press, which would save again, this time with the defaults on
        // show.
        cssAfterRestore = Read(UserFolder() + "User.css");
        // Pressed again with the defaults shown: still changed, since the
        // first press left the page changed.
        ClickOn(x, *page.GetDlgItem(dialogs::IDC_RESTORE_DEFAULTS));
        applyAfterSecondRestore = sheet.GetButton(ui::CPropertySheet::kApplyId)->IsWindowEnabled();
        ClickOn(x, *sheet.GetButton(IDCANCEL));
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    // A default-constructed object supplies the expected colours, so the test follows the defaults
    // if they change.
    const foundation::CCvOptionColorSizeData defaults;
    EXPECT_EQ(seen.link, defaults.m_linkColor);
    EXPECT_EQ(seen.text, defaults.m_textColor);
    EXPECT_EQ(seen.back, defaults.m_backColor);
    EXPECT_TRUE(modifiedAfterRestore);
    EXPECT_TRUE(applyAfterSecondRestore);
    // The page saved what it showed before the defaults: the grey.
    EXPECT_NE(cssAfterRestore.find("background-color:#CCCCCC;"), std::string::npos)
        << cssAfterRestore;
    // The grey went into the style sheet only. Cancel means it never reaches the options.
    EXPECT_NE(app->GetOptions().m_colorSize.m_backColor, grey);
}

// The sheet of a frame that shows hiragana, with the conversion client on
// the program folder's dictionaries: every caption in hiragana.
class OptionSheetHiraganaGuiProcessTest : public OptionSheetGuiProcessTest {
  protected:
    // GTEST_SKIP returns from here, so neither the base set-up nor the test body runs. TearDown
    // still does, and has to cope with a converter that was never started.
    void SetUp() override {
        if (!platform::PathExists(KELVA_TEST_DIST_DIR "/QelConv.idx"))
            GTEST_SKIP() << "the build made no conversion dictionaries";
        OptionSheetGuiProcessTest::SetUp();
        AppServices& services = GetAppServices();
        // The client reports success as the number 1 and the service wants a bool, so any other
        // result counts as a failure.
        services.initHiraganaConverter = [](const std::string& program, const std::string& user) {
            return InitHiraganaConverter(program, user) == 1;
        };
        services.termHiraganaConverter = [] { TermHiraganaConverter(); };
    }
    // The test's application ends without its shut-down: the converter is
    // ended here, before the engine's library can go.
    void TearDown() override {
        TermHiraganaConverter();
        OptionSheetGuiProcessTest::TearDown();
    }
};

// Walks the text as code page 932 and stops at the first lead byte in the ranges tested. Other
// double-byte characters are stepped over whole, because their second byte can look like a kanji's
// first: も is 82 E0, and E0 by itself would match. ASCII and half-width katakana advance by one
// byte. Empty text gives false, and a lone last byte is not looked at.
bool HasKanji(const std::string& cp932) {
    // Lead bytes of the kanji rows of code page 932.
    for (size_t i = 0; i + 1 < cp932.size(); ++i) {
        // Where char is signed, 0x89 would be -119 and none of the ranges would match.
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b >= 0x89 && b <= 0x9F) return true;
        if (b >= 0xE0 && b <= 0xEA) return true;
        if ((b >= 0x81 && b <= 0x88) || (b >= 0xEB && b <= 0xFC)) ++i;
    }
    return false;
}

TEST_F(OptionSheetHiraganaGuiProcessTest, EveryCaptionIsInHiraganaWhenTheFrameShowsHiragana) {
    ASSERT_TRUE(StartOnPage());
    app->GetOptions().m_hiragana.m_level = "全てひらがな";
    app->GetMainFrame()->Options().m_hiragana.m_display = "する";
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::vector<std::string> captions;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        COptionColorSizePage& page = ColorPage(sheet);
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        captions.push_back(sheet.GetWindowText());
        captions.push_back(sheet.GetTab(0)->GetWindowText());
        captions.push_back(sheet.GetButton(ui::CPropertySheet::kApplyId)->GetWindowText());
        for (UINT id : {2099u, 2100u, 2101u, 2098u, 2102u, 2103u, 2022u})
            captions.push_back(page.GetDlgItem(id)->GetWindowText());
        PreviewShot(page, page.CurrentColors().back);
        Keep(sheet, "options-colour-size-page-hiragana.png");
        PressKeys(x, {xkey::kEscape});
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    // Three captions of the sheet and seven of the page. A script that stopped early leaves fewer,
    // and the index below needs at least one.
    ASSERT_EQ(captions.size(), 10u);
    // The title is also compared with its unconverted form, so text that was left as it was cannot
    // pass.
    EXPECT_NE(captions[0], "設定");
    for (const std::string& c : captions) EXPECT_FALSE(HasKanji(c)) << c;
}

TEST_F(OptionSheetHiraganaGuiProcessTest, HiraganaPagePreviewsTheSampleConvertedByTheChoice) {
    ASSERT_TRUE(StartOnPage());
    app->GetOptions().m_hiragana.m_level = "小学２年";
    app->GetMainFrame()->Options().m_hiragana.m_level = "小学２年";
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::string sample, converted, shownText;
    WhenSheetOpens script([&](COptionSheet& sheet) {
        // The hiragana page is the third tab; its preview is awaited only after the tab has been
        // clicked.
        ClickOn(x, *sheet.GetTab(2));
        dialogs::COptionHiraganaPage& page = sheet.HiraganaPage();
        ASSERT_TRUE(ui::PumpUntil([&] { return page.PreviewLoads() >= 1; }, kSheetLoadWait));
        // front() on an empty list is undefined, so the script stops here if the page made no
        // files.
        ASSERT_FALSE(page.PreviewFiles().empty());
        // The paths are copied out now, because both files are expected to be gone once the sheet
        // has closed.
        sample = page.PreviewFiles().front();
        converted = page.PreviewPath();
        shownText = ToCp932Lossy(
            page.Preview().CallFunction("return document.body.innerText;", {}).text);
        page.Preview().WaitForPaint();
        Keep(sheet, "options-hiragana-page-converted.png");
        PressKeys(x, {xkey::kEscape});
    });
    PressKeys(x, {0xffbe});
    ASSERT_TRUE(ui::PumpUntil([&] { return script.Ran() && !app->DialogOpenFlag(); }, 60s));
    // The preview shows the converted page, the sentence with readings
    // added, and none of its files are left.
    EXPECT_NE(converted, sample);
    const std::string sentence = app->GetConfig().m_sampleSentence;
    EXPECT_NE(shownText.find("出かけましょう"), std::string::npos) << shownText;
    EXPECT_GT(shownText.size(), sentence.size()) << shownText;
    EXPECT_FALSE(platform::PathExists(sample));
    EXPECT_FALSE(platform::PathExists(converted));
}

}  // namespace
}  // namespace kelva::shell::testing
