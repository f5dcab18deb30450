#pragma once
// libcurl, loaded with the first request. Linked into the program, it and its network, TLS and
// name libraries (about twenty-five) were mapped and relocated at every start, for the shows
// that read a feed or an update.

#include <curl/curl.h>

#include "platform/linux/SharedLibrary.h"

namespace glimmerbox {

#define GLIMMERBOX_CURL_FUNCTIONS(FUNCTION)               \
    FUNCTION(globalInit, curl_global_init)                \
    FUNCTION(easyInit, curl_easy_init)                    \
    FUNCTION(easyCleanup, curl_easy_cleanup)              \
    FUNCTION(easySetopt, curl_easy_setopt)                \
    FUNCTION(easyGetinfo, curl_easy_getinfo)              \
    FUNCTION(easyStrerror, curl_easy_strerror)            \
    FUNCTION(multiInit, curl_multi_init)                  \
    FUNCTION(multiCleanup, curl_multi_cleanup)            \
    FUNCTION(multiAddHandle, curl_multi_add_handle)       \
    FUNCTION(multiRemoveHandle, curl_multi_remove_handle) \
    FUNCTION(multiPerform, curl_multi_perform)            \
    FUNCTION(multiPoll, curl_multi_poll)                  \
    FUNCTION(multiInfoRead, curl_multi_info_read)

struct CurlLibrary {
    GLIMMERBOX_CURL_FUNCTIONS(GLIMMERBOX_LIBRARY_MEMBER)
};

// The library, loaded and globally initialised on the first call; null when it is not
// installed or lacks a function, and then every request fails as without a network. Safe to
// call from any thread.
const CurlLibrary* LoadCurlLibrary();

}  // namespace glimmerbox
