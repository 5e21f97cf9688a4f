// The notice that running copies of the program, and the support tool,
// send each other over the user's instance channel (platform/
// instance_channel.h): the option-change flags (4 bytes, little endian)
// and the sender's user name, NUL-terminated in 260 bytes. Plain data; no
// state, thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelva::foundation {

// The name every copy of the program listens under.
inline constexpr const char* kInstanceChannelName = "Kelva";
inline constexpr size_t kInstanceNoticeSize = 264;
inline constexpr size_t kInstanceNoticeNameSize = 260;

// The flags of the support tool's request: every window of the copy that
// shows a page closes, as the close box would close it. No option-change
// flag uses this bit.
inline constexpr uint32_t kCloseWindowsRequest = 0x80000000u;

// The notice for the flags from this user; the name is cut to fit.
std::string MakeInstanceNotice(uint32_t flags, const std::string& userName);

struct InstanceNotice {
    uint32_t flags;
    std::string userName;
};
// The flags and name of a whole notice whose name is terminated; nothing
// for anything else.
std::optional<InstanceNotice> ParseInstanceNotice(std::string_view bytes);

}  // namespace kelva::foundation
