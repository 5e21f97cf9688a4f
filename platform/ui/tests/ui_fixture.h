// The display for a GUI test, and small helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <utility>
#include <vector>

#include "ui/message_loop.h"
#include "ui/wnd.h"

namespace kelva::ui::testing {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Initialize()) << "no display: run under xvfb-run -a"; }
    void TearDown() override { PumpPending(); }
};

// Runs the loop until done() or a generous limit; a test fails on the
// assertion after it rather than hanging.
inline bool WaitFor(const std::function<bool()>& done) {
    return PumpUntil(done, std::chrono::milliseconds(3000));
}

// A plain top-level window to hold controls, recording commands.
class Holder : public CWnd {
  public:
    Holder() {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), fixed);
        SetClientContainer(fixed);
        Attach(window, nullptr, 0, 0, RECT{0, 0, 300, 100});
    }
    std::vector<std::pair<WORD, WORD>> commands;

  protected:
    bool OnCommand(WPARAM w, LPARAM) override {
        commands.emplace_back(LOWORD(w), HIWORD(w));
        return true;
    }
};

}  // namespace kelva::ui::testing
