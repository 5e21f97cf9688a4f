// The user-dictionary dialogs on a virtual display, opened by the
// library's exports as a caller opens them and worked as a user works
// them: keys and the pointer through XTest, a word typed into a box as an
// input method hands it over. Screenshots go to KELVA_SCREENSHOT_DIR.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine_folder.h"
#include "platform/shared_library.h"
#include "qelhtm.h"
#include "screenshot.h"
#include "ui/message_loop.h"
#include "ui/win_defs.h"
#include "user_dic_views.h"

// After the project's headers: X11's macros (None, CurrentTime) would
// rename their names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kelva::htmconv {
namespace {

using namespace std::chrono_literals;

// Runs the two user-dictionary exports against real GTK dialogs and checks what the dialogs did
// once the export has returned. The export call blocks in the dialog's own loop, so RunScript
// first installs a timer that fires inside that loop and carries out one step at a time. A step
// looks for the window it expects, injects keys or clicks over a second X connection, and leaves
// the outcome in locals of the test. The fixture supplies an engine folder with a fake analyser
// that knows two words. The expectations on the recorded values come after RunScript, when no
// dialog is left open.
class UserDicViewsGui : public ::testing::Test {
  protected:
    // The order matters: the engine folder has to be in place before HtmConvInit, and the words
    // are taught to the copy of the fake analyser inside that folder, not to the file it was
    // copied from.
    void SetUp() override {
        ASSERT_TRUE(ui::Initialize()) << "no display: run under xvfb-run -a";
        MakeEngineFolder(folder_);
        // An ASSERT inside MakeEngineFolder returns only from that helper, so SetUp has to look
        // for the failure itself before it goes on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fake_.Open(folder_.File("libQelAnlz.so"))) << fake_.Error();
        fake_.Function<void (*)()>("fake_reset")();
        fake_.Function<void (*)()>("fake_reset_user_dictionary")();
        Teach("写真", "しゃしん");
        // An empty reading stores no application data, so the reading the dialog later shows for
        // this word, かめら, cannot come from the dictionary entry.
        Teach("カメラ", "");
        ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1) << HtmConvGetError(&block_);
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    // GoogleTest calls this even when SetUp stopped early, which is why display_ may still be
    // null. The handle is ended while the engine folder is still the overridden one.
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
        ui::PumpPending();
    }
    void Teach(const std::string& surface, const std::string& reading) {
        TeachFakeWord(fake_, surface, reading);
    }

