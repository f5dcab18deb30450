/*
 * Performs one blocking GET per call on the calling thread. It loads libcurl, configures an easy
 * handle (allowed schemes, redirects, certificate checks, size cap and time-outs), and drives it
 * through its own multi handle. The loop wakes at least every kPollMs to check the cancel flag and
 * two time-outs of its own. The body and header callbacks share a Transfer that collects the body,
 * enforces the byte cap and stamps the last activity. At the end, curl's result is mapped to an
 * HttpFailure, or to a response whose ok flag follows the status code.
 */
#include "platform/linux/CurlHttp.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "platform/linux/CurlLibrary.h"

namespace glimmerbox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait for network activity lasts at most, and so how late a cancel or a
// time-out is noticed.
constexpr int kPollMs = 20;

// Only these schemes may be fetched, also as the target of a redirect: a feed must not be able
// to send the reader to a local file or any other protocol curl happens to speak.
constexpr const char* kAllowedProtocols = "http,https";

// Written by the callbacks during multiPerform on this same thread. lastActivity drives the idle
// time-out in Get.
struct Transfer {
    std::string body;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    SteadyClock::time_point lastActivity;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    transfer->lastActivity = SteadyClock::now();
    // Rejects a chunk that would take the body past maxBytes. With maxBytes 1000 and 900 held, a
    // 200-byte chunk fails because 200 > 100. Comparing against the remaining room avoids adding
    // sizes, and the first test keeps the subtraction from going below zero.
    if (transfer->body.size() > transfer->maxBytes ||
        bytes > transfer->maxBytes - transfer->body.size()) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Header bytes also count as activity, so a response that is still sending headers is not timed
// out as idle.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    (void)data;
    static_cast<Transfer*>(user)->lastActivity = SteadyClock::now();
    return size * count;
}

HttpFailure FailureOf(CURLcode code, const Transfer& transfer) {
    switch (code) {
        // A write error counts as TooLarge only when OnBody set the flag; any other write error is
        // a network failure.
        case CURLE_WRITE_ERROR:
            return transfer.tooLarge ? HttpFailure::TooLarge : HttpFailure::Network;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpFailure::TooLarge;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpFailure::TooManyRedirects;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpFailure::RefusedScheme;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::TimedOut;
        default:
            return HttpFailure::Network;
    }
}

bool Elapsed(SteadyClock::time_point since, SteadyClock::time_point now, uint32_t limitMs) {
    // The comparison is strict, so exactly the limit has not yet elapsed.
    return now - since > std::chrono::milliseconds(limitMs);
}

}  // namespace

HttpResponse CurlHttp::Get(const HttpRequest& request, const std::atomic<bool>* cancel) {
    // A null flag means the request is never cancelled.
    auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    if (cancelled()) {
        return FailedResponse(HttpFailure::Cancelled, "cancelled");
    }
    // Declared before the handles, so that they outlive them.
    Transfer transfer;
    transfer.maxBytes = request.maxBytes;
    // Zero-filled, so an empty message can be told apart from one curl wrote.
    char errorText[CURL_ERROR_SIZE] = {};
    const CurlLibrary* curl = LoadCurlLibrary();
    if (curl == nullptr) {
        return FailedResponse(HttpFailure::Network, "libcurl could not be loaded");
    }
    // Objects are destroyed in reverse order, so Detach (declared later) removes the handle first,
    // then multi is cleaned up, then easy.
    std::unique_ptr<CURL, decltype(curl->easyCleanup)> easy(curl->easyInit(), curl->easyCleanup);
    std::unique_ptr<CURLM, decltype(curl->multiCleanup)> multi(curl->multiInit(),
                                                               curl->multiCleanup);
    if (!easy || !multi) {
        return FailedResponse(HttpFailure::Network, "curl could not start a request");
    }

    CURL* handle = easy.get();
    curl->easySetopt(handle, CURLOPT_URL, request.url.c_str());
    curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl->easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl->easySetopt(handle, CURLOPT_HTTPGET, 1L);
    curl->easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A negative maxRedirects is clamped to 0, so no redirect is followed.
    curl->easySetopt(handle, CURLOPT_MAXREDIRS,
                     static_cast<long>(std::max(0, request.maxRedirects)));
    curl->easySetopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Compressed answers are decoded before they reach OnBody, so the size cap counts what the
    // caller would hold, not what travelled.
    curl->easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    // Clamped to the largest curl_off_t, so a uint64 cap above that range does not turn negative
    // when cast.
    curl->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<uint64_t>(
                         request.maxBytes, std::numeric_limits<curl_off_t>::max())));
    // timeoutMs serves as curl's connect time-out and also as the idle limit checked in the loop.
    // The total limit applies only when it is positive.
    curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
    if (request.totalTimeoutMs > 0) {
        curl->easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    }
    curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl->easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl->easySetopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl->easySetopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl->easySetopt(handle, CURLOPT_ERRORBUFFER, errorText);

    if (curl->multiAddHandle(multi.get(), handle) != CURLM_OK) {
        return FailedResponse(HttpFailure::Network, "curl could not start a request");
    }
    // The handle leaves the multi stack on every way out, before either is cleaned up.
    struct Detach {
        const CurlLibrary* curl;
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl->multiRemoveHandle(multi, easy); }
    } detach{curl, multi.get(), handle};

    SteadyClock::time_point start = SteadyClock::now();
    // The idle clock counts from the start until the first header or body bytes arrive.
    transfer.lastActivity = start;
    while (true) {
        int running = 0;
        if (curl->multiPerform(multi.get(), &running) != CURLM_OK) {
            return FailedResponse(HttpFailure::Network, "curl failed while transferring");
        }
        if (running == 0) {
            break;
        }
        if (cancelled()) {
            return FailedResponse(HttpFailure::Cancelled, "cancelled");
        }
        SteadyClock::time_point now = SteadyClock::now();
        // With timeoutMs 5000, five seconds of steady-clock time without any header or body bytes
        // end the request as TimedOut.
        if (Elapsed(transfer.lastActivity, now, request.timeoutMs) ||
            (request.totalTimeoutMs > 0 && Elapsed(start, now, request.totalTimeoutMs))) {
            return FailedResponse(HttpFailure::TimedOut, "timed out");
        }
        // Waits up to kPollMs for socket activity before the next pass.
        curl->multiPoll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }

    // Stays CURLE_GOT_NOTHING if no done message for this handle is read.
    CURLcode code = CURLE_GOT_NOTHING;
    int queued = 0;
    while (CURLMsg* message = curl->multiInfoRead(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
            code = message->data.result;
        }
    }
    long status = 0;
    // The status is read even on failure, so a failed response still carries the code received, or
    // 0 if none arrived.
    curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        // curl's own detailed message is used when it wrote one, otherwise the generic text for
        // the code.
        std::string error = errorText[0] != '\0' ? errorText : curl->easyStrerror(code);
        return FailedResponse(FailureOf(code, transfer), std::move(error),
                              static_cast<int32_t>(status));
    }
    HttpResponse response;
    response.status = static_cast<int32_t>(status);
    response.body = std::move(transfer.body);
    // A completed transfer outside 2xx keeps its body but fails as Status. A 404 gives "HTTP
    // status 404".
    if (status >= 200 && status < 300) {
        response.ok = true;
    } else {
        response.failure = HttpFailure::Status;
        response.error = "HTTP status " + std::to_string(status);
    }
    return response;
}

}  // namespace glimmerbox
