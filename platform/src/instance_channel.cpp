/*
 * Lets running copies of a program notify one another through Unix sockets in the runtime folder,
 * named after the channel and the process id. Open publishes the socket and starts a thread
 * running Serve, which accepts one connection at a time and hands it to TakeOne for checking and
 * the handler call. SendToOthers finds the other sockets by file name and sends one record to
 * each. Close wakes the thread through a pipe and joins it before the state goes.
 */
#include "platform/instance_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/folders.h"

namespace kelva::platform {

namespace {

// A receiver reads the notice that follows a connection within this time.
constexpr int kNoticeWaitMs = 500;
constexpr int kBacklog = 16;

bool PlainChannelName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must be shorter than the array, so that one of the zeros set above remains as its
    // terminator.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The pid in a socket's file name "<name>.<pid>", or 0 for any other file.
ProcessId PidOfEntry(std::string_view entry, std::string_view name) {
    // For the name "viewer", "viewer.1234" gives 1234, while "viewer-new.1234" gives 0 because a
    // dash stands where the dot must be; senders thus skip sockets still being set up.
    if (entry.size() <= name.size() + 1 || entry.substr(0, name.size()) != name ||
        entry[name.size()] != '.')
        return 0;
    std::string_view digits = entry.substr(name.size() + 1);
    // At most nine digits keep the sum below within 32 bits.
    if (digits.size() > 9) return 0;
    ProcessId pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// The ids come from the kernel, not from the message. The pid is filled in even when the user
// differs, so callers use it only after a true result.
bool PeerIsSameUser(int fd, ProcessId* pid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    if (pid) *pid = cred.pid;
    return cred.uid == geteuid();
}

}  // namespace

// The thread keeps a raw pointer to this object. The fields that Serve and TakeOne read are set
// before the thread starts and stay unchanged until it is joined, so they need no lock.
struct InstanceChannel::State {
    std::string path;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    size_t noticeSize = 0;
    Handler handler;
    std::thread thread;

    void Serve();
    void TakeOne(int fd);
};

// Runs on the channel's thread, so waiting here or in the handler holds up later connections.
// Whatever fails a check is dropped without a reply.
void InstanceChannel::State::TakeOne(int fd) {
    ProcessId sender = 0;
    if (!PeerIsSameUser(fd, &sender) || sender == CurrentProcessId()) return;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kNoticeWaitMs) != 1) return;
    // One byte more than a notice, so that a longer record shows as such.
    std::vector<char> buffer(noticeSize + 1);
    iovec io{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
    // A sequenced-packet socket keeps record boundaries, so one read shows the size: with
    // noticeSize 8, a 20-byte record yields 9 and is refused, and a closed peer yields 0.
    if (n < 0 || static_cast<size_t>(n) != noticeSize || (message.msg_flags & MSG_TRUNC)) return;
    handler(std::string_view(buffer.data(), noticeSize), sender);
}

void InstanceChannel::State::Serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        int r = poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        TakeOne(fd);
        close(fd);
    }
}

InstanceChannel::InstanceChannel() = default;

InstanceChannel::~InstanceChannel() {
    Close();
}

bool InstanceChannel::IsOpen() const {
    return m_state != nullptr;
}

bool InstanceChannel::Open(std::string_view name, size_t noticeSize, Handler handler,
                           std::string* error) {
    // An earlier channel is closed first, so a failed Open leaves this object closed.
    Close();
    auto fail = [error](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!PlainChannelName(name) || noticeSize == 0 || !handler)
        return fail("bad channel name or notice size");
    std::string folder = RuntimeFolder();
    if (folder.empty()) return fail("the runtime folder cannot be used");
    auto state = std::make_unique<State>();
    const std::string pid = std::to_string(CurrentProcessId());
    state->path = NativePath(folder) + std::string(name) + "." + pid;
    // Bound and listening under a name no sender looks at, then moved into
    // place: a sender never finds the socket before it takes connections.
    const std::string fresh = NativePath(folder) + std::string(name) + "-new." + pid;
    sockaddr_un address;
    // The order matters: the second call overwrites address, leaving the temporary path there for
    // bind.
    if (!SocketAddress(state->path, address) || !SocketAddress(fresh, address))
        return fail("the runtime folder's path is too long for a socket");
    state->listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (state->listenFd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    // bind fails if the file exists, as it could after an earlier process with the same pid.
    unlink(fresh.c_str());
    if (bind(state->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(fresh.c_str(), 0600) != 0 || listen(state->listenFd, kBacklog) != 0 ||
        rename(fresh.c_str(), state->path.c_str()) != 0) {
        // The text is built before the cleanup calls, which may change errno.
        std::string text = std::string("socket ") + fresh + ": " + std::strerror(errno);
        close(state->listenFd);
        unlink(fresh.c_str());
        return fail(text);
    }
    if (pipe2(state->wakeFds, O_CLOEXEC) != 0) {
        std::string text = std::string("pipe: ") + std::strerror(errno);
        close(state->listenFd);
        unlink(state->path.c_str());
        return fail(text);
    }
    state->noticeSize = noticeSize;
    state->handler = std::move(handler);
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Serve(); });
    m_state = std::move(state);
    return true;
}

// Does nothing when already closed. The socket's name goes first so that new senders no longer
// find it, and the descriptors are closed only after the join, because Serve may still be polling
// them.
void InstanceChannel::Close() {
    if (!m_state) return;
    unlink(m_state->path.c_str());
    char wake = 1;
    ssize_t ignored = write(m_state->wakeFds[1], &wake, 1);
    (void)ignored;
    if (m_state->thread.joinable()) m_state->thread.join();
    close(m_state->listenFd);
    close(m_state->wakeFds[0]);
    close(m_state->wakeFds[1]);
    m_state.reset();
}

// Returns how many sockets took the whole notice, which does not tell whether a handler ran.
int InstanceChannel::SendToOthers(std::string_view name, std::string_view notice) {
    if (!PlainChannelName(name) || notice.empty()) return 0;
    std::string folder = RuntimeFolder();
    if (folder.empty()) return 0;
    folder = NativePath(folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::pair<std::string, ProcessId>> sockets;
    while (dirent* entry = readdir(dir)) {
        ProcessId pid = PidOfEntry(entry->d_name, name);
        if (pid > 0 && pid != CurrentProcessId()) sockets.emplace_back(folder + entry->d_name, pid);
    }
    closedir(dir);
    int sent = 0;
    for (const auto& [path, pid] : sockets) {
        sockaddr_un address;
        if (!SocketAddress(path, address)) continue;
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // Left behind by a copy that ended without closing.
            if ((errno == ECONNREFUSED || errno == ENOENT) && kill(pid, 0) != 0 && errno == ESRCH)
                unlink(path.c_str());
            close(fd);
            continue;
        }
        // The kernel's pid for the listener must match the one in the file name, or nothing is
        // sent.
        ProcessId peer = 0;
        if (PeerIsSameUser(fd, &peer) && peer == pid &&
            send(fd, notice.data(), notice.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
                static_cast<ssize_t>(notice.size()))
            ++sent;
        close(fd);
    }
    return sent;
}

}  // namespace kelva::platform
