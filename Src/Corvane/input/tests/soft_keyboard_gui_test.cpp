// The software keyboard dialog on a virtual display, used as a user uses
// it: keys clicked with the pointer (XTest), or the whole keyboard worked
// by Tab and Enter alone (XTest keys), the typed text handed back; timed
// scanning on the message core's fake clock; and a picture of each page.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/standard_message_box.h"
#include "foundation/sys_colors.h"
#include "foundation/ui/app_option_data.h"
#include "input.h"
#include "input/soft_keyboard_dlg.h"
#include "input/soft_keyboard_program.h"
#include "platform/cp932.h"
#include "platform/message_core.h"
#include "platform/process.h"
#include "screenshot.h"
#include "ui/frame.h"
#include "ui/resources.h"
#include "testing/test_support.h"
#include "ui_fixture.h"
#include "x_hand.h"

using namespace kelva;
using namespace kelva::input;
using namespace std::chrono_literals;

namespace {

class KeyboardGui : public ui::testing::UiTest, protected kelva::input::testing::XHand {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::SetResourceFolder(KELVA_TEST_RESOURCE_DIR);
        SetKeyPictureFolder(std::string(KELVA_TEST_DIST_DIR) + "/");
        foundation::GetAppOptionData().m_support.SetDefaults();
        ASSERT_TRUE(OpenDisplay());
    }
    void TearDown() override {
        foundation::GetAppOptionData().m_support.SetDefaults();
        UiTest::TearDown();
    }

    // Opens a dialog without a modal loop and waits until it is active.
    void Open(CSoftKeyboardDlg& dlg) {
        ASSERT_TRUE(dlg.Create(nullptr));
        ASSERT_TRUE(ui::testing::WaitFor([&] { return ui::CWnd::GetActiveWindow() == &dlg; }));
        Run(200ms);  // mapped and painted
    }

    static void Run(std::chrono::milliseconds time) {
        ui::PumpUntil([] { return false; }, time);
    }

    static POINT CentreOf(CSoftKeyboardDlg& dlg, int group, const std::string& caption) {
        for (const auto& sub : dlg.Keyboard()->Group(group).m_subGroups)
            for (const auto& key : sub->m_keys)
                if (key->m_caption == caption) return key->Centre();
        ADD_FAILURE() << "no key " << caption;
        return POINT{-100, -100};
    }

    // Runs a modal keyboard while steps run one after another from the
    // loop, each a moment after the last, as a user's hand would.
    int RunModal(CSoftKeyboardDlg& dlg, std::vector<std::function<void()>> steps) {
        struct Script {
            CSoftKeyboardDlg* dlg;
            std::vector<std::function<void()>> steps;
            size_t next = 0;
        } script{&dlg, std::move(steps)};
        const guint source = g_timeout_add(
            150,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Script*>(data);
                // The hand waits until the keyboard is up and takes keys.
                if (ui::CWnd::GetActiveWindow() != s->dlg) return G_SOURCE_CONTINUE;
                if (s->next >= s->steps.size()) return G_SOURCE_CONTINUE;
                s->steps[s->next++]();
                return G_SOURCE_CONTINUE;
            },
            &script);
        const int result = dlg.DoModal();
        g_source_remove(source);
        EXPECT_EQ(script.next, script.steps.size()) << "the keyboard ended before the script";
        return result;
    }

    static void Save(ui::CWnd& wnd, const char* name) {
        const char* dir = std::getenv("KELVA_SCREENSHOT_DIR");
        if (!dir || !*dir) return;
        auto shot = ui::testing::Screenshot::Of(wnd);
        ASSERT_FALSE(shot.Empty());
        EXPECT_TRUE(shot.SavePng(std::string(dir) + "/" + name));
    }

};

