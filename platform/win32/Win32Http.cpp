/*
 * Fetches an address with WinHTTP in asynchronous mode while the calling thread waits in short
 * slices, so that a cancel flag or a time-out is noticed within about kSlice. Get checks the
 * cancel flag and the scheme, escapes the address, and opens a session whose status callback is
 * OnStatus. It then calls Transfer::Fetch once per hop and follows redirects itself, up to
 * maxRedirects. Each Fetch runs the send, the receive and every read as a step: it resets the
 * shared Exchange, starts the call, and Wait blocks until OnStatus marks the step complete. The
 * body is capped at maxBytes, both by its stated length and while reading.
 */
#include "platform/win32/Win32Http.h"

#include <windows.h>

#include <shlwapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait for a step of the request lasts at most, and so how late a cancel or a
// time-out is noticed.
constexpr auto kSlice = std::chrono::milliseconds(20);
// Size of the Exchange buffer and the most that one WinHttpReadData call asks for; less is asked
// for when the cap is near.
constexpr DWORD kReadChunk = 64 * 1024;

// Only these codes make Fetch look for a Location header; any other 3xx, or one of these without a
// Location, ends as a final answer that Get reports with HttpFailure::Status.
bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only these schemes may be fetched, also as the target of a redirect: a feed must not be able
// to send the reader to a local file or any other protocol.
bool HasAllowedScheme(std::wstring_view url) {
    auto startsWith = [&](std::wstring_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](wchar_t a, wchar_t b) {
                   return a == (b >= L'A' && b <= L'Z' ? static_cast<wchar_t>(b - L'A' + L'a') : b);
               });
    };
    // An address shorter than both prefixes, the empty one included, is refused.
    return startsWith(L"http://") || startsWith(L"https://");
}

// Addresses reach WinHTTP as plain ASCII: bytes outside it, spaces and control characters are
// percent-escaped, so that no code page decides what goes on the wire.
std::wstring WideUrl(std::string_view url) {
    // Example: a space (0x20) becomes "%20", a byte 0xC3 becomes "%C3" and DEL (0x7F) becomes
    // "%7F", while "%" (0x25) passes unchanged, so sequences already escaped are left as they are.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring wide;
    wide.reserve(url.size());
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            wide += L'%';
            wide += static_cast<wchar_t>(kHex[byte >> 4]);
            wide += static_cast<wchar_t>(kHex[byte & 15]);
        } else {
            wide += static_cast<wchar_t>(byte);
        }
    }
    return wide;
}

// Always starts with "WinHTTP error <code>"; when winhttp.dll or the system has a text for the
// code, that text follows after ": ", with trailing line breaks, spaces and dots cut off and
// converted to Windows-1252.
std::string ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  GetModuleHandleW(L"winhttp.dll"), error, 0,
                                  reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = "WinHTTP error " + std::to_string(error);
    if (length > 0 && text != nullptr) {
        std::wstring_view message(text, length);
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                    message.back() == L' ' || message.back() == L'.')) {
            message.remove_suffix(1);
        }
        result += ": " + Windows1252FromWide(message);
    }
    // Frees the buffer that FORMAT_MESSAGE_ALLOCATE_BUFFER made FormatMessageW allocate.
    LocalFree(text);
    return result;
}

// Every code not listed, such as a failed name lookup or TLS handshake, counts as Network.
HttpFailure FailureOf(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT:
            return HttpFailure::TimedOut;
        case ERROR_WINHTTP_OPERATION_CANCELLED:
            return HttpFailure::Cancelled;
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return HttpFailure::RefusedScheme;
        default:
            return HttpFailure::Network;
    }
}

// What a request's callbacks hand to the waiting thread. WinHTTP may still call back after the
// waiting thread has given up (a cancel, a time-out), up to the request handle's closing
// notification, and the read buffer must live that long too; so the waiting thread and the
// handle each hold the exchange, and the last to let go frees it.
struct Exchange {
    // Guards completed, error, bytesRead and lastActivity, which OnStatus writes on a WinHTTP
    // thread and Wait reads.
    std::mutex mutex;
    std::condition_variable changed;
    // These three describe only the step started last; step clears them under the mutex before
    // starting the next call.
    bool completed = false;
    DWORD error = 0;
    DWORD bytesRead = 0;
    // Stamped at creation and at each completion, and never reset by step, so the per-step
    // time-out counts from the last progress on this request.
    SteadyClock::time_point lastActivity = SteadyClock::now();
    std::vector<char> buffer = std::vector<char>(kReadChunk);
    // Starts at 1 for the waiting thread; Fetch adds one for the request handle.
    std::atomic<int> holders{1};

