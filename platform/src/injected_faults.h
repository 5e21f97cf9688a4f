// The failure-injection counters behind FailNthFileWrite, FailNthMapping and
// FailNthLibraryLoad,
// shared by every service that writes or maps, so that a test's "fail the
// nth write" holds whichever service does the writing.
#pragma once

#include <string_view>
#include <system_error>

namespace kelva::platform::detail {

// True when an armed test hook says this write must fail.
bool InjectedWriteFailure();
// True when an armed test hook says this mapping must fail.
bool InjectedMappingFailure();
// True when an armed test hook says this library load must fail.
bool InjectedLoadFailure();

// Writes every byte to the descriptor, retrying short writes; honours the
// write-failure hook.
bool WriteAll(int fd, std::string_view data, std::error_code& ec);

}  // namespace kelva::platform::detail