TEST_F(KeyboardGui, EveryKeyFindsItsPicturesInTheProgramFolder) {
    const auto groups = BuildKeyGroups();
    int keys = 0;
    for (const auto& group : groups)
        for (const auto& sub : group->m_subGroups)
            for (const auto& key : sub->m_keys) {
                if (key->m_blank) continue;
                ++keys;
                EXPECT_TRUE(key->HasFirstPicture()) << key->m_caption;
                EXPECT_EQ(key->HasSecondPicture(), !key->m_secondCaption.empty()) << key->m_caption;
                EXPECT_FALSE(key->HasIcon()) << key->m_caption;
                EXPECT_EQ(key->m_faceColor, RGB(254, 216, 126));
            }
    EXPECT_EQ(keys, 46 + 9 + 46 + 9 + 8 + 26 + 26 + 21 + 19 + 4 + 2 + 2 + 3 + 4 + 1 + 1);
}

// Two pictures show the same image.
bool SamePicture(const ui::CBitmap* a, const std::string& path) {
    ui::CBitmap b;
    if (!a || !b.LoadFromFile(path)) return false;
    const SIZE size = a->GetSize();
    if (size.cx != b.GetSize().cx || size.cy != b.GetSize().cy) return false;
    ui::CDC da(size.cx, size.cy), db(size.cx, size.cy);
    da.DrawBitmap(*a, 0, 0);
    db.DrawBitmap(b, 0, 0);
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (da.GetPixel(x, y) != db.GetPixel(x, y)) return false;
    return true;
}

TEST_F(KeyboardGui, CommandKeysTakeTheirHiraganaPicturesWhenTheirCaptionsAreShownInHiragana) {
    struct Host : ISoftKeyboardHost {
        void InvalidateRect(const RECT&) override {}
        void UpdateNow() override {}
        void Sleep(unsigned) override {}
        void EndKeyboard(int) override {}
    } host;
    struct Typing : IKeyboardTyping {
        bool HasInputMethod() override { return true; }
        bool IsOpen() override { return true; }
        void Open() override {}
        uint32_t ConversionMode() override { return 0; }
        uint32_t SentenceMode() override { return 0; }
        void SetConversionMode(uint32_t, uint32_t) override {}
        bool KanaLocked() override { return false; }
        void SendKey(uint8_t, bool, bool) override {}
        void Insert(const std::string&) override {}
        void PostEnter() override {}
        void CompleteComposition() override {}
        bool HasComposition() override { return false; }
    } typing;
    foundation::CCvOptionSupportData support;
    support.m_returnFocus = 3;
    CSoftKeyboard kb(host, typing, 0, 1, support);
    EXPECT_EQ(kb.PassLimit(), 3);
    // File names are UTF-8; the program's literals are CP932.
    const std::string common =
        std::string(KELVA_TEST_DIST_DIR) + "/" + platform::ToUtf8("Button/共通/");
    auto key = [&](int group, int index) {
        return kb.Group(group).m_subGroups[0]->m_keys[index].get();
    };
    // Until the program shows such captions in hiragana, they stay as they are.
    EXPECT_EQ(key(kConversionKeys, 0)->m_displayCaption, "変換");
    EXPECT_TRUE(SamePicture(key(kConversionKeys, 0)->CurrentPicture(), common + "henkan.bmp"));

    const std::map<std::string, std::string> hiragana = {
        {"変換", "へんかん"}, {"戻る", "もどる"}, {"半角", "はんかく"}, {"全角", "ぜんかく"}};
    kb.SetUiTextConverter([&](const std::string& text, int flag) {
        auto it = hiragana.find(text);
        return flag && it != hiragana.end() ? it->second : text;
    });
    kb.RefreshCommandCaptions(support);
    EXPECT_EQ(key(kConversionKeys, 0)->m_displayCaption, "へんかん");
    EXPECT_TRUE(SamePicture(key(kConversionKeys, 0)->CurrentPicture(), common + "hi_henkan.bmp"));
    EXPECT_TRUE(SamePicture(key(kBackKey, 0)->CurrentPicture(), common + "hi_modoru.bmp"));
    EXPECT_TRUE(SamePicture(key(kConversionKeys, 1)->CurrentPicture(), common + "kakutei.bmp"));
    // The width key on the roman pages, both ways.
    CKeyButton* width = key(kRomanPageKeys, 1);
    kb.OnMouseDown(key(kKanaPageKeys, 0)->Centre());
    kb.PressKey();
    EXPECT_TRUE(SamePicture(width->CurrentPicture(), common + "hi_hankaku.bmp"));
    kb.OnMouseDown(width->Centre());
    kb.PressKey();
    EXPECT_EQ(width->m_caption, "全角");
    EXPECT_EQ(width->m_displayCaption, "ぜんかく");
    EXPECT_TRUE(SamePicture(width->CurrentPicture(), common + "hi_zenkaku.bmp"));
}