    void Hold() { holders.fetch_add(1); }
    void Release() {
        // fetch_sub returns the count before the decrement, so only the holder that takes it from
        // 1 to 0 deletes the exchange.
        if (holders.fetch_sub(1) == 1) {
            delete this;
        }
    }
};

struct ExchangeReleaser {
    void operator()(Exchange* exchange) const { exchange->Release(); }
};

// The context is the Exchange pointer set with WINHTTP_OPTION_CONTEXT_VALUE and passed again to
// WinHttpSendRequest.
void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* exchange = reinterpret_cast<Exchange*>(context);
    if (exchange == nullptr) {
        return;  // the session and connection handles carry no exchange
    }
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            // Drops the hold that Fetch took for the handle; after this, no callback for the
            // handle arrives.
            exchange->Release();
            return;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        // These four statuses end a step: a completed send, headers received, a completed read, or
        // an error in any of them.
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            std::lock_guard lock(exchange->mutex);
            exchange->completed = true;
            exchange->lastActivity = SteadyClock::now();
            if (status == WINHTTP_CALLBACK_STATUS_READ_COMPLETE) {
                // For a read, length is the byte count; 0 marks the end of the body.
                exchange->bytesRead = length;
            } else if (status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
                DWORD error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
                // An error code of 0 becomes ERROR_WINHTTP_INTERNAL_ERROR, so Wait still sees a
                // failure.
                exchange->error = error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR;
            }
            exchange->changed.notify_all();
            return;
        }
        default:
            return;
    }
}

// In Fetch, the request handle is declared after the connection, so it is closed first.
struct HandleCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, HandleCloser>;

struct HopResult {
    HttpFailure failure = HttpFailure::None;
    std::string error;
    int32_t status = 0;
    // A redirect's target, made absolute; empty for a final answer.
    std::wstring location;
    std::string body;
};

