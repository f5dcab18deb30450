#pragma once
// The HTTP service on WinHTTP, with the limits of the libcurl one. WinHTTP runs in its
// asynchronous mode and the calling worker thread waits for each step in short slices, so a
// cancel or a time-out is noticed within milliseconds even while a server says nothing; the
// synchronous mode would block in the receive until WinHTTP's own time-out.
//
// Redirects are followed here rather than by WinHTTP, so that each hop's scheme is checked and
// the count is ours. No credentials are ever sent on their own (no automatic logon, no stored
// proxy user), no cookies are kept, and certificates are checked as the system does.

#include "platform/Http.h"

namespace glimmerbox {

class Win32Http : public Http {
  public:
    HttpResponse Get(const HttpRequest& request, const std::atomic<bool>* cancel) override;
};

}  // namespace glimmerbox
