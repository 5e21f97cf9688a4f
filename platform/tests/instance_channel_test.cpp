#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/folders.h"
#include "testing/test_support.h"

using namespace kelva::platform;
using namespace std::chrono_literals;

namespace {

constexpr const char* kName = "kelva-test";
constexpr size_t kSize = 8;

// What a channel received, for the test thread to wait on.
struct Inbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, ProcessId>> notices;

    InstanceChannel::Handler Handler() {
        return [this](std::string_view notice, ProcessId sender) {
            std::lock_guard lock(mutex);
            notices.emplace_back(std::string(notice), sender);
            changed.notify_all();
        };
    }
    bool WaitFor(size_t count, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return notices.size() >= count; });
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return notices.size();
    }
};

std::string SocketPath(ProcessId pid) {
    return NativePath(RuntimeFolder()) + kName + "." + std::to_string(pid);
}

// Connects to the socket at path and writes the record as one packet;
// *connected tells whether the connection was made (the receiver may drop
// it before the record is written).
bool SendRaw(const std::string& path, const std::string& record, bool* connected = nullptr) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool made = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (connected) *connected = made;
    bool ok = made && (record.empty() || send(fd, record.data(), record.size(), MSG_NOSIGNAL) ==
                                             static_cast<ssize_t>(record.size()));
    close(fd);
    return ok;
}

}  // namespace

TEST(InstanceChannelProcessTest, TwoCopiesTellEachOtherAndNotThemselves) {
    kelva::testing::PrivateRuntimeFolder rt;
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    // The other copy is forked before this one starts its listening thread.
    pid_t child = kelva::testing::ForkChild(
        [&] {
            Inbox childInbox;
            InstanceChannel own;
            if (!own.Open(kName, kSize, childInbox.Handler())) return 2;
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) return 3;
            if (!childInbox.WaitFor(1, 10s)) return 4;  // the parent's notice
            if (childInbox.notices[0].first != "parent!!") return 5;
            if (InstanceChannel::SendToOthers(kName, "child!!!") != 1) return 6;
            if (read(go[0], &c, 1) != 1) return 7;
            return 0;
        },
        20);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    Inbox inbox;
    InstanceChannel channel;
    ASSERT_TRUE(channel.Open(kName, kSize, inbox.Handler()));
    EXPECT_EQ(InstanceChannel::SendToOthers(kName, "parent!!"), 1);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.notices[0].first, "child!!!");
    EXPECT_EQ(inbox.notices[0].second, child);
    ASSERT_EQ(write(go[1], &c, 1), 1);
    EXPECT_EQ(kelva::testing::ChildExitStatus(child), 0);
    // The child closed its channel: its socket is gone, nothing is sent.
    EXPECT_FALSE(PathExists(FromNativePath(SocketPath(child))));
    EXPECT_EQ(InstanceChannel::SendToOthers(kName, "parent!!"), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST(InstanceChannelProcessTest, ForgedAndMalformedNoticesAreDropped) {
    kelva::testing::PrivateRuntimeFolder rt;
    Inbox inbox;
    InstanceChannel channel;
    ASSERT_TRUE(channel.Open(kName, kSize, inbox.Handler()));
    const std::string path = SocketPath(CurrentProcessId());
    // From another process of this user: too short, too long, nothing, then
    // a sound one that must still get through.
    pid_t child = kelva::testing::ForkChild(
        [&] {
            for (const std::string& record :
                 {std::string("short"), std::string(9, 'x'), std::string(300, 'y'), std::string()})
                if (!SendRaw(path, record)) return 2;
            return SendRaw(path, "soundone") ? 0 : 3;
        },
        20);
    EXPECT_EQ(kelva::testing::ChildExitStatus(child), 0);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.notices[0].first, "soundone");
    // This process itself is no other copy (it may be cut off before the
    // record is written).
    bool connected = false;
    SendRaw(path, "itself!!", &connected);
    ASSERT_TRUE(connected);

    if (geteuid() == 0) {
        // Another user who can reach the socket is refused by its
        // credentials alone.
        ASSERT_EQ(chmod(NativePath(rt.Path()).c_str(), 0711), 0);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        pid_t stranger = kelva::testing::ForkChild(
            [&] {
                if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                    return 2;
                bool connected = false;
                SendRaw(path, "stranger", &connected);
                return connected ? 0 : 3;
            },
            20);
        EXPECT_EQ(kelva::testing::ChildExitStatus(stranger), 0);
        ASSERT_EQ(chmod(NativePath(rt.Path()).c_str(), 0700), 0);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(inbox.Count(), 1u);
}

TEST(InstanceChannelProcessTest, SenderNeitherWaitsForASilentCopyNorKeepsDeadSockets) {
    kelva::testing::PrivateRuntimeFolder rt;
    // A socket left by a copy that has ended is removed by the next send.
    pid_t gone = kelva::testing::ForkChild([] { return 0; }, 5);
    ASSERT_EQ(kelva::testing::ChildExitStatus(gone), 0);
    const std::string stale = SocketPath(gone);
    {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    EXPECT_EQ(InstanceChannel::SendToOthers(kName, "12345678"), 0);
    EXPECT_FALSE(PathExists(FromNativePath(stale)));

    // A copy that listens but never takes a notice.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t silent = kelva::testing::ForkChild(
        [&] {
            int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::string own = SocketPath(CurrentProcessId());
            std::strncpy(address.sun_path, own.c_str(), sizeof address.sun_path - 1);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(fd, 1) != 0)
                return 2;
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) return 3;
            pause();
            return 0;
        },
        30);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) InstanceChannel::SendToOthers(kName, "12345678");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    kill(silent, SIGKILL);
    kelva::testing::ChildExitStatus(silent);
    close(ready[0]);
    close(ready[1]);
}