    // Presses and releases one key, with an optional second key held down around it; 0 means none.
    // Only the keycode is sent, so a symbol that needs Shift must name Shift as the held key.
    // XSync waits until the X server has taken the events, but the dialog sees them only when its
    // loop runs again, after the step has returned.
    void Tap(KeySym sym, KeySym held = 0) {
        if (held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, held), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), True, CurrentTime);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), False, CurrentTime);
        if (held) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, held), False, CurrentTime);
        XSync(display_, False);
    }
    // Text committed into the focused box as an input method commits it.
    static bool Type(UINT id, const char* utf8) {
        // The focus may not have arrived yet after a Tab or a closed box; false then makes the
        // step try again without having typed anything. The text must be UTF-8, as GTK expects,
        // while the plain literals of these tests are in the two-byte encoding, hence the u8
        // literals at the callers.
        auto* edit = dynamic_cast<ui::CEdit*>(ui::CWnd::GetFocus());
        if (!edit || edit->GetDlgCtrlID() != id) return false;
        g_signal_emit_by_name(edit->GetWidget(), "insert-at-cursor", utf8);
        return true;
    }
    // A left click in the middle of a control.
    void Click(ui::CWnd& control) {
        // The pointer has to be moved first, because a button event carries no position. Edges at
        // 100 and 180, for example, give x = 140; screen -1 means the one the pointer is on.
        const RECT r = control.GetWindowRect();
        XTestFakeMotionEvent(display_, -1, int(r.left + r.right) / 2, int(r.top + r.bottom) / 2,
                             CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // Steps run one after another from the dialogs' loops, each once the
    // window it expects is the active one; the step returns false to be
    // tried again a moment later.
    using Step = std::function<bool()>;
    // A script that stalls fails and closes what is open by Escape.
    size_t RunScript(std::vector<Step> steps, const std::function<void()>& open) {
        // Lives on the stack and is handed to the timer by address, so the timer must be removed
        // before this function returns.
        struct Script {
            UserDicViewsGui* test;
            std::vector<Step> steps;
            size_t next = 0;
            int ticks = 0;
        } script{this, std::move(steps)};
        // GLib does not dispatch a source again while its callback is still running. A step must
        // therefore only queue input and return; one that opened a modal dialog itself would hold
        // up the whole script.
        const guint source = g_timeout_add(
            120,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Script*>(data);
                // The limit covers the whole script, not one step: 200 ticks of 120 ms are about
                // 24 seconds. Tick 201 reports the failure once, and from then on each tick sends
                // one Escape, so that nested dialogs close one after another and open() can
                // return.
                if (++s->ticks > 200) {
                    if (s->ticks == 201) ADD_FAILURE() << "stalled at step " << s->next;
                    s->test->Tap(XK_Escape);
                    return G_SOURCE_CONTINUE;
                }
                // At most one step runs per tick, which gives the dialogs' loop time to handle the
                // input of the last one.
                if (s->next < s->steps.size() && s->steps[s->next]()) ++s->next;
                return G_SOURCE_CONTINUE;
            },
            &script);
        // Returns only when the dialogs have ended. If they end early, the result is smaller than
        // the number of steps, and the caller reports that.
        open();
        g_source_remove(source);
        return script.next;
    }

    template <typename T>
    static T* Active() {
        return dynamic_cast<T*>(ui::CWnd::GetActiveWindow());
    }
    // Message boxes are told apart by their title, since the cast accepts any dialog.
    static ui::CDialog* ActiveBox(const char* title) {
        auto* d = dynamic_cast<ui::CDialog*>(ui::CWnd::GetActiveWindow());
        return d && d->GetWindowText() == title ? d : nullptr;
    }
    // A missing control yields "(none)", so a wrong id shows up in the comparison instead of
    // crashing the test.
    static std::string TextOf(ui::CWnd& dialog, UINT id) {
        auto* edit = dynamic_cast<ui::CEdit*>(dialog.GetDlgItem(id));
        return edit ? edit->GetText() : "(none)";
    }
    // The picture is taken and checked for content even when no folder is set; only the writing of
    // the file depends on the variable.
    static void Save(ui::CWnd& wnd, const char* name) {
        auto shot = ui::testing::Screenshot::Of(wnd);
        ASSERT_FALSE(shot.Empty()) << name;
        const char* dir = std::getenv("KELVA_SCREENSHOT_DIR");
        if (dir && *dir) {
            EXPECT_TRUE(shot.SavePng(std::string(dir) + "/" + name));
        }
    }

    testing::TempFolder folder_{"htmdlg-gui"};
    platform::SharedLibrary fake_;
    HtmConvHandle block_{};
    // Built from folder_, which must therefore be declared before it. The fixture does not create
    // the file, so a test starts without a user dictionary.
    std::string path_ = folder_.File("user.idx");
    Display* display_ = nullptr;
};