TEST_F(KeyboardGui, EachPageByPointerClicksWithItsPicture) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    CSoftKeyboard& kb = *dlg.Keyboard();
    const RECT at = dlg.GetWindowRect();
    EXPECT_EQ(at.right - at.left, kKeyboardWidth);
    EXPECT_EQ(at.bottom - at.top, kKeyboardHeight);
    // The picture of あ is on the screen: ink on the key, not a flat face.
    auto page0 = ui::testing::Screenshot::Of(dlg);
    ASSERT_FALSE(page0.Empty());
    EXPECT_GT(page0.CountNotNear(RECT{412, 92, 448, 128}, page0.Pixel(413, 93), 40), 40);
    Save(dlg, "soft-keyboard-hiragana.png");

    struct Step {
        int group;
        const char* caption;
        int page;
        const char* picture;
    };
    const Step steps[] = {{kKanaPageKeys, "カタカナ", 1, "soft-keyboard-katakana.png"},
                          {kKanaPageKeys, "Ａ", 2, "soft-keyboard-roman-full-width.png"},
                          {kRomanPageKeys, "半角", 3, "soft-keyboard-roman-half-width.png"}};
    for (const Step& s : steps) {
        Click(dlg, CentreOf(dlg, s.group, s.caption));
        ASSERT_TRUE(ui::testing::WaitFor([&] { return kb.Page() == s.page; })) << s.caption;
        Run(200ms);
        Save(dlg, s.picture);
    }
    // The half-width page shows the letter keys' second pictures: the
    // screen differs from the full-width page at the key A.
    auto half = ui::testing::Screenshot::Of(dlg);
    Click(dlg, CentreOf(dlg, kRomanPageKeys, "全角"));
    ASSERT_TRUE(ui::testing::WaitFor([&] { return kb.Page() == 2; }));
    Run(200ms);
    auto full = ui::testing::Screenshot::Of(dlg);
    int differ = 0;
    for (int y = 92; y < 128; ++y)
        for (int x = 12; x < 48; ++x) differ += half.Pixel(x, y) != full.Pixel(x, y);
    EXPECT_GT(differ, 20);
    // Nothing was typed by the page keys.
    EXPECT_EQ(dlg.TextBox().GetText(), "");
    dlg.EndKeyboard(2);
}

TEST_F(KeyboardGui, AWordTypedByClicksIsHandedBackOnWrite) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    auto click = [&](int group, const char* caption) {
        return [&, group, caption] { Click(dlg, CentreOf(dlg, group, caption)); };
    };
    // Back Space reaches the text box as the key would.
    const int result = RunModal(
        dlg,
        {click(kHiraganaTable, "か"), click(kEditingKeys, "Enter"), click(kHiraganaTable, "な"),
         click(kHiraganaTable, "に"), click(kEditingKeys, "Back Space"),
         [&] { ui::PumpUntil([&] { return dlg.TextBox().GetText() == "か\r\nな"; }, 1s); },
         click(kWriteKey, "書き込む")});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetText(), "か\r\nな");
}

