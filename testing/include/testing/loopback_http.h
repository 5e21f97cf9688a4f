// A small HTTP/1.1 server on 127.0.0.1 (port 0) that a test runs on a
// thread of its own: one request per connection, each answer chosen by
// the request target and sent as written (so a test can send a wrong
// length, a cut body or no body at all), every request kept. A "stall"
// answer holds the connection open after its bytes until the client goes
// or the server ends. Header-only; for tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelva::testing {

struct SeenRequest {
    std::string method, target, body;
    std::vector<std::string> headers;  // as sent, in order
    std::string Header(std::string_view name) const {
        for (const std::string& h : headers)
            if (h.size() > name.size() && h.compare(0, name.size(), name) == 0 &&
                h[name.size()] == ':')
                return h.substr(name.size() + 2);
        return "<none>";
    }
};

// A small HTTP/1.1 server: one request per connection, answers chosen by
// the request target; "stall" answers hold the connection open.
class LoopbackServer {
  public:
    struct Answer {
        std::string raw;     // status line, headers and body as sent
        bool stall = false;  // then keep the connection until the end
    };
    LoopbackServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listen_, 16);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    void On(const std::string& target, std::string raw, bool stall = false) {
        std::lock_guard<std::mutex> l(m_);
        answers_[target] = Answer{std::move(raw), stall};
    }
    std::vector<SeenRequest> Seen() {
        std::lock_guard<std::mutex> l(m_);
        return seen_;
    }
    static std::string Page(std::string_view body, std::string_view type = "text/html",
                            std::string_view extra = "") {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) + "\r\n" +
               std::string(extra) + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + std::string(body);
    }
    static std::string Status(int code, std::string_view extra = "") {
        return "HTTP/1.1 " + std::to_string(code) + " X\r\n" + std::string(extra) +
               "Content-Length: 4\r\nConnection: close\r\n\r\nnope";
    }

  private:
    bool WaitReadable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    void Run() {
        while (WaitReadable(listen_)) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Serve(fd);
            ::close(fd);
        }
    }
    void Serve(int fd) {
        std::string in;
        size_t headEnd = std::string::npos;
        char buf[4096];
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(fd)) return;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, size_t(n));
        }
        SeenRequest r;
        size_t at = in.find("\r\n");
        const std::string line = in.substr(0, at);
        r.method = line.substr(0, line.find(' '));
        r.target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        for (at += 2; at < headEnd;) {
            const size_t end = in.find("\r\n", at);
            r.headers.push_back(in.substr(at, end - at));
            at = end + 2;
        }
        const std::string length = r.Header("Content-Length");
        const size_t want = length == "<none>" ? 0 : std::stoul(length);
        while (in.size() < headEnd + 4 + want) {
            if (!WaitReadable(fd)) return;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, size_t(n));
        }
        r.body = in.substr(headEnd + 4, want);
        Answer a{Status(404), false};
        {
            std::lock_guard<std::mutex> l(m_);
            seen_.push_back(r);
            auto it = answers_.find(r.target);
            if (it != answers_.end()) a = it->second;
        }
        ::send(fd, a.raw.data(), a.raw.size(), MSG_NOSIGNAL);
        if (a.stall)
            while (!stop_ && !closedByPeer(fd))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    static bool closedByPeer(int fd) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::map<std::string, Answer> answers_;
    std::vector<SeenRequest> seen_;
    std::thread thread_;
};

}  // namespace kelva::testing
