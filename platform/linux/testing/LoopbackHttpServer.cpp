#include "platform/linux/testing/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace glimmerbox::testing {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Every blocking step waits at most this long before it looks at the stop flag again.
constexpr int kPollMs = 10;
// A request head larger than this, or slower than this to arrive, is dropped.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr auto kHeadDeadline = std::chrono::seconds(10);
// Counts every connection accepted since Start, not those open at once; any beyond the limit are
// closed straight away.
constexpr size_t kMaxConnections = 256;
// The endless answer stops after 1 GiB, that is 16384 chunks of 64 KiB.
constexpr uint64_t kEndlessLimit = 1ull << 30;
constexpr size_t kEndlessChunk = 64 * 1024;

std::string ReasonOf(int32_t status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::string HeaderValue(const std::string& head, const std::string& lowerName) {
    // Starts after the request line and stops at the blank line ending the head. Names compare
    // without case, so lowerName must be lower case. "User-Agent:  probe/1" gives "probe/1", and a
    // missing header gives "".
    size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
        lineStart += 2;
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos || lineEnd == lineStart) {
            break;
        }
        std::string line = head.substr(lineStart, lineEnd - lineStart);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            if (name == lowerName) {
                size_t value = line.find_first_not_of(' ', colon + 1);
                return value == std::string::npos ? std::string() : line.substr(value);
            }
        }
        lineStart = lineEnd;
    }
    return {};
}

}  // namespace

LoopbackHttpServer::~LoopbackHttpServer() {
    Stop();
}

bool LoopbackHttpServer::Start() {
    if (listenFd_ >= 0) {
        return true;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error_ = std::string("listen: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    // Reset before the thread starts, so a server can be started again after Stop.
    stop_ = false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void LoopbackHttpServer::Stop() {
    // Setting stop_ first makes every polling loop return within about 10 ms. The acceptor is
    // joined before the thread list is taken, so no connection thread can be added after the swap.
    stop_ = true;
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::SetAnswer(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    // A later call for the same path replaces the earlier answer; connections already served keep
    // the copy they took.
    answers_[path] = std::move(answer);
}

void LoopbackHttpServer::ServeBody(const std::string& path, std::string body, int32_t status) {
    SetAnswer(path, {Kind::Body, status, std::move(body), 0});
}

void LoopbackHttpServer::ServeRedirect(const std::string& path, std::string location,
                                       int32_t status) {
    SetAnswer(path, {Kind::Redirect, status, std::move(location), 0});
}

std::string LoopbackHttpServer::ServeRedirectChain(const std::string& prefix, int32_t hops,
                                                   std::string body) {
    // With prefix "/r" and 2 hops, /r0 redirects to /r1, /r1 to /r2, and /r2 serves the body; the
    // URL of /r0 is returned.
    for (int32_t hop = 0; hop < hops; ++hop) {
        ServeRedirect(prefix + std::to_string(hop), Url(prefix + std::to_string(hop + 1)));
    }
    ServeBody(prefix + std::to_string(hops), std::move(body));
    return Url(prefix + "0");
}

void LoopbackHttpServer::ServeSlow(const std::string& path, std::string body, uint32_t delayMs) {
    SetAnswer(path, {Kind::Slow, 200, std::move(body), delayMs});
}

void LoopbackHttpServer::ServeNothing(const std::string& path) {
    // The connection is held open with no answer until the client closes it or the server stops.
    SetAnswer(path, {Kind::Nothing, 0, {}, 0});
}

void LoopbackHttpServer::ServeEndless(const std::string& path) {
    SetAnswer(path, {Kind::Endless, 200, {}, 0});
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::AcceptLoop() {
    size_t accepted = 0;
    while (!stop_) {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (++accepted > kMaxConnections) {
            close(fd);
            continue;
        }
        std::lock_guard lock(connectionsMutex_);
        // The thread closes its own socket once Serve returns; the thread object is kept until
        // Stop joins it.
        connections_.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

bool LoopbackHttpServer::SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        if (stop_) {
            return false;
        }
        pollfd writable{fd, POLLOUT, 0};
        int ready = poll(&writable, 1, kPollMs);
        if (ready < 0) {
            return false;
        }
        if (ready == 0) {
            continue;
        }
        // MSG_NOSIGNAL turns writing to a closed peer into an error instead of SIGPIPE; short
        // sends advance and retry.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool LoopbackHttpServer::WaitWhileConnected(int fd, uint32_t ms) {
    // Incoming bytes are read and thrown away, so the client closing shows as a zero-byte read.
    // Returns true only when the full time passes without a stop.
    SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && SteadyClock::now() < end) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, kPollMs) > 0) {
            char scratch[256];
            ssize_t n = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                return false;  // the client went away
            }
        }
    }
    return !stop_;
}

void LoopbackHttpServer::Serve(int fd) {
    std::string head;
    SteadyClock::time_point deadline = SteadyClock::now() + kHeadDeadline;
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Each of these returns without any answer; a request body after the head is never read.
        if (stop_ || head.size() > kMaxHeadBytes || SteadyClock::now() > deadline) {
            return;
        }
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, kPollMs) <= 0) {
            continue;
        }
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) {
            return;
        }
        if (n > 0) {
            head.append(buffer, static_cast<size_t>(n));
        }
    }
    size_t pathStart = head.find(' ');
    // The path is what lies between the first two spaces of the request line, query included: "GET
    // /feed?a=1 HTTP/1.1" gives "/feed?a=1", which must match a stored path exactly.
    size_t pathEnd = pathStart == std::string::npos ? pathStart : head.find(' ', pathStart + 1);
    if (pathEnd == std::string::npos) {
        return;
    }
    LoopbackRequest request{head.substr(pathStart + 1, pathEnd - pathStart - 1),
                            HeaderValue(head, "user-agent")};
    Answer answer{Kind::Body, 404, "not found", 0};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        auto found = answers_.find(request.path);
        if (found != answers_.end()) {
            answer = found->second;
        }
    }

    auto statusLine = [](int32_t status) {
        return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    };
    auto withBody = [&](int32_t status, const std::string& body) {
        return statusLine(status) +
               "Content-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    switch (answer.kind) {
        case Kind::Body:
            SendAll(fd, withBody(answer.status, answer.body));
            break;
        case Kind::Redirect:
            SendAll(fd, statusLine(answer.status) + "Location: " + answer.body +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Kind::Slow:
            WaitWhileConnected(fd, answer.delayMs);
            // The body is sent whether the client stayed or not; on a closed connection SendAll
            // just returns false.
            SendAll(fd, withBody(answer.status, answer.body));
            break;
        case Kind::Nothing:
            while (WaitWhileConnected(fd, 1000)) {
            }
            break;
        case Kind::Endless: {
            if (!SendAll(fd,
                         statusLine(200) + "Content-Type: text/xml\r\nConnection: close\r\n\r\n")) {
                break;
            }
            std::string chunk(kEndlessChunk, 'x');
            // Ends at the limit, on a send failure, or when the server stops.
            for (uint64_t sent = 0; sent < kEndlessLimit && SendAll(fd, chunk);
                 sent += chunk.size()) {
            }
            break;
        }
    }
    // Tell the client the answer is complete, then give it a moment to read it before closing.
    shutdown(fd, SHUT_WR);
    // Closing a socket that still holds unread data can reset the connection and lose the answer,
    // so incoming data is drained for up to 200 ms first, or until the client closes.
    WaitWhileConnected(fd, 200);
}

}  // namespace glimmerbox::testing
