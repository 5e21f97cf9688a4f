// One failure-injection counter for every write to a file, so that a
// test's "fail the nth write" holds whichever service does the writing.
#pragma once

namespace kelva::platform::detail {

// True when an armed test hook says this write must fail.
bool InjectedWriteFailure();

}  // namespace kelva::platform::detail
