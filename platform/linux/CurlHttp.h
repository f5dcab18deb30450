#pragma once
// The HTTP service on libcurl. Each request runs on the calling worker thread through curl's
// multi interface, so the loop can look at the cancel flag and the read time-out every few
// milliseconds instead of only when curl would call back. The library is loaded with the first
// request (CurlLibrary.h).

#include "platform/Http.h"

namespace glimmerbox {

class CurlHttp : public Http {
  public:
    HttpResponse Get(const HttpRequest& request, const std::atomic<bool>* cancel) override;
};

}  // namespace glimmerbox
