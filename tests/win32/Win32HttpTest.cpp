// The WinHTTP client against a small server of the test's own on the loopback address: every
// answer is made up here, so the limits can be seen from both ends.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Http.h"

namespace glimmerbox {
namespace {

// The User-Agent value the fixture puts on every request; the server records what arrives so a
// test can compare it with this value on each hop.
constexpr const char* kAgent = "Glimmerbox 5.0; RSS reader";

// What Answer parses out of one request head, stored in seen_ in the order the connections reach
// the recording step.
struct SeenRequest {
    std::string path;
    std::string userAgent;
};

// Chooses how Answer writes its reply; the kinds other than Whole exist to drive the client's
// cancel, time-out and size-cap paths.
enum class ReplyKind {
    Whole,    // status, headers and body at once
    Silent,   // the connection is taken and nothing is said
    Trickle,  // a stated length, then a byte every 50 ms
    Endless,  // no stated length, a body that never ends
};

// Body and location are written only by the kinds that use them: Silent ignores everything, and
// Endless ignores body and location.
struct Reply {
    ReplyKind kind = ReplyKind::Whole;
    int32_t status = 200;
    std::string body;
    std::string location;
};

// Serves canned replies on 127.0.0.1 at a port the system picks, one thread per connection,
// each connection closed after its reply.
class LoopbackServer {
  public:
    // A manual-reset event stays signalled once set, so the accept loop and every connection
    // thread waiting in Pause all see the stop, not just one waiter.
    LoopbackServer() { stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    // Stop must run before the handle closes, because connection threads still wait on stop_; Stop
    // can run twice, since its later steps check joinable, listener_ and started_.
    ~LoopbackServer() {
        Stop();
        CloseHandle(stop_);
    }

    bool Start() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            return false;
        }
        // Set right after a successful WSAStartup so that Stop pairs it with WSACleanup even when
        // a later step here fails.
        started_ = true;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname below reads back the one it
        // chose.
        address.sin_port = 0;
        int size = sizeof address;
        if (listener_ == INVALID_SOCKET ||
            bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            // A listener that was made stays open here and is closed by Stop.
            return false;
        }
        port_ = ntohs(address.sin_port);
        // The acceptor starts only after port_ is known, so Url is usable as soon as Start returns
        // true.
        acceptor_ = std::thread([this] { AcceptLoop(); });
        return true;
    }

    void Stop() {
        // Signalling first makes AcceptLoop leave within one 20 ms select and wakes every Pause,
        // so the joins below can finish.
        SetEvent(stop_);
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        // The acceptor is joined before the swap, so no connection thread can be appended after
        // it; the joins happen outside the lock because each connection thread takes mutex_ in
        // Answer.
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (std::thread& connection : connections) {
            connection.join();
        }
        // Closed only after the acceptor has stopped using it in select and accept.
        if (listener_ != INVALID_SOCKET) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
        }
        if (started_) {
            WSACleanup();
            started_ = false;
        }
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // A later call for the same path replaces the earlier reply; the lock is needed because
    // connection threads read replies_ concurrently.
    void Serve(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        replies_[path] = std::move(reply);
    }
    void ServeBody(const std::string& path, std::string body, int32_t status = 200) {
        Serve(path, Reply{ReplyKind::Whole, status, std::move(body), {}});
    }
    void ServeRedirect(const std::string& path, std::string location, int32_t status = 302) {
        Serve(path, Reply{ReplyKind::Whole, status, {}, std::move(location)});
    }
    // prefix0 redirects to prefix1 and so on, `hops` times, before a body: the targets
    // alternate between whole addresses and paths on the same server.
    std::string ServeRedirectChain(const std::string& prefix, int hops, std::string body) {
        // With prefix "/five/" and hops 5: /five/0 points to Url("/five/1"), /five/1 to "/five/2",
        // /five/2 to Url("/five/3"), and so on until /five/5 serves the body, so five redirects
        // precede the body.
        for (int i = 0; i < hops; ++i) {
            std::string next = prefix + std::to_string(i + 1);
            ServeRedirect(prefix + std::to_string(i), i % 2 == 0 ? Url(next) : next);
        }
        ServeBody(prefix + std::to_string(hops), std::move(body));
        return Url(prefix + "0");
    }

