// The favourites as a user works them in Kelva: the page shown added to a
// new group by keyboard alone, its thumbnail in the favourites dialog, the
// page opened from there, the group renamed and the page deleted. Another
// process reading the favourites files sees each change.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/favorite_dlg.h"
#include "dialogs/favorite_list.h"
#include "foundation/ui/message_box.h"
#include "page_gui_fixture.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "ui/dialog.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

// One step of the walk: done once ready says the window active now is the
// one it waits for.
struct Step {
    std::function<bool(ui::CWnd*)> ready;
    std::function<void(ui::CWnd*)> act;
};

template <typename T>
std::function<bool(ui::CWnd*)> On() {
    return [](ui::CWnd* w) { return dynamic_cast<T*>(w) != nullptr; };
}

// Runs the steps, one a tick, until done holds; false on time-out. A walk
// stuck for long closes what is open, so that a failure cannot hang.
bool Walk(std::vector<Step>& steps, const std::function<bool()>& done, size_t& next, XInput& x) {
    struct Hand {
        std::vector<Step>* steps;
        size_t* next;
        XInput* x;
        int stuck = 0;
    } hand{&steps, &next, &x};
    const guint source = g_timeout_add(
        150,
        [](gpointer data) -> gboolean {
            auto* h = static_cast<Hand*>(data);
            ui::CWnd* active = ui::CWnd::GetActiveWindow();
            if (*h->next < h->steps->size() && (*h->steps)[*h->next].ready(active)) {
                (*h->steps)[(*h->next)++].act(active);
                h->stuck = 0;
            } else if (++h->stuck > 60) {
                auto* dlg = dynamic_cast<ui::CDialog*>(active);
                if (dlg && dlg->IsModalRunning())
                    dlg->EndDialog(IDCANCEL);
                else
                    h->x->Keys({xkey::kEscape});
            }
            return G_SOURCE_CONTINUE;
        },
        &hand);
    const bool ok = ui::PumpUntil(done, 30s);
    g_source_remove(source);
    return ok;
}

