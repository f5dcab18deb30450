#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the HTTP client's tests: fixed bodies, redirects,
// error statuses, slow answers, connections that never get an answer and bodies that never end.
// It listens on a port the system picks, serves each connection on its own thread, and every
// loop it runs looks at the stop flag at least every few milliseconds, so Stop (or the
// destructor) ends it promptly whatever the clients do.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glimmerbox::testing {

struct LoopbackRequest {
    std::string path;  // as the request line gives it, query included
    std::string userAgent;
};

class LoopbackHttpServer {
  public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Binds and starts serving; false (with the reason in Error) when the socket cannot be set
    // up.
    bool Start();
    void Stop();
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

    // Paths without an answer get 404. Answers may be added while the server runs.
    void ServeBody(const std::string& path, std::string body, int32_t status = 200);
    // `location` is sent as it is: a path of this server made absolute with Url, or any other
    // address (file:///etc/passwd, say).
    void ServeRedirect(const std::string& path, std::string location, int32_t status = 302);
    // `hops` redirects from prefix + "0" through prefix + "1", ... to prefix + hops, which
    // answers `body`; returns the address of the first.
    std::string ServeRedirectChain(const std::string& prefix, int32_t hops, std::string body);
    // The body after `delayMs` of silence.
    void ServeSlow(const std::string& path, std::string body, uint32_t delayMs);
    // Reads the request and then says nothing until the client goes away or the server stops.
    void ServeNothing(const std::string& path);
    // A 200 answer without a length whose body goes on until the client stops reading (or a
    // limit of 1 GiB, so that the server itself never runs away).
    void ServeEndless(const std::string& path);

    std::vector<LoopbackRequest> Requests() const;

  private:
    enum class Kind { Body, Redirect, Slow, Nothing, Endless };
    struct Answer {
        Kind kind = Kind::Body;
        int32_t status = 200;
        std::string body;  // the location for a redirect
        uint32_t delayMs = 0;
    };

    void AcceptLoop();
    void Serve(int fd);
    bool SendAll(int fd, const std::string& data);
    // False when the client went away or the server is stopping.
    bool WaitWhileConnected(int fd, uint32_t ms);
    void SetAnswer(const std::string& path, Answer answer);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<LoopbackRequest> requests_;
};

}  // namespace glimmerbox::testing