    // Returns a copy taken under the lock, so callers can inspect it while connections keep
    // appending.
    std::vector<SeenRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // Waits (boundedly) until the server has seen `count` requests.
    bool Saw(size_t count) const {
        // At most 1000 sleeps of 10 ms, about ten seconds, before giving up and reporting whether
        // the count was reached.
        for (int i = 0; i < 1000 && Requests().size() < count; ++i) {
            Sleep(10);
        }
        return Requests().size() >= count;
    }

  private:
    void AcceptLoop() {
        // Polling with a short select time-out is what lets this loop notice stop_ without a
        // blocking accept.
        while (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener_, &readable);
            timeval wait{0, 20000};
            // A time-out or an error simply loops back to check stop_ again.
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0) {
                continue;
            }
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                continue;
            }
            std::lock_guard lock(mutex_);
            // Each thread is kept under the lock so Stop can join it; the socket is closed only
            // after Answer returns.
            connections_.emplace_back([this, client] {
                Answer(client);
                closesocket(client);
            });
        }
    }

    // send may take only part of the buffer, so this loops; a zero or negative result, such as
    // after the client has gone, returns false and ends the Trickle and Endless loops.
    bool Send(SOCKET client, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            int now = send(client, bytes.data() + sent, int(bytes.size() - sent), 0);
            if (now <= 0) {
                return false;
            }
            sent += size_t(now);
        }
        return true;
    }

    // False once the server is stopping.
    bool Pause(DWORD ms) { return WaitForSingleObject(stop_, ms) != WAIT_OBJECT_0; }

    // Reads only the request head; a connection that closes before a complete head returns without
    // being recorded in seen_.
    void Answer(SOCKET client) {
        std::string head;
        char buffer[4096];
        // The 64 KiB cap stops an endless head; whatever was read by then is parsed anyway.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            head.append(buffer, size_t(got));
        }
        SeenRequest request;
        // The path lies between the first two spaces of the request line: "GET /feed HTTP/1.1"
        // gives "/feed".
        size_t pathStart = head.find(' ') + 1;
        request.path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
        // Header names match without regard to case, so the search runs on a lower-cased copy;
        // tolower keeps the length, so the offset found there also indexes the original head.
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
        size_t agent = lower.find("\r\nuser-agent: ");
        if (agent != std::string::npos) {
            // 14 is the length of "\r\nuser-agent: ": 2 + 10 + 2.
            size_t start = agent + 14;
            request.userAgent = head.substr(start, head.find("\r\n", start) - start);
        }
        Reply reply{ReplyKind::Whole, 404, "no such path", {}};
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply is chosen, so unknown paths and Silent replies are counted
            // too.
            seen_.push_back(request);
            auto found = replies_.find(request.path);
            if (found != replies_.end()) {
                reply = found->second;
            }
        }
        // The reason phrase is fixed; only the number varies.
        std::string status = "HTTP/1.1 " + std::to_string(reply.status) + " Canned\r\n";
        std::string closing = "Connection: close\r\n";
        std::string location = reply.location.empty() ? "" : "Location: " + reply.location + "\r\n";
        std::string length = "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        switch (reply.kind) {
            case ReplyKind::Whole:
                Send(client, status + location + length + closing + "\r\n" + reply.body);
                break;
            case ReplyKind::Silent:
                // Keeps the connection open without writing anything until Stop signals stop_.
                Pause(INFINITE);
                break;
            case ReplyKind::Trickle:
                // The full Content-Length goes out first, so the client waits for all of it: 20000
                // bytes at one per 50 ms would take about 1000 seconds.
                if (Send(client, status + length + closing + "\r\n")) {
                    for (char c : reply.body) {
                        if (!Pause(50) || !Send(client, std::string(1, c))) {
                            break;
                        }
                    }
                }
                break;
            case ReplyKind::Endless: {
                std::string chunk(64 * 1024, 'x');
                // Bounded all the same, so that a client that never stops reading still ends
                // the test.
                if (Send(client, status + closing + "\r\n")) {
                    // At most 1024 chunks of 64 KiB, 64 MiB in all; Pause(0) checks for Stop
                    // without waiting. With no Content-Length, the body ends only when the
                    // connection closes.
                    for (int i = 0; i < 1024 && Pause(0) && Send(client, chunk); ++i) {
                    }
                }
                break;
            }
        }
        // Half-closing the send side ends the body for a client still reading, before the thread
        // closes the socket.
        shutdown(client, SD_SEND);
    }

    // Shared by the accept loop and every connection thread; set only by Stop.
    HANDLE stop_ = nullptr;
    bool started_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    std::thread acceptor_;
    // Guards connections_, replies_ and seen_; mutable so the const Requests can lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<std::string, Reply> replies_;
    std::vector<SeenRequest> seen_;
};