// One Transfer serves every hop of a Get, so start_ and PastTotal measure the whole request,
// redirects included.
class Transfer {
  public:
    Transfer(const HttpRequest& request, const std::atomic<bool>* cancel, HINTERNET session)
        : request_(request), cancel_(cancel), session_(session), start_(SteadyClock::now()) {}

    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }
    bool PastTotal() const {
        return request_.totalTimeoutMs > 0 &&
               SteadyClock::now() - start_ > std::chrono::milliseconds(request_.totalTimeoutMs);
    }

    HopResult Fetch(const std::wstring& url) {
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // Lengths of -1 with null pointers make WinHttpCrackUrl point into url rather than copy,
        // so host and path are copied out at once.
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
            parts.dwHostNameLength == 0) {
            return FailedResponse(HttpFailure::Network, "malformed address");
        }
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
            return FailedResponse(HttpFailure::RefusedScheme, "only http and https are fetched");
        }
        std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        // The fragment stays with the client.
        path = path.substr(0, path.find(L'#'));
        if (path.empty() || path.front() != L'/') {
            path.insert(path.begin(), L'/');
        }

        // A new connection is opened per hop, since a redirect may lead to another host or port.
        InternetHandle connection(WinHttpConnect(session_, host.c_str(), parts.nPort, 0));
        if (!connection) {
            return FailedResponse(HttpFailure::Network, ErrorText(GetLastError()));
        }
        DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        InternetHandle handle(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                 secure));
        if (!handle) {
            return FailedResponse(HttpFailure::Network, ErrorText(GetLastError()));
        }
        HINTERNET request = handle.get();
        // On every return from Fetch, this pointer drops the waiting thread's hold.
        std::unique_ptr<Exchange, ExchangeReleaser> exchange(new Exchange);
        // The handle holds the exchange from here until its closing notification.
        exchange->Hold();
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(exchange.get());
        if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            // Without the context value set, the closing notification arrives with a context of 0
            // and OnStatus ignores it, so the handle's hold is dropped here instead.
            exchange->Release();
            return FailedResponse(HttpFailure::Network, ErrorText(GetLastError()));
        }
        // Redirects are turned off so that Get can count each hop and check each target's scheme.
        DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
        // With the high level, the logged-on user's credentials are never offered on their own.
        DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
        WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);
        // WinHTTP's own limits back up the waits below; a time-out of 0 would mean none.
        int timeout = static_cast<int>(std::clamp<uint32_t>(request_.timeoutMs, 1, INT32_MAX));
        WinHttpSetTimeouts(request, timeout, timeout, timeout, timeout);

        Exchange& state = *exchange;
        HopResult result;
        // When a call fails at once, its error comes from GetLastError; the status already known
        // is kept in the failed result.
        auto step = [&](auto&& start) -> bool {
            {
                std::lock_guard lock(state.mutex);
                state.completed = false;
                state.error = 0;
                state.bytesRead = 0;
            }
            if (!start()) {
                DWORD error = GetLastError();
                result = FailedResponse(FailureOf(error), ErrorText(error), result.status);
                return false;
            }
            return Wait(state, result);
        };

        if (!step([&] {
                return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                          WINHTTP_NO_REQUEST_DATA, 0, 0, context);
            }) ||
            !step([&] { return WinHttpReceiveResponse(request, nullptr); })) {
            return result;
        }

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
            return FailedResponse(HttpFailure::Network, "no status in the answer");
        }
        result.status = static_cast<int32_t>(status);
        // A redirect without a usable Location falls through and is read as a final answer.
        if (IsRedirect(status)) {
            std::optional<std::wstring> location = Header(request, WINHTTP_QUERY_LOCATION);
            if (location && !location->empty()) {
                result.location = Resolve(url, *location);
                if (result.location.empty()) {
                    return FailedResponse(HttpFailure::Network, "malformed redirect",
                                          result.status);
                }
                return result;
            }
        }
        // A stated length over the cap is refused before anything of the body is read.
        if (std::optional<std::wstring> length = Header(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
            // A length that is not a number reads as 0 and passes here; the cap while reading
            // still applies.
            uint64_t stated = std::wcstoull(length->c_str(), nullptr, 10);
            if (stated > request_.maxBytes) {
                return FailedResponse(HttpFailure::TooLarge, "the answer is larger than allowed",
                                      result.status);
            }
        }
        while (true) {
            // One byte past the cap is enough to know the body is too large.
            uint64_t room = request_.maxBytes - result.body.size();
            DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(kReadChunk, room + 1));
            if (!step([&] {
                    return WinHttpReadData(request, state.buffer.data(), chunk, nullptr);
                })) {
                return result;
            }
            DWORD read = state.bytesRead;
            // A completed read of zero bytes is the end of the body.
            if (read == 0) {
                break;
            }
            if (read > room) {
                return FailedResponse(HttpFailure::TooLarge, "the answer is larger than allowed",
                                      result.status);
            }
            result.body.append(state.buffer.data(), read);
        }
        // An answer outside 2xx keeps its body and is marked as a Status failure, which Get still
        // returns together with the body.
        if (status < 200 || status >= 300) {
            result.failure = HttpFailure::Status;
            result.error = "HTTP status " + std::to_string(status);
        }
        return result;
    }

  private:
    // A failed hop carries no body and no location, so Get never follows it.
    static HopResult FailedResponse(HttpFailure failure, std::string error, int32_t status = 0) {
        HopResult result;
        result.failure = failure;
        result.error = std::move(error);
        result.status = status;
        return result;
    }

    // Waits for the step started last; false (with `result` filled in) when it failed, the
    // request was cancelled or a time-out passed.
    bool Wait(Exchange& state, HopResult& result) {
        // The loop checks the cancel flag and the time-outs before each wait and wakes at least
        // every kSlice; a notification from OnStatus wakes it at once. Giving up leaves the call
        // running until Fetch closes the handle on return.
        std::unique_lock lock(state.mutex);
        while (!state.completed) {
            if (Cancelled()) {
                result = FailedResponse(HttpFailure::Cancelled, "cancelled", result.status);
                return false;
            }
            // Example: with timeoutMs 10000, a step whose last completion was 10.02 s ago has
            // timed out.
            if (SteadyClock::now() - state.lastActivity >
                    std::chrono::milliseconds(request_.timeoutMs) ||
                PastTotal()) {
                result = FailedResponse(HttpFailure::TimedOut, "timed out", result.status);
                return false;
            }
            state.changed.wait_for(lock, kSlice);
        }
        if (state.error != 0) {
            result = FailedResponse(FailureOf(state.error), ErrorText(state.error), result.status);
            return false;
        }
        return true;
    }

    // The first query, without a buffer, only learns the size in bytes; one character is added for
    // the terminator, and the value is cut to the size the second query reports. An absent header
    // gives nullopt.
    static std::optional<std::wstring> Header(HINTERNET request, DWORD which) {
        DWORD size = 0;
        WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                            &size, WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
            return std::nullopt;
        }
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                                 WINHTTP_NO_HEADER_INDEX)) {
            return std::nullopt;
        }
        value.resize(size / sizeof(wchar_t));
        return value;
    }

    // A redirect's target against the address that gave it: absolute, relative to the host,
    // or relative to the path.
    static std::wstring Resolve(const std::wstring& base, const std::wstring& location) {
        // On E_POINTER, UrlCombineW reports the length it needs, so a second try with that length
        // plus one is made; any other failure, or a second E_POINTER, gives an empty string, which
        // Fetch reports as a malformed redirect.
        std::wstring combined(2048, L'\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            DWORD length = static_cast<DWORD>(combined.size());
            HRESULT result =
                UrlCombineW(base.c_str(), location.c_str(), combined.data(), &length, 0);
            if (SUCCEEDED(result)) {
                combined.resize(length);
                return combined;
            }
            if (result != E_POINTER) {
                break;
            }
            combined.assign(length + 1, L'\0');
        }
        return {};
    }

    // Held by reference: the HttpRequest must outlive the Transfer, as the one passed to Get does.
    const HttpRequest& request_;
    const std::atomic<bool>* cancel_;
    HINTERNET session_;
    SteadyClock::time_point start_;
};

}  // namespace