TEST_F(KeyboardGui, AWordTypedByTabAndEnterAloneIsHandedBack) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    std::vector<std::function<void()>> steps;
    auto tab = [&] { Tap(XK_Tab); };
    auto enter = [&] { Tap(XK_Return); };
    auto add = [&](std::function<void()> f, int times = 1) {
        for (int i = 0; i < times; ++i) steps.push_back(f);
    };
    // The table, its か column, か.
    add(enter);
    add(tab);
    add(enter);
    add(enter);
    // Round the column to 戻る, on to 書き込む and the table again.
    add(tab, 5);
    add(tab, 2);
    // The な column, な.
    add(enter);
    add(tab, 4);
    add(enter);
    add(enter);
    // Round to 戻る, to 書き込む, and write.
    add(tab, 5);
    add(tab);
    steps.push_back([&] {
        EXPECT_EQ(dlg.Keyboard()->CurrentGroup(), kWriteKey);
        EXPECT_EQ(dlg.TextBox().GetText(), "かな");
    });
    add(enter);
    EXPECT_EQ(RunModal(dlg, std::move(steps)), IDOK);
    EXPECT_EQ(dlg.GetText(), "かな");
}

TEST_F(KeyboardGui, EscapeEndsWithoutTakingTheTextAndEnterNeverEnds) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    const int result = RunModal(dlg, {[&] { Click(dlg, CentreOf(dlg, kHiraganaTable, "あ")); },
                                      [&] { Tap(XK_Return); }, [&] { Tap(XK_Return); },
                                      [&] {
                                          EXPECT_TRUE(dlg.IsModalRunning());
                                          Tap(XK_Escape);
                                      }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.GetText(), "");
}

TEST_F(KeyboardGui, PasswordsAreMaskedOnOneLine) {
    CSoftKeyboardDlg dlg(nullptr, 3);
    const int result = RunModal(dlg, {[&] { Click(dlg, CentreOf(dlg, kCapitalLetters, "K")); },
                                      [&] { Click(dlg, CentreOf(dlg, kEditingKeys, "Enter")); },
                                      [&] { Click(dlg, CentreOf(dlg, kNumberPad, "7")); },
                                      [&] {
                                          EXPECT_FALSE(dlg.TextBox().IsMultiLine());
                                          Save(dlg, "soft-keyboard-password.png");
                                      },
                                      [&] { Click(dlg, CentreOf(dlg, kWriteKey, "書き込む")); }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetText(), "K7");
}

TEST_F(KeyboardGui, AHeldTabStepsOncePerRepeatAndOnceMoreOnRelease) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    for (int i = 0; i < 3; ++i) ui::testing::PutKeyEvent(dlg, VK_TAB, true);
    ui::testing::PutKeyEvent(dlg, VK_TAB, false);
    ASSERT_TRUE(ui::testing::WaitFor([&] { return dlg.Keyboard()->CurrentGroup() == kNumberPad; }));
    Run(100ms);
    EXPECT_EQ(dlg.Keyboard()->CurrentGroup(), kNumberPad);  // three steps, no more
    // Tab never reached the text box.
    EXPECT_EQ(dlg.TextBox().GetText(), "");
    dlg.EndKeyboard(2);
}

