/*
 * Tests the libcurl-backed HTTP client against a loopback server that the fixture starts before
 * each test. Each test registers the paths it needs, calls Get, and checks ok, status, failure
 * kind and body. It then sometimes reads the server's request log to see what actually went over
 * the wire. The cases cover status and redirect handling, refused schemes, body size caps,
 * time-outs, and cancelling through an atomic flag.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/linux/CurlHttp.h"
#include "platform/linux/testing/LoopbackHttpServer.h"

namespace glimmerbox {
namespace {

using testing::LoopbackHttpServer;

// Each request carries this agent, so SendsTheUserAgentOnEveryHop can compare what the server
// received with it.
constexpr const char* kAgent = "Glimmerbox 5.0; RSS reader";

class CurlHttpTest : public ::testing::Test {
  protected:
    // A server that fails to start ends the test with its error, before any request is made.
    void SetUp() override { ASSERT_TRUE(server_.Start()) << server_.Error(); }

    HttpRequest RequestFor(const std::string& url) {
        HttpRequest request;
        request.url = url;
        request.userAgent = kAgent;
        return request;
    }

    // Waits (boundedly) until the server has seen `count` requests.
    bool ServerSaw(size_t count) {
        // Polls every 10 ms for at most 1000 rounds, about 10 s, so a request that never arrives
        // cannot hang the test.
        for (int i = 0; i < 1000 && server_.Requests().size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return server_.Requests().size() >= count;
    }

    LoopbackHttpServer server_;
    CurlHttp http_;
};

TEST_F(CurlHttpTest, AnswersAndRefusals) {
    server_.ServeBody("/feed", "<rss/>");
    server_.ServeBody("/missing", "gone", 404);
    server_.ServeBody("/broken", "oops", 500);
    // A chain of five redirects still reaches its body, while six fails with TooManyRedirects.
    // Together they bracket the client's redirect limit.
    std::string five = server_.ServeRedirectChain("/five/", 5, "after five");
    std::string six = server_.ServeRedirectChain("/six/", 6, "after six");
    // These redirects point at schemes other than HTTP, which the client must not follow.
    server_.ServeRedirect("/to-file", "file:///etc/passwd");
    server_.ServeRedirect("/to-ftp", "ftp://127.0.0.1/feed");
    struct Case {
        std::string url;
        bool ok;
        int32_t status;
        HttpFailure failure;
        std::string body;
    };
    // On a refused redirect the status stays at the 302 that was received and the body stays
    // empty. A file URL given directly never reaches a server, so its status is 0.
    const Case cases[] = {
        {server_.Url("/feed"), true, 200, HttpFailure::None, "<rss/>"},
        {server_.Url("/missing"), false, 404, HttpFailure::Status, "gone"},
        {server_.Url("/broken"), false, 500, HttpFailure::Status, "oops"},
        {five, true, 200, HttpFailure::None, "after five"},
        {six, false, 302, HttpFailure::TooManyRedirects, ""},
        {server_.Url("/to-file"), false, 302, HttpFailure::RefusedScheme, ""},
        {server_.Url("/to-ftp"), false, 302, HttpFailure::RefusedScheme, ""},
        {"file:///etc/passwd", false, 0, HttpFailure::RefusedScheme, ""},
    };
    for (const Case& c : cases) {
        HttpResponse response = http_.Get(RequestFor(c.url), nullptr);
        EXPECT_EQ(response.ok, c.ok) << c.url << ": " << response.error;
        EXPECT_EQ(response.status, c.status) << c.url;
        EXPECT_EQ(response.failure, c.failure) << c.url << ": " << response.error;
        EXPECT_EQ(response.body, c.body) << c.url;
    }
}

TEST_F(CurlHttpTest, SendsTheUserAgentOnEveryHop) {
    std::string chain = server_.ServeRedirectChain("/hop/", 2, "done");
    ASSERT_TRUE(http_.Get(RequestFor(chain), nullptr).ok);
    std::vector<testing::LoopbackRequest> requests = server_.Requests();
    // Two redirects plus the final answer make three requests, logged in order as /hop/0, /hop/1
    // and /hop/2.
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].path, "/hop/" + std::to_string(i));
        EXPECT_EQ(requests[i].userAgent, kAgent);
    }
}

TEST_F(CurlHttpTest, AnEndlessBodyStopsAtTheCap) {
    server_.ServeEndless("/endless");
    HttpRequest request = RequestFor(server_.Url("/endless"));
    // The cap is 10 MiB (10485760 bytes). The endless body must end with TooLarge, holding no more
    // than the cap.
    request.maxBytes = 10u << 20;
    HttpResponse response = http_.Get(request, nullptr);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.failure, HttpFailure::TooLarge) << response.error;
    EXPECT_LE(response.body.size(), request.maxBytes);
}

// The cap is inclusive: 1000 bytes pass a cap of 1000, while 1001 bytes fail.
TEST_F(CurlHttpTest, ABodyOfExactlyTheCapIsKept) {
    server_.ServeBody("/exact", std::string(1000, 'a'));
    server_.ServeBody("/over", std::string(1001, 'a'));
    HttpRequest exact = RequestFor(server_.Url("/exact"));
    exact.maxBytes = 1000;
    EXPECT_TRUE(http_.Get(exact, nullptr).ok);
    HttpRequest over = RequestFor(server_.Url("/over"));
    over.maxBytes = 1000;
    HttpResponse response = http_.Get(over, nullptr);
    EXPECT_EQ(response.failure, HttpFailure::TooLarge);
}

// The request's read time-out is a minute: only the cancel can end it as Cancelled.
TEST_F(CurlHttpTest, ASilentServerIsLeftWhenCancelledFromAnotherThread) {
    server_.ServeNothing("/silent");
    std::atomic<bool> cancel{false};
    HttpRequest request = RequestFor(server_.Url("/silent"));
    request.timeoutMs = 60000;
    // The thread sets the flag only once the server has logged the request. The cancel therefore
    // hits a request in flight, not one that has not started.
    std::thread canceller([&] {
        ServerSaw(1);
        cancel = true;
    });
    HttpResponse response = http_.Get(request, &cancel);
    // Get returns only after the cancel, so joining here cannot block for long.
    canceller.join();
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.failure, HttpFailure::Cancelled) << response.error;
}

TEST_F(CurlHttpTest, AnAnswerSlowerThanTheReadTimeOutFails) {
    // The answer comes after 5000 ms against a 200 ms time-out. The silent path never answers at
    // all, and both must end as TimedOut.
    server_.ServeSlow("/slow", "late", 5000);
    server_.ServeNothing("/silent");
    for (const char* path : {"/slow", "/silent"}) {
        HttpRequest request = RequestFor(server_.Url(path));
        request.timeoutMs = 200;
        HttpResponse response = http_.Get(request, nullptr);
        EXPECT_FALSE(response.ok) << path;
        EXPECT_EQ(response.failure, HttpFailure::TimedOut) << path << ": " << response.error;
    }
}

TEST_F(CurlHttpTest, ASlowAnswerWithinTheTimeOutArrives) {
    server_.ServeSlow("/slow", "late", 100);
    HttpRequest request = RequestFor(server_.Url("/slow"));
    request.timeoutMs = 30000;
    HttpResponse response = http_.Get(request, nullptr);
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.body, "late");
}

TEST_F(CurlHttpTest, AnAlreadyCancelledRequestSendsNothing) {
    server_.ServeBody("/feed", "x");
    std::atomic<bool> cancel{true};
    // With the flag already set before the call, Get must give up before connecting, which the
    // empty request log confirms.
    HttpResponse response = http_.Get(RequestFor(server_.Url("/feed")), &cancel);
    EXPECT_EQ(response.failure, HttpFailure::Cancelled);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST(CurlHttp, NoServerIsANetworkFailure) {
    LoopbackHttpServer server;
    // Starting and then stopping the server leaves a URL with nothing listening behind it. The
    // connect fails without any HTTP status.
    ASSERT_TRUE(server.Start());
    std::string url = server.Url("/feed");
    server.Stop();
    CurlHttp http;
    HttpRequest request;
    request.url = url;
    HttpResponse response = http.Get(request, nullptr);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.failure, HttpFailure::Network) << response.error;
}

}  // namespace
}  // namespace glimmerbox