void Shot(const char* name) {
    const char* dir = std::getenv("KELVA_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    const SIZE screen = ui::CFrameWnd::ScreenSize();
    auto shot = ui::testing::Screenshot::OfScreen(RECT{0, 0, screen.cx, screen.cy});
    EXPECT_TRUE(shot.SavePng(std::string(dir) + "/" + name));
}

// Another process loads the favourites under their lock and answers
// whether check holds for what it read.
bool OtherProcessSees(const std::string& folder,
                      const std::function<bool(const dialogs::CFavoriteList&)>& check) {
    const pid_t pid = fork();
    if (pid == 0) {
        dialogs::CFavoriteList list;
        list.SetMessageFunction([](const std::string&, int32_t) {});
        _exit(list.Load(folder, 0) && check(list) ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void Type(XInput& x, const std::string& ascii) {
    for (char c : ascii) x.Keys({static_cast<unsigned long>(c)});
}

class FavoritesPageGuiProcessTest : public PageGuiTest {};

TEST_F(FavoritesPageGuiProcessTest, APageIsAddedOpenedRenamedAndDeletedByItsUser) {
    const std::string first = Page("first.html",
                                   "<title>First page</title><body style='background:#c8e6ff'>"
                                   "<h1 style='font-size:64px;color:#004080'>First</h1></body>");
    const std::string second = Page("second.html", "<title>Second</title><p>second page</p>");
    ASSERT_TRUE(Start({first}));
    CCorvaneView* view = View();
    ASSERT_TRUE(view && ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, 20s));
    view->Web().WaitForPaint();
    const std::string folder = UserFolder() + "Favorite/";
    XInput x;
    ASSERT_TRUE(x.Ok());

    // 1. Keyboard alone: Ctrl+I, Space on the root for its menu, G for a new
    // group "tabi", Tab off the tree to 追加, Enter through the add and save
    // dialogs.
    std::vector<Step> steps = {
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({' '}); }},
        {[](ui::CWnd*) { return true; }, [&](ui::CWnd*) { x.Keys({'g'}); }},
        {On<dialogs::CNameEntryDlg>(),
         [&](ui::CWnd*) {
             Type(x, "tabi");
             Shot("favorites-new-group.png");
             x.Keys({xkey::kReturn});
         }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             auto* dlg = static_cast<dialogs::CFavoriteDlg*>(w);
             EXPECT_EQ(dlg->Presenter().CurrentItem(), 4);
             x.Keys({xkey::kTab});
         }},
        {[](ui::CWnd*) { return true; }, [&](ui::CWnd*) { x.Keys({xkey::kReturn}); }},
        {On<dialogs::CFavoriteAddDlg>(),
         [&](ui::CWnd* w) {
             EXPECT_EQ(static_cast<dialogs::CFavoriteAddDlg*>(w)->NameEdit().GetText(), "First page");
             Shot("favorites-add.png");
             x.Keys({xkey::kReturn});
         }},
        {On<dialogs::CFavoriteSaveDlg>(),
         [&](ui::CWnd* w) {
             auto* save = static_cast<dialogs::CFavoriteSaveDlg*>(w);
             EXPECT_EQ(save->Tree().GetItemText(save->Tree().GetSelectedItem()), "tabi");
             Shot("favorites-save.png");
             x.Keys({xkey::kReturn});
         }},
    };
    size_t next = 0;
    x.Keys({xkey::kControl, 'i'});
    auto stored = [&] {
        return !ui::CWnd::GetActiveWindow() ||
               !dynamic_cast<foundation::CAutoScanDialog*>(ui::CWnd::GetActiveWindow());
    };
    EXPECT_TRUE(Walk(steps, [&] { return next == steps.size() && stored(); }, next, x)) << next;
    ASSERT_EQ(next, steps.size());
    EXPECT_TRUE(OtherProcessSees(folder, [&](const dialogs::CFavoriteList& list) {
        const auto& g = list.Groups().back();
        return g.name == "tabi" && g.PageCount() == 1 && g.pages[0].url == first &&
               platform::PathExists(folder + g.pages[0].thumbnail);
    }));

    // 2. On another page: the group's page shows its thumbnail; the pointer
    // picks it and "見る" opens it.
    view->Navigate(second);
    ASSERT_TRUE(ui::PumpUntil([&] { return view->GetLocationURL() == second; }, 20s));
    auto clickOn = [&](ui::CWnd* dlg, ui::CWnd* control) {
        const RECT at = dlg->GetWindowRect(), r = control->GetWindowRect();
        x.MoveTo(at.left + (r.left + r.right) / 2, at.top + (r.top + r.bottom) / 2);
        x.Click();
    };
    steps = {
        // Tab walks the groups down to "tabi".
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             auto* dlg = static_cast<dialogs::CFavoriteDlg*>(w);
             EXPECT_EQ(dlg->Presenter().CurrentItem(), 4);
             EXPECT_TRUE(dlg->PageButton(0).HasPicture());
             EXPECT_EQ(dlg->PageButton(0).GetCaption(), "First page");
             clickOn(w, &dlg->PageButton(0));
         }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             auto* dlg = static_cast<dialogs::CFavoriteDlg*>(w);
             EXPECT_TRUE(dlg->PageButton(0).IsSelectedLook());
             Shot("favorites-dialog.png");
             clickOn(w, w->GetDlgItem(dialogs::kFavViewId));
         }},
    };
    next = 0;
    x.Keys({xkey::kControl, 'i'});
    EXPECT_TRUE(Walk(steps, [&] { return view->GetLocationURL() == first; }, next, x)) << next;
    ASSERT_TRUE(ui::PumpUntil([&] { return view->GetPageLoadCount() > 0 && stored(); }, 10s));

    // 3. The dialog opens again on the group last viewed. Space gives its
    // menu: R renames it in place; Tab to the page, Enter selects it, Tab
    // Tab to 削除, Enter, Enter for はい; Esc closes.
    steps = {
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             EXPECT_EQ(static_cast<dialogs::CFavoriteDlg*>(w)->Presenter().CurrentItem(), 4);
             x.Keys({' '});
         }},
        {[](ui::CWnd*) { return true; }, [&](ui::CWnd*) { x.Keys({'r'}); }},
        {[](ui::CWnd*) { return true; },
         [&](ui::CWnd*) {
             x.Keys({xkey::kControl, 'a'});
             Type(x, "kyoto");
             x.Keys({xkey::kReturn});
         }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             auto& tree = static_cast<dialogs::CFavoriteDlg*>(w)->Tree();
             EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "kyoto");
             x.Keys({xkey::kTab});
         }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({' '}); }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kTab}); }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             EXPECT_EQ(ui::CWnd::GetFocus(), w->GetDlgItem(dialogs::kFavDeleteId));
             x.Keys({xkey::kReturn});
         }},
        {On<foundation::CMessageBoxDlg>(), [&](ui::CWnd*) { x.Keys({xkey::kReturn}); }},
        {On<dialogs::CFavoriteDlg>(),
         [&](ui::CWnd* w) {
             auto* dlg = static_cast<dialogs::CFavoriteDlg*>(w);
             EXPECT_EQ(dlg->Presenter().Indicator(), "1/1.");
             EXPECT_FALSE(dlg->PageButton(0).IsWindowEnabled());
             Shot("favorites-deleted.png");
             x.Keys({xkey::kEscape});
         }},
    };
    next = 0;
    x.Keys({xkey::kControl, 'i'});
    EXPECT_TRUE(Walk(steps, [&] { return next == steps.size() && stored(); }, next, x)) << next;
    EXPECT_TRUE(OtherProcessSees(folder, [](const dialogs::CFavoriteList& list) {
        const auto& g = list.Groups().back();
        return list.GroupCount() == 5 && g.name == "kyoto" && g.PageCount() == 0;
    }));
}

}  // namespace
}  // namespace kelva::shell::testing