// Each test gets a fresh server on a new port; http_ is declared after server_, so it is destroyed
// first.
class Win32HttpTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server_.Start()); }

    // Only url and userAgent are set; every other field keeps the defaults of HttpRequest.
    HttpRequest RequestFor(const std::string& url) {
        HttpRequest request;
        request.url = url;
        request.userAgent = kAgent;
        return request;
    }

    LoopbackServer server_;
    Win32Http http_;
};

TEST_F(Win32HttpTest, AnswersAndRefusals) {
    server_.ServeBody("/feed", "<rss/>");
    server_.ServeBody("/missing", "gone", 404);
    server_.ServeBody("/broken", "oops", 500);
    std::string five = server_.ServeRedirectChain("/five/", 5, "after five");
    std::string six = server_.ServeRedirectChain("/six/", 6, "after six");
    server_.ServeRedirect("/relative/from", "to");
    server_.ServeBody("/relative/to", "beside");
    server_.ServeRedirect("/to-file", "file:///c:/windows/win.ini");
    server_.ServeRedirect("/to-ftp", "ftp://127.0.0.1/feed", 301);
    struct Case {
        std::string url;
        bool ok;
        int32_t status;
        HttpFailure failure;
        std::string body;
    };
    // Together the five- and six-hop chains pin the redirect limit: five are followed, while the
    // sixth fails with the last redirect's status. A refused redirect target keeps the redirect's
    // status, whereas a refused starting URL leaves status 0, and "FTP" shows the scheme is
    // compared without regard to case.
    const Case cases[] = {
        {server_.Url("/feed"), true, 200, HttpFailure::None, "<rss/>"},
        {server_.Url("/missing"), false, 404, HttpFailure::Status, "gone"},
        {server_.Url("/broken"), false, 500, HttpFailure::Status, "oops"},
        {five, true, 200, HttpFailure::None, "after five"},
        {six, false, 302, HttpFailure::TooManyRedirects, ""},
        {server_.Url("/relative/from"), true, 200, HttpFailure::None, "beside"},
        {server_.Url("/to-file"), false, 302, HttpFailure::RefusedScheme, ""},
        {server_.Url("/to-ftp"), false, 301, HttpFailure::RefusedScheme, ""},
        {"file:///c:/windows/win.ini", false, 0, HttpFailure::RefusedScheme, ""},
        {"FTP://127.0.0.1/feed", false, 0, HttpFailure::RefusedScheme, ""},
    };
    for (const Case& c : cases) {
        HttpResponse response = http_.Get(RequestFor(c.url), nullptr);
        EXPECT_EQ(response.ok, c.ok) << c.url << ": " << response.error;
        EXPECT_EQ(response.status, c.status) << c.url;
        EXPECT_EQ(response.failure, c.failure) << c.url << ": " << response.error;
        EXPECT_EQ(response.body, c.body) << c.url;
    }
}

TEST_F(Win32HttpTest, SendsTheUserAgentOnEveryHopAndNeverLeavesForAnotherScheme) {
    std::string chain = server_.ServeRedirectChain("/hop/", 2, "done");
    ASSERT_TRUE(http_.Get(RequestFor(chain), nullptr).ok);
    std::vector<SeenRequest> requests = server_.Requests();
    // Two hops mean three requests: /hop/0, /hop/1 and the body at /hop/2.
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].path, "/hop/" + std::to_string(i));
        EXPECT_EQ(requests[i].userAgent, kAgent);
    }

    // The refused target is not fetched in any way.
    server_.ServeRedirect("/away", "file:///c:/windows/win.ini");
    EXPECT_EQ(http_.Get(RequestFor(server_.Url("/away")), nullptr).failure,
              HttpFailure::RefusedScheme);
    // The only request added is /away itself.
    EXPECT_EQ(server_.Requests().size(), 4u);
}

