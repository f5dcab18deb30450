/*
 * Serves prepared answers to HTTP GET requests without a network. Each Get records the request,
 * then follows the chain of addresses through the answer table, recording every address fetched.
 * It waits on the clock where an answer is delayed or never comes, and ends in a response or a
 * failure. The table and both records share one mutex that is held only while they are touched, so
 * several threads can fetch while tests prepare answers or read the records.
 */
#include "platform/headless/HeadlessHttp.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace glimmerbox {

namespace {

// One step of a wait; a cancel is seen at most this much clock time late.
constexpr uint32_t kStepMs = 50;

bool HasAllowedScheme(const std::string& url) {
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
               });
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

HeadlessHttp::HeadlessHttp(Clock& clock) : clock_(clock) {}

void HeadlessHttp::Serve(const std::string& url, PreparedAnswer answer) {
    std::lock_guard lock(mutex_);
    // A later Serve for the same address replaces the earlier answer.
    answers_[url] = std::move(answer);
}

void HeadlessHttp::ServeBody(const std::string& url, std::string body, int32_t status) {
    PreparedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    Serve(url, std::move(answer));
}

void HeadlessHttp::ServeRedirect(const std::string& url, std::string target, int32_t status) {
    PreparedAnswer answer;
    answer.status = status;
    answer.location = std::move(target);
    Serve(url, std::move(answer));
}

void HeadlessHttp::ServeNothing(const std::string& url) {
    PreparedAnswer answer;
    answer.neverAnswers = true;
    Serve(url, std::move(answer));
}

std::vector<HttpRequest> HeadlessHttp::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> HeadlessHttp::Fetched() const {
    std::lock_guard lock(mutex_);
    return fetched_;
}

HeadlessHttp::Wait HeadlessHttp::WaitFor(uint64_t ms, bool forever, const HttpRequest& request,
                                         const std::atomic<bool>* cancel) {
    // Silence longer than the read time-out (or the whole request's limit) ends the request as
    // the real client would.
    uint64_t silence = forever ? std::numeric_limits<uint64_t>::max() : ms;
    // The limit is the read time-out, lowered to the total time-out when one is set; a total of
    // zero means none. For example, a time-out of 30000 with a total of 10000 gives 10000.
    uint64_t limit = request.timeoutMs;
    if (request.totalTimeoutMs > 0) {
        limit = std::min<uint64_t>(limit, request.totalTimeoutMs);
    }
    // Waits for the smaller of the delay and the limit. A delay of 200 against a limit of 100
    // waits 100 and then reports TimedOut.
    uint64_t total = std::min(silence, limit);
    for (uint64_t waited = 0; waited < total;) {
        if (cancel != nullptr && cancel->load()) {
            return Wait::Cancelled;
        }
        // The last step is shortened to land exactly on the total: 120 ms sleeps 50, 50 and 20.
        uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(kStepMs, total - waited));
        clock_.Sleep(step);
        waited += step;
    }
    // A cancel that arrives during the last sleep still wins over the answer.
    if (cancel != nullptr && cancel->load()) {
        return Wait::Cancelled;
    }
    return silence > limit ? Wait::TimedOut : Wait::Done;
}

HttpResponse HeadlessHttp::Get(const HttpRequest& request, const std::atomic<bool>* cancel) {
    {
        std::lock_guard lock(mutex_);
        // Recorded once per Get, before any hop, so redirect targets appear only in fetched_.
        requests_.push_back(request);
    }
    std::string url = request.url;
    int32_t redirects = 0;
    while (true) {
        // Checked on each hop, so a cancel stops a redirect chain between hops.
        if (cancel != nullptr && cancel->load()) {
            return FailedResponse(HttpFailure::Cancelled, "cancelled");
        }
        // Each redirect target is checked as well, so a hop to another scheme is refused.
        if (!HasAllowedScheme(url)) {
            return FailedResponse(HttpFailure::RefusedScheme, "only http and https are fetched");
        }
        std::optional<PreparedAnswer> answer;
        {
            std::lock_guard lock(mutex_);
            // Recorded even when no answer exists, so failed connections still show in Fetched.
            fetched_.push_back(url);
            auto found = answers_.find(url);
            if (found != answers_.end()) {
                // A copy, so moving its body out later leaves the table unchanged.
                answer = found->second;
            }
        }
        if (!answer) {
            return FailedResponse(HttpFailure::Network, "could not connect to " + url);
        }
        if (answer->neverAnswers || answer->delayMs > 0) {
            Wait wait = WaitFor(answer->delayMs, answer->neverAnswers, request, cancel);
            if (wait == Wait::Cancelled) {
                return FailedResponse(HttpFailure::Cancelled, "cancelled");
            }
            if (wait == Wait::TimedOut) {
                return FailedResponse(HttpFailure::TimedOut, "timed out");
            }
        }
        // A 3xx answer without a location is not followed: it falls through and ends as a status
        // failure with its body.
        if (answer->status >= 300 && answer->status < 400 && !answer->location.empty()) {
            // A negative maxRedirects counts as zero. With maxRedirects 2, two 3xx answers are
            // followed and the third fails with its status.
            if (redirects >= std::max(0, request.maxRedirects)) {
                return FailedResponse(HttpFailure::TooManyRedirects, "too many redirects",
                                      answer->status);
            }
            ++redirects;
            url = answer->location;
            continue;
        }
        // A body exactly maxBytes long is allowed.
        if (answer->body.size() > request.maxBytes) {
            return FailedResponse(HttpFailure::TooLarge, "the answer is larger than allowed",
                                  answer->status);
        }
        HttpResponse response;
        response.status = answer->status;
        response.body = std::move(answer->body);
        // A status outside 2xx still returns its body, marked with the Status failure.
        if (answer->status >= 200 && answer->status < 300) {
            response.ok = true;
        } else {
            response.failure = HttpFailure::Status;
            response.error = "HTTP status " + std::to_string(answer->status);
        }
        return response;
    }
}

}  // namespace glimmerbox