TEST_F(KeyboardGui, AutoScanStepsOnTheClockAndCountsAgainFromEachKey) {
    auto& support = foundation::GetAppOptionData().m_support;
    support.m_autoScan = "する";
    support.m_autoScanInterval = 2;
    platform::MessagePump pump;
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    CSoftKeyboard& kb = *dlg.Keyboard();
    ASSERT_TRUE(dlg.IsScanTimerRunning());
    pump.Advance(1999ms);
    EXPECT_EQ(kb.CurrentGroup(), kHiraganaTable);
    pump.Advance(1ms);
    EXPECT_EQ(kb.CurrentGroup(), kSmallHiragana);
    pump.Advance(1000ms);
    // A Tab of the user's steps and counts the interval again.
    dlg.PostMessage(UWM_KEY_TAB);
    pump.RunPending();
    EXPECT_EQ(kb.CurrentGroup(), kKanaPunctuation);
    pump.Advance(1999ms);
    EXPECT_EQ(kb.CurrentGroup(), kKanaPunctuation);
    pump.Advance(1ms);
    EXPECT_EQ(kb.CurrentGroup(), kNumberPad);

    // Two Enter reports with nothing between them select once.
    dlg.PostMessage(UWM_KEY_ENTER);
    dlg.PostMessage(UWM_KEY_ENTER);
    pump.RunPending();
    EXPECT_EQ(kb.Level(), ScanLevel::SubGroup);
    // A later report is a new press.
    dlg.PostMessage(UWM_KEY_ENTER);
    pump.RunPending();
    EXPECT_EQ(kb.Level(), ScanLevel::Key);

    // Another window active: the timer stops; back, it runs again.
    ui::testing::Holder other;
    gtk_widget_show_all(other.GetWidget());
    other.SetActiveWindow();
    ASSERT_TRUE(ui::testing::WaitFor([&] { return ui::CWnd::GetActiveWindow() == &other; }));
    EXPECT_FALSE(dlg.IsScanTimerRunning());
    const int key = kb.CurrentKey();
    pump.Advance(10000ms);
    EXPECT_EQ(kb.CurrentKey(), key);
    dlg.SetActiveWindow();
    ASSERT_TRUE(ui::testing::WaitFor([&] { return ui::CWnd::GetActiveWindow() == &dlg; }));
    EXPECT_TRUE(dlg.IsScanTimerRunning());
    dlg.EndKeyboard(2);
    EXPECT_FALSE(dlg.IsScanTimerRunning());
}

TEST_F(KeyboardGui, ThePlaceIsKeptAndKeptOnTheScreen) {
    const SIZE screen = ui::CFrameWnd::ScreenSize();
    ASSERT_GT(screen.cx, kKeyboardWidth);
    struct Case {
        RECT saved;
        POINT expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}},
        {{40, 30, 840, 500}, {40, 30}},
        {{screen.cx - 700, 30, screen.cx + 100, 500}, {0, 30}},
        {{40, -5, 840, 465}, {40, 0}},
        {{-1, 30, 799, 500}, {0, 30}},
        {{40, screen.cy - 400, 840, screen.cy + 70}, {40, 0}},
    };
    for (const Case& c : cases) {
        RECT kept = c.saved;
        CSoftKeyboardDlg dlg(nullptr, 0);
        dlg.SetSavedRect(&kept);
        Open(dlg);
        ASSERT_TRUE(ui::testing::WaitFor([&] {
            const RECT r = dlg.GetWindowRect();
            return r.left == c.expected.x && r.top == c.expected.y;
        })) << c.saved.left
            << "," << c.saved.top;
        dlg.EndKeyboard(2);
        EXPECT_EQ(kept.left, c.expected.x);
        EXPECT_EQ(kept.top, c.expected.y);
        EXPECT_EQ(kept.right, c.expected.x + kKeyboardWidth);
        EXPECT_EQ(kept.bottom, c.expected.y + kKeyboardHeight);
    }
}