TEST_F(Win32HttpTest, BodiesOverTheCapAreRefused) {
    server_.ServeBody("/exact", std::string(1000, 'a'));
    server_.ServeBody("/over", std::string(1001, 'a'));
    server_.Serve("/endless", Reply{ReplyKind::Endless, 200, {}, {}});
    struct Case {
        const char* path;
        uint64_t cap;
        HttpFailure failure;
    };
    // 1000 bytes under a cap of 1000 pass and 1001 fail, so the cap is inclusive; the endless body
    // far exceeds its 1 MiB cap.
    const Case cases[] = {
        {"/exact", 1000, HttpFailure::None},
        // The stated length is refused before the body is read.
        {"/over", 1000, HttpFailure::TooLarge},
        // No stated length: counted while reading.
        {"/endless", 1u << 20, HttpFailure::TooLarge},
    };
    for (const Case& c : cases) {
        HttpRequest request = RequestFor(server_.Url(c.path));
        request.maxBytes = c.cap;
        HttpResponse response = http_.Get(request, nullptr);
        EXPECT_EQ(response.failure, c.failure) << c.path << ": " << response.error;
        EXPECT_EQ(response.ok, c.failure == HttpFailure::None) << c.path;
        // Even a refused response never holds more than the cap.
        EXPECT_LE(response.body.size(), c.cap) << c.path;
    }
}

// The read time-out is a minute and the trickle would take longer: only the cancel can end
// these requests as Cancelled, whether the server is sending slowly or saying nothing.
TEST_F(Win32HttpTest, ACancelFromAnotherThreadEndsASlowOrSilentAnswer) {
    server_.Serve("/trickle", Reply{ReplyKind::Trickle, 200, std::string(20000, 't'), {}});
    server_.Serve("/silent", Reply{ReplyKind::Silent, 200, {}, {}});
    // seen_ accumulates across both paths, so the count to wait for rises by one each round.
    size_t seen = 0;
    for (const char* path : {"/trickle", "/silent"}) {
        std::atomic<bool> cancel{false};
        HttpRequest request = RequestFor(server_.Url(path));
        request.timeoutMs = 60000;
        ++seen;
        std::thread canceller([&] {
            // Waiting until the server has recorded this request, then 200 ms more, lets Get reach
            // its wait for the answer before the flag is raised.
            server_.Saw(seen);
            Sleep(200);
            cancel = true;
        });
        HttpResponse response = http_.Get(request, &cancel);
        // Joined before the next iteration, because the thread refers to this iteration's cancel
        // flag and to seen.
        canceller.join();
        EXPECT_FALSE(response.ok) << path;
        EXPECT_EQ(response.failure, HttpFailure::Cancelled) << path << ": " << response.error;
    }
}

TEST_F(Win32HttpTest, SilenceLongerThanTheTimeOutsFails) {
    server_.Serve("/silent", Reply{ReplyKind::Silent, 200, {}, {}});
    server_.Serve("/trickle", Reply{ReplyKind::Trickle, 200, std::string(20000, 't'), {}});
    // A read time-out, and a trickle that keeps the read time-out at bay but not the whole
    // request's limit.
    HttpRequest silent = RequestFor(server_.Url("/silent"));
    // Silence outlasts the 300 ms read time-out.
    silent.timeoutMs = 300;
    HttpRequest trickle = RequestFor(server_.Url("/trickle"));
    trickle.timeoutMs = 5000;
    // A byte every 50 ms keeps each read under 5000 ms, but the whole request passes 500 ms.
    trickle.totalTimeoutMs = 500;
    for (const HttpRequest& request : {silent, trickle}) {
        HttpResponse response = http_.Get(request, nullptr);
        EXPECT_FALSE(response.ok) << request.url;
        EXPECT_EQ(response.failure, HttpFailure::TimedOut) << request.url << ": " << response.error;
    }
}

TEST_F(Win32HttpTest, AnAlreadyCancelledRequestSendsNothing) {
    server_.ServeBody("/feed", "x");
    std::atomic<bool> cancel{true};
    HttpResponse response = http_.Get(RequestFor(server_.Url("/feed")), &cancel);
    EXPECT_EQ(response.failure, HttpFailure::Cancelled);
    // The server recorded no request, so the pre-set flag stopped Get before anything was sent.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST(Win32Http, NoServerIsANetworkFailure) {
    LoopbackServer server;
    ASSERT_TRUE(server.Start());
    std::string url = server.Url("/feed");
    // Stopping closes the listener, so the port now refuses connections.
    server.Stop();
    Win32Http http;
    HttpRequest request;
    request.url = url;
    HttpResponse response = http.Get(request, nullptr);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    // No HTTP answer arrived, so status stays 0.
    EXPECT_EQ(response.failure, HttpFailure::Network) << response.error;
}

}  // namespace
}  // namespace glimmerbox
