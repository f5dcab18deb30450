/*
 * Checks the headless HTTP fake, whose answers are registered per address and whose waiting
 * happens on a VirtualClock, so delays and time-outs come out as exact millisecond values. Each
 * test prepares answers, calls Get directly or from a HeadlessEventLoop worker, and checks the
 * failure kind, the ok flag and the body. It also checks the fake's two logs: requests as they
 * were passed in, and every address actually fetched. The cancel flag is an atomic<bool> shared
 * between a timer on the loop and the worker.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessHttp.h"
#include "platform/headless/VirtualClock.h"

namespace glimmerbox {
namespace {

// Sets only the address and the user agent; every limit stays at its HttpRequest default, which
// the time-out checks below depend on.
HttpRequest RequestFor(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.userAgent = "agent";
    return request;
}

// The fake keeps the real client's limits, so code tested against it meets the same refusals.
TEST(HeadlessHttp, FollowsRedirectsWithinTheClientsLimits) {
    VirtualClock clock;
    HeadlessHttp http(clock);
    // Builds the chain a/0 -> a/1 -> ... -> a/6, so starting at a/1 takes five redirects and
    // starting at a/0 takes six, one more than the default limit allows.
    for (int hop = 0; hop < 6; ++hop) {
        http.ServeRedirect("http://a/" + std::to_string(hop),
                           "http://a/" + std::to_string(hop + 1));
    }
    http.ServeBody("http://a/6", "end");
    // One byte over the 100-byte cap set on every request below, so this body is refused as
    // TooLarge.
    http.ServeBody("http://a/big", std::string(101, 'x'));
    http.ServeBody("http://a/gone", "", 404);
    // The first hop is plain http; the refusal comes from the scheme of the redirect target.
    http.ServeRedirect("http://a/file", "file:///etc/passwd");
    struct Case {
        std::string url;
        HttpFailure failure;
        std::string body;
    };
    const Case cases[] = {
        {"http://a/1", HttpFailure::None, "end"},  // five redirects
        {"http://a/0", HttpFailure::TooManyRedirects, ""},
        {"http://a/big", HttpFailure::TooLarge, ""},
        {"http://a/gone", HttpFailure::Status, ""},
        {"http://a/file", HttpFailure::RefusedScheme, ""},
        {"http://a/unknown", HttpFailure::Network, ""},
        {"ftp://a/6", HttpFailure::RefusedScheme, ""},
    };
    for (const Case& c : cases) {
        HttpRequest request = RequestFor(c.url);
        request.maxBytes = 100;
        HttpResponse response = http.Get(request, nullptr);
        EXPECT_EQ(response.failure, c.failure) << c.url;
        EXPECT_EQ(response.ok, c.failure == HttpFailure::None) << c.url;
        EXPECT_EQ(response.body, c.body) << c.url;
    }
    // Requests holds one entry per Get call, as it was passed in, so seven here; redirect hops
    // appear only in Fetched.
    std::vector<HttpRequest> requests = http.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].url, "http://a/1");
    EXPECT_EQ(requests[0].userAgent, "agent");
    // The first request fetched six addresses: its own and five targets.
    std::vector<std::string> fetched = http.Fetched();
    ASSERT_GE(fetched.size(), 6u);
    EXPECT_EQ(fetched[5], "http://a/6");
}

struct WorkerRun {
    HttpResponse response;
    uint64_t endedAt = 0;
};

// A worker asks a server that never answers while the loop runs on virtual time; a timer of the
// main thread cancels at `cancelAt` (0: never).
WorkerRun RunSilentRequest(uint64_t cancelAt) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    HeadlessHttp http(clock);
    http.ServeNothing("http://silent/");
    std::atomic<bool> cancel{false};
    WorkerRun run;
    std::unique_ptr<WindowTimer> timer;
    if (cancelAt > 0) {
        // The timer disables itself on its first tick, so cancel is set once; the lambda reaches
        // the timer through the captured unique_ptr, which lives until RunSilentRequest returns.
        timer = loop.CreateTimer("cancel", static_cast<uint32_t>(cancelAt), [&] {
            cancel = true;
            timer->SetEnabled(false);
        });
        timer->SetEnabled(true);
    }
    // The first lambda runs on the worker thread; the second is the completion callback, which
    // records the virtual time at which the worker ended.
    loop.StartWorker([&] { run.response = http.Get(RequestFor("http://silent/"), &cancel); },
                     [&] { run.endedAt = clock.ElapsedMs(); });
    loop.Run();
    return run;
}

TEST(HeadlessHttp, ASilentServerEndsOnVirtualTimeByCancelOrTimeOut) {
    WorkerRun cancelled = RunSilentRequest(3000);
    EXPECT_EQ(cancelled.response.failure, HttpFailure::Cancelled);
    // The cancel timer fires at 3000 ms; the request must end then or within 50 ms after.
    EXPECT_GE(cancelled.endedAt, 3000u);
    EXPECT_LE(cancelled.endedAt, 3050u);

    WorkerRun timedOut = RunSilentRequest(0);
    EXPECT_EQ(timedOut.response.failure, HttpFailure::TimedOut);
    // With no cancel the request ends at exactly 10000 ms, the default time-out of the request
    // built by RequestFor.
    EXPECT_EQ(timedOut.endedAt, 10000u);
}

TEST(HeadlessHttp, ADelayedAnswerArrivesAfterItsDelay) {
    VirtualClock clock;
    HeadlessHttp http(clock);
    PreparedAnswer answer;
    answer.body = "late";
    // Get runs on the calling thread here, so the 2500 ms delay shows up directly as elapsed
    // virtual time.
    answer.delayMs = 2500;
    http.Serve("http://slow/", answer);
    HttpResponse response = http.Get(RequestFor("http://slow/"), nullptr);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.body, "late");
    EXPECT_EQ(clock.ElapsedMs(), 2500u);

    HttpRequest impatient = RequestFor("http://slow/");
    // A 1000 ms time-out is shorter than the 2500 ms delay, so the same answer now fails as
    // TimedOut.
    impatient.timeoutMs = 1000;
    EXPECT_EQ(http.Get(impatient, nullptr).failure, HttpFailure::TimedOut);
}

}  // namespace
}  // namespace glimmerbox
