#pragma once
// HTTP without a network: answers prepared by address, redirects followed with the same limits
// as the real client, and every request recorded for assertions. Waits (an answer that takes
// time, one that never comes) pass through the platform clock in small steps, so on virtual
// time they cost nothing, keep a run repeatable and still end when the request is cancelled.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Http.h"

namespace glimmerbox {

struct PreparedAnswer {
    int32_t status = 200;
    std::string body;
    std::string location;  // the target of a 3xx answer, an absolute address
    uint32_t delayMs = 0;  // clock time before the answer arrives
    bool neverAnswers = false;
};

class HeadlessHttp : public Http {
  public:
    explicit HeadlessHttp(Clock& clock);

    HttpResponse Get(const HttpRequest& request, const std::atomic<bool>* cancel) override;

    void Serve(const std::string& url, PreparedAnswer answer);
    void ServeBody(const std::string& url, std::string body, int32_t status = 200);
    void ServeRedirect(const std::string& url, std::string target, int32_t status = 302);
    // The server takes the connection and says nothing: the request ends when it is cancelled
    // or, as with a real server, when its read time-out has passed.
    void ServeNothing(const std::string& url);

    // The requests as the callers made them, in order; redirect hops are not requests.
    std::vector<HttpRequest> Requests() const;
    // Every address fetched, redirect targets included.
    std::vector<std::string> Fetched() const;

  private:
    enum class Wait { Done, Cancelled, TimedOut };
    Wait WaitFor(uint64_t ms, bool forever, const HttpRequest& request,
                 const std::atomic<bool>* cancel);

    Clock& clock_;
    mutable std::mutex mutex_;
    std::map<std::string, PreparedAnswer> answers_;
    std::vector<HttpRequest> requests_;
    std::vector<std::string> fetched_;
};

}  // namespace glimmerbox
