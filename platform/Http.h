#pragma once
// HTTP GET into memory for the feeds and the media update, with the limits every request keeps.

#include <atomic>
#include <cstdint>
#include <string>

namespace glimmerbox {

struct HttpRequest {
    std::string url;  // http and https only
    std::string userAgent;
    uint32_t timeoutMs = 10000;
    int32_t maxRedirects = 5;
    uint64_t maxBytes = 64ull << 20;
};

struct HttpResponse {
    bool ok = false;     // a complete 2xx body within the limits
    int32_t status = 0;  // the last HTTP status, 0 when no answer came
    std::string body;
    std::string error;
};

class Http {
  public:
    virtual ~Http() = default;
    // Blocks the calling (worker) thread; setting *cancel from another thread ends it early.
    virtual HttpResponse Get(const HttpRequest& request, const std::atomic<bool>* cancel) = 0;
};

}  // namespace glimmerbox
