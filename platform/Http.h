#pragma once
// HTTP GET into memory for the feeds and the media update, with the limits every request keeps.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace glimmerbox {

struct HttpRequest {
    std::string url;  // http and https only
    std::string userAgent;
    // A read time-out: the longest the request waits without receiving anything, connecting
    // included.
    uint32_t timeoutMs = 10000;
    int32_t maxRedirects = 5;
    uint64_t maxBytes = 64ull << 20;
    // The whole request, redirects included; 0 leaves only the read time-out. A server that
    // trickles a byte now and then keeps a request alive without it.
    uint32_t totalTimeoutMs = 0;
};

// Why a request gave no usable body; callers skip the resource whatever the reason, tests and
// the trace tell them apart.
enum class HttpFailure {
    None,
    Cancelled,
    TimedOut,
    TooLarge,          // the body went past maxBytes
    TooManyRedirects,  // more than maxRedirects
    RefusedScheme,     // the address or a redirect is not http or https
    Status,            // the server answered with a status outside 2xx
    Network,           // no connection, name not found, TLS failure, a broken answer
};

struct HttpResponse {
    bool ok = false;     // a complete 2xx body within the limits
    int32_t status = 0;  // the last HTTP status, 0 when no answer came
    std::string body;
    std::string error;
    HttpFailure failure = HttpFailure::None;
};

// A response without a usable body, for that reason.
inline HttpResponse FailedResponse(HttpFailure failure, std::string error, int32_t status = 0) {
    HttpResponse response;
    response.failure = failure;
    response.error = std::move(error);
    response.status = status;
    return response;
}

class Http {
  public:
    virtual ~Http() = default;
    // Blocks the calling (worker) thread; setting *cancel from another thread ends it early.
    virtual HttpResponse Get(const HttpRequest& request, const std::atomic<bool>* cancel) = 0;
};

}  // namespace glimmerbox