TEST_F(UserDicViewsGui, AWordIsAddedCheckedListedAndDeletedByKeyboardAndPointer) {
    CUserDicListDlg* list = nullptr;
    CUserDicWordDlg* word = nullptr;
    // The starting values are the opposite of what is expected at the end, so a step that never
    // ran cannot pass unnoticed.
    int rowsAfterAdd = -1, rowsAfterDelete = -1;
    bool changeEnabledBefore = true, changeEnabledAfter = false;
    std::string suggested, wordReading;
    std::vector<Step> steps = {
        [&] {
            if (!(list = Active<CUserDicListDlg>())) return false;
            changeEnabledBefore = list->GetDlgItem(kIdChangeWord)->IsWindowEnabled();
            Tap(XK_Return);  // Enter does nothing here
            return true;
        },
        [&] {
            // The list still being the active window shows that Enter did not close it.
            if (Active<CUserDicListDlg>() != list) return false;
            Tap(XK_Tab);  // from the list to "単語を追加する"
            Tap(XK_space);
            return true;
        },
        [&] {
            if (!(word = Active<CUserDicWordDlg>())) return false;
            Click(*word->GetDlgItem(kIdRegisterAndClose));  // nothing typed yet
            return true;
        },
        [&] {
            ui::CDialog* box = ActiveBox(kUserDicErrorTitle);
            if (!box) return false;
            Save(*box, "user-dictionary-error.png");
            Tap(XK_Return);
            return true;
        },
        [&] {
            if (Active<CUserDicWordDlg>() != word) return false;
            // The surface box has the focus again; the input method hands
            // over 写真, and the reading follows.
            if (!Type(kIdSurface, reinterpret_cast<const char*>(u8"写真"))) return false;
            // Read in the same step as the typing: the signal runs its handlers before it returns,
            // so the suggested reading is already in its box. The key taps below are handled
            // later, in the order they were sent.
            suggested = TextOf(*word, kIdReading);
            Tap(XK_Tab);  // reading
            Tap(XK_Tab);  // part of speech
            Tap(XK_Tab);  // "置換え語を登録する"
            Tap(XK_space);
            Tap(XK_Tab);  // replacement word
            return true;
        },
        [&] {
            // Succeeds only once the queued Tabs and the space have brought the focus to this box.
            if (!Type(kIdReplacementWord, reinterpret_cast<const char*>(u8"カメラ"))) return false;
            wordReading = TextOf(*word, kIdReplacementReading);
            Click(*word->GetDlgItem(kIdContrast));
            return true;
        },
        [&] {
            // Taken one tick after the click on the contrast button, so that the picture can show
            // its effect.
            Save(*word, "user-dictionary-word-dialog.png");
            Tap(XK_Return);  // Enter registers nothing
            return true;
        },
        [&] {
            if (Active<CUserDicWordDlg>() != word) return false;
            Click(*word->GetDlgItem(kIdRegisterAndClose));
            return true;
        },
        [&] {
            if (Active<CUserDicListDlg>() != list) return false;
            rowsAfterAdd = int(list->Model().RowCount());
            // The focus has to be put back on the list by hand, or the Down key would go to
            // another control.
            list->GetDlgItem(kIdWordList)->SetFocus();
            Tap(XK_Down);  // selects the first row
            return true;
        },
        [&] {
            // Waits for the selection to take effect; before it, the button for changing a word is
            // expected to be disabled.
            if (!list->Model().RowCommandsEnabled()) return false;
            changeEnabledAfter = list->GetDlgItem(kIdChangeWord)->IsWindowEnabled();
            Save(*list, "user-dictionary-list.png");
            Click(*list->GetDlgItem(kIdDeleteWord));
            return true;
        },
        [&] {
            ui::CDialog* box = ActiveBox(kUserDicConfirmTitle);
            if (!box) return false;
            Save(*box, "user-dictionary-confirm.png");
            Tap(XK_Return);  // "はい" has the focus
            return true;
        },
        [&] {
            if (Active<CUserDicListDlg>() != list) return false;
            rowsAfterDelete = int(list->Model().RowCount());
            Tap(XK_Escape);
            return true;
        },
    };
    int result = 0;
    // RunScript gets a copy of the steps, so steps.size() is still valid for the check below.
    const size_t done = RunScript(steps, [&] { result = HtmDicManage(&block_, path_.c_str()); });
    EXPECT_EQ(done, steps.size()) << "the dialogs ended before the script";
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(changeEnabledBefore);
    EXPECT_EQ(suggested, "しゃしん");
    EXPECT_EQ(wordReading, "かめら");
    EXPECT_EQ(rowsAfterAdd, 1);
    EXPECT_TRUE(changeEnabledAfter);
    EXPECT_EQ(rowsAfterDelete, 0);
}

// The surface is handed in by the caller and must already be in its box when the dialog opens.
// Enter must leave the dialog open, and ending it by Escape still counts as success: the export
// returns 1.
TEST_F(UserDicViewsGui, TheShortWordDialogHasNoReplacementControlsAndEndsByEscape) {
    CUserDicWordDlg* word = nullptr;
    std::string surface;
    std::vector<Step> steps = {
        [&] {
            if (!(word = Active<CUserDicWordDlg>())) return false;
            surface = TextOf(*word, kIdSurface);
            EXPECT_EQ(word->GetDlgItem(kIdReplaceCheck), nullptr);
            Save(*word, "user-dictionary-short-word-dialog.png");
            Tap(XK_Return);
            return true;
        },
        [&] {
            if (Active<CUserDicWordDlg>() != word) return false;
            Tap(XK_Escape);
            return true;
        },
    };
    int result = 0;
    const size_t done =
        RunScript(steps, [&] { result = HtmDicWordAddEx(&block_, path_.c_str(), "写真"); });
    EXPECT_EQ(done, steps.size());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(surface, "写真");
}

}  // namespace
}  // namespace kelva::htmconv
