// The display for a GUI test, and small helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace kelva::ui::testing