HttpResponse Win32Http::Get(const HttpRequest& request, const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load()) {
        return FailedResponse(HttpFailure::Cancelled, "cancelled");
    }
    // The scheme is checked on the escaped form, the same form that Fetch cracks.
    std::wstring url = WideUrl(request.url);
    if (!HasAllowedScheme(url)) {
        return FailedResponse(HttpFailure::RefusedScheme, "only http and https are fetched");
    }
    // An empty agent is passed as null rather than as an empty string.
    std::wstring agent = WideFrom1252(request.userAgent);
    // The system's proxy settings apply; WinHTTP is never given a proxy user or password.
    InternetHandle session(WinHttpOpen(agent.empty() ? nullptr : agent.c_str(),
                                       WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session) {
        return FailedResponse(HttpFailure::Network, ErrorText(GetLastError()));
    }
    // Handles opened under the session inherit this callback; the handle flags bring the closing
    // notification that frees an Exchange.
    if (WinHttpSetStatusCallback(
            session.get(), OnStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        return FailedResponse(HttpFailure::Network, ErrorText(GetLastError()));
    }
    // TLS 1.2 and later where the system knows them; older systems take TLS 1.2 alone.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    // When the system refuses TLS 1.3 among the protocols, the option is set again with TLS 1.2
    // alone.
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                         sizeof protocols);
    }

    Transfer transfer(request, cancel, session.get());
    int32_t redirects = 0;
    while (true) {
        HopResult hop = transfer.Fetch(url);
        // A Status failure goes on to the location check; every other failure ends the request at
        // once.
        if (hop.failure != HttpFailure::None && hop.failure != HttpFailure::Status) {
            return FailedResponse(hop.failure, std::move(hop.error), hop.status);
        }
        if (hop.location.empty()) {
            HttpResponse response;
            response.status = hop.status;
            response.body = std::move(hop.body);
            response.ok = hop.failure == HttpFailure::None;
            response.failure = hop.failure;
            response.error = std::move(hop.error);
            return response;
        }
        // A negative maxRedirects counts as 0. Example: with 2, the third redirect is refused.
        if (redirects >= std::max(0, request.maxRedirects)) {
            return FailedResponse(HttpFailure::TooManyRedirects, "too many redirects", hop.status);
        }
        // The resolved target may carry any scheme, so it is checked again before the next hop.
        if (!HasAllowedScheme(hop.location)) {
            return FailedResponse(HttpFailure::RefusedScheme,
                                  "a redirect to a scheme other than http", hop.status);
        }
        // Cancel and the total time-out are checked between hops as well, since Fetch checks them
        // only while waiting.
        if (transfer.Cancelled()) {
            return FailedResponse(HttpFailure::Cancelled, "cancelled", hop.status);
        }
        if (transfer.PastTotal()) {
            return FailedResponse(HttpFailure::TimedOut, "timed out", hop.status);
        }
        ++redirects;
        url = std::move(hop.location);
    }
}

}  // namespace glimmerbox