// The keyboard as the user with no input method sees it: kana go into
// the box as they are, 変換 is grey and does nothing, and the first
// keyboard says why once.
TEST_F(KeyboardGui, WithoutAnInputMethodKanaAreTypedAsTheyAreAndConversionIsGrey) {
    kelva::testing::ScopedEnv noDaemon("IBUS_ADDRESS", "unix:path=/nonexistent/ibus");
    std::vector<std::string> said;
    foundation::SetStandardMessageBoxHandler([&](const std::string& text) { said.push_back(text); });
    CSoftKeyboardDlg::ForgetNoConversionNotice();
    for (int round = 0; round < 2; ++round) {
        CSoftKeyboardDlg dlg(nullptr, 0);
        Open(dlg);
        CKeyButton* convert = nullptr;
        for (const auto& sub : dlg.Keyboard()->Group(kConversionKeys).m_subGroups)
            for (const auto& key : sub->m_keys)
                if (key->m_caption == "変換") convert = key.get();
        ASSERT_NE(convert, nullptr);
        EXPECT_TRUE(convert->m_greyed);
        if (round == 0) {
            Click(dlg, CentreOf(dlg, kHiraganaTable, "し"));
            Click(dlg, CentreOf(dlg, kKanaPunctuation, "゛"));
            Click(dlg, CentreOf(dlg, kConversionKeys, "変換"));
            Click(dlg, CentreOf(dlg, kNumberPad, "７"));
            EXPECT_TRUE(ui::testing::WaitFor([&] { return dlg.TextBox().GetText() == "し゛７"; }))
                << platform::ToUtf8(dlg.TextBox().GetText());
            Run(300ms);
            EXPECT_EQ(dlg.TextBox().GetText(), "し゛７");
            // 変換 drawn grey, without its picture.
            auto shot = ui::testing::Screenshot::Of(dlg);
            const RECT r = convert->m_rect;
            EXPECT_EQ(shot.Pixel(r.left + 6, r.top + 6),
                      foundation::GetSysColor(foundation::COLOR_BTNFACE));
            Save(dlg, "soft-keyboard-no-input-method.png");
        }
        dlg.EndKeyboard(2);
    }
    foundation::SetStandardMessageBoxHandler(nullptr);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("かなをそのまま入力します"), std::string::npos)
        << platform::ToUtf8(said[0]);
}

// The keyboard on a real input method: an IBus daemon of the test's own in
// a private session bus, with the Japanese engine tools/install-deps.sh
// installs. Skipped, saying why, only where the daemon cannot start.
class KeyboardImeProcessTest : public KeyboardGui {
  protected:
    void SetUp() override {
        KeyboardGui::SetUp();
        if (HasFatalFailure()) return;
        std::string why;
        if (!StartDaemon(&why)) GTEST_SKIP() << why;
    }
    void TearDown() override {
        StopDaemon();
        KeyboardGui::TearDown();
    }

