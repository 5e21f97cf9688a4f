// The failure-injection counters behind FailNthFileWrite and FailNthMapping,
// shared by every service that writes or maps, so that a test's "fail the
// nth write" holds whichever service does the writing.
#pragma once

namespace kelva::platform::detail {

// True when an armed test hook says this write must fail.
bool InjectedWriteFailure();
// True when an armed test hook says this mapping must fail.
bool InjectedMappingFailure();

}  // namespace kelva::platform::detail
