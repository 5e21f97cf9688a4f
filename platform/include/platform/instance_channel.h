// Notices between running copies of one program of one user: each copy
// listens on a local socket "<name>.<pid>" in the per-user runtime folder,
// and a copy that has news connects to every other copy's socket and sends
// one fixed-size notice.
//
// A received notice counts only when it comes from a process of the same
// effective user (the socket's peer credentials) other than this one and
// has exactly the channel's size; anything else is dropped unread. A
// sender never waits for a receiver: a copy that does not take the notice
// at once misses it.
//
// Thread-safety: Open and Close on one thread; the handler runs on the
// channel's own thread, one notice at a time. SendToOthers may be called
// from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace kelva::platform {

class InstanceChannel {
  public:
    // Gets the bytes of one sound notice (exactly the channel's size) and
    // the sender's pid.
    using Handler = std::function<void(std::string_view notice, ProcessId sender)>;

    InstanceChannel();
    ~InstanceChannel();  // closes
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Starts listening under name (letters, digits, '.', '_', '-') for
    // notices of noticeSize bytes. False with a text in *error when the
    // runtime folder or the socket cannot be had; then nothing listens.
    bool Open(std::string_view name, size_t noticeSize, Handler handler,
              std::string* error = nullptr);
    // Stops listening and removes the socket; waits for a running handler.
    void Close();
    bool IsOpen() const;

    // Sends the notice to every other listening copy under name; returns
    // how many took it. Sockets of copies that have ended are removed.
    static int SendToOthers(std::string_view name, std::string_view notice);

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace kelva::platform