    bool StartDaemon(std::string* why) {
        for (const char* program : {"dbus-run-session", "ibus-daemon"}) {
            gchar* path = g_find_program_in_path(program);
            const bool found = path != nullptr;
            g_free(path);
            if (!found) {
                *why = std::string(program) + " is not installed (tools/install-deps.sh installs it)";
                return false;
            }
        }
        const std::string config = folder.File("config"), log = folder.File("daemon.log");
        // The engines learn from what they convert: in a home of their own.
        // An engine may be a Python program, which needs the system's python3.
        const std::string script = "exec env HOME='" + folder.Path() + "' XDG_CONFIG_HOME='" +
                                   config + "' XDG_CACHE_HOME='" +
                                   folder.File("cache") +
                                   "' PATH=\"/usr/bin:/bin:$PATH\" dbus-run-session -- ibus-daemon "
                                   "--replace --panel=disable --cache=refresh 2>'" +
                                   log + "'";
        std::string error;
        session = platform::StartProcess("/bin/sh", {"-c", script}, "", &error);
        if (session < 0) {
            *why = "the IBus daemon could not be started: " + error;
            return false;
        }
        // The daemon writes its address where its clients look for it.
        const auto limit = std::chrono::steady_clock::now() + 30s;
        std::string address;
        while (address.empty() && std::chrono::steady_clock::now() < limit) {
            std::error_code ec;
            for (const auto& file :
                 std::filesystem::directory_iterator(config + "/ibus/bus", ec)) {
                std::ifstream in(file.path());
                for (std::string line; std::getline(in, line);) {
                    if (line.rfind("IBUS_ADDRESS=", 0) == 0) address = line.substr(13);
                    if (line.rfind("IBUS_DAEMON_PID=", 0) == 0)
                        daemon = std::atoi(line.c_str() + 16);
                }
            }
            if (platform::WaitForProcess(session, 0ms).result != platform::WaitResult::TimedOut) {
                session = -1;
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (address.empty() || daemon <= 0) {
            std::ifstream in(log);
            std::stringstream said;
            said << in.rdbuf();
            *why = "the IBus daemon did not start within 30 s: " + said.str();
            return false;
        }
        ibusAddress = std::make_unique<kelva::testing::ScopedEnv>("IBUS_ADDRESS", address.c_str());
        return true;
    }

    void StopDaemon() {
        ibusAddress.reset();
        // The daemon ends its engine; the session bus ends with it.
        if (daemon > 0) platform::EndProcess(daemon);
        if (session > 0 &&
            platform::WaitForProcess(session, 10s).result == platform::WaitResult::TimedOut) {
            platform::EndProcess(session, SIGKILL);
            platform::WaitForProcess(session);
        }
        session = daemon = -1;
    }

    std::string Text(CSoftKeyboardDlg& dlg) { return platform::ToUtf8(dlg.TextBox().GetText()); }

    kelva::testing::TempFolder folder{"ibus"};
    platform::ProcessId session = -1;
    platform::ProcessId daemon = -1;
    std::unique_ptr<kelva::testing::ScopedEnv> ibusAddress;
};

TEST_F(KeyboardImeProcessTest, KanaClickedOnTheKeysAreConvertedAndConfirmedInTheTextBox) {
    std::vector<std::string> said;
    foundation::SetStandardMessageBoxHandler([&](const std::string& text) { said.push_back(text); });
    CSoftKeyboardDlg::ForgetNoConversionNotice();
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    foundation::SetStandardMessageBoxHandler(nullptr);
    ASSERT_TRUE(said.empty()) << platform::ToUtf8(said[0]);
    CSoftKeyboard& kb = *dlg.Keyboard();
    auto press = [&](int group, const char* caption, const std::string& expected) {
        Click(dlg, CentreOf(dlg, group, caption));
        // The first kana starts the engine.
        return ui::PumpUntil([&] { return dlg.TextBox().GetText() == expected; }, 15s);
    };
    ASSERT_TRUE(press(kHiraganaTable, "か", "か")) << Text(dlg);
    EXPECT_TRUE(kb.HasComposition());
    ASSERT_TRUE(press(kHiraganaTable, "ん", "かん")) << Text(dlg);
    ASSERT_TRUE(press(kHiraganaTable, "し", "かんし")) << Text(dlg);
    ASSERT_TRUE(press(kKanaPunctuation, "゛", "かんじ")) << Text(dlg);
    EXPECT_TRUE(kb.HasComposition());
    Run(200ms);
    Save(dlg, "soft-keyboard-composing.png");
    // 変換 converts; pressed again it offers the next candidate (the
    // engine's dictionary ranks 感じ first).
    std::vector<std::string> candidates;
    for (int i = 0; i < 5 && dlg.TextBox().GetText() != "漢字"; ++i) {
        const std::string before = dlg.TextBox().GetText();
        Click(dlg, CentreOf(dlg, kConversionKeys, "変換"));
        ui::PumpUntil([&] { return dlg.TextBox().GetText() != before; }, 5s);
        candidates.push_back(Text(dlg));
    }
    ASSERT_EQ(dlg.TextBox().GetText(), "漢字") << ::testing::PrintToString(candidates);
    EXPECT_TRUE(kb.HasComposition());
    Run(200ms);
    Save(dlg, "soft-keyboard-converted.png");
    Click(dlg, CentreOf(dlg, kConversionKeys, "確定"));
    EXPECT_TRUE(ui::testing::WaitFor([&] { return !kb.HasComposition(); }));
    EXPECT_EQ(dlg.TextBox().GetText(), "漢字") << Text(dlg);
    // Typing goes on after the confirmed word; 取消 takes back what is
    // being typed, and 書き込む hands back the text.
    ASSERT_TRUE(press(kHiraganaTable, "の", "漢字の")) << Text(dlg);
    Click(dlg, CentreOf(dlg, kConversionKeys, "取消"));
    EXPECT_TRUE(ui::testing::WaitFor([&] { return !kb.HasComposition(); }));
    EXPECT_EQ(dlg.TextBox().GetText(), "漢字") << Text(dlg);
    ASSERT_TRUE(press(kHiraganaTable, "か", "漢字か")) << Text(dlg);
    Click(dlg, CentreOf(dlg, kWriteKey, "書き込む"));
    EXPECT_TRUE(ui::testing::WaitFor([&] { return !dlg.GetText().empty(); }));
    EXPECT_EQ(dlg.GetText(), "漢字か") << platform::ToUtf8(dlg.GetText());
}

// The input method's modes follow the page and the key: katakana on the
// カタカナ page, the number pad's digits in full width, a slash with the
// native mode off; text being converted when the mode changes is kept.
TEST_F(KeyboardImeProcessTest, KatakanaDigitsAndSymbolsTakeTheirModes) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    auto press = [&](int group, const char* caption, const std::string& expected) {
        Click(dlg, CentreOf(dlg, group, caption));
        return ui::PumpUntil([&] { return dlg.TextBox().GetText() == expected; }, 15s);
    };
    ASSERT_TRUE(press(kHiraganaTable, "か", "か")) << Text(dlg);
    Click(dlg, CentreOf(dlg, kKanaPageKeys, "カタカナ"));
    ASSERT_TRUE(ui::testing::WaitFor([&] { return dlg.Keyboard()->Page() == 1; }));
    ASSERT_TRUE(press(kKatakanaTable, "カ", "かカ")) << Text(dlg);
    ASSERT_TRUE(press(kSmallKatakana, "ョ", "かカョ")) << Text(dlg);
    ASSERT_TRUE(press(kNumberPad, "７", "かカョ７")) << Text(dlg);
    ASSERT_TRUE(press(kNumberPad, "／", "かカョ７／")) << Text(dlg);
    Click(dlg, CentreOf(dlg, kConversionKeys, "確定"));
    EXPECT_TRUE(ui::testing::WaitFor([&] { return !dlg.Keyboard()->HasComposition(); }));
    EXPECT_EQ(dlg.TextBox().GetText(), "かカョ７／") << Text(dlg);
    // Enter while a kana is being converted: the kana is kept, then the
    // line breaks.
    ASSERT_TRUE(press(kKatakanaTable, "ア", "かカョ７／ア")) << Text(dlg);
    ASSERT_TRUE(press(kEditingKeys, "Enter", "かカョ７／ア\r\n")) << Text(dlg);
    EXPECT_FALSE(dlg.Keyboard()->HasComposition());
    dlg.EndKeyboard(2);
}

// By Tab and Enter alone: the keys that scan never reach the input method,
// and the kana chosen by scanning is being converted in the box.
TEST_F(KeyboardImeProcessTest, AKanaChosenByTabAndEnterAloneIsBeingConverted) {
    CSoftKeyboardDlg dlg(nullptr, 0);
    Open(dlg);
    // The table, its か column, か.
    for (KeySym key : {XK_Return, XK_Tab, XK_Return, XK_Return}) {
        Tap(key);
        Run(150ms);
    }
    EXPECT_TRUE(ui::PumpUntil([&] { return dlg.TextBox().GetText() == "か"; }, 15s)) << Text(dlg);
    EXPECT_TRUE(dlg.Keyboard()->HasComposition());
    dlg.EndKeyboard(2);
}

}  // namespace
