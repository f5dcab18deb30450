#include "platform/linux/CurlLibrary.h"

namespace glimmerbox {

namespace {

bool ResolveAll(void* library, CurlLibrary& table) {
    return true GLIMMERBOX_CURL_FUNCTIONS(GLIMMERBOX_RESOLVE_MEMBER);
}

const CurlLibrary* Load() {
    // The file name the library was linked under when the program was built (its SONAME).
    const CurlLibrary* curl = LoadLibraryTable(GLIMMERBOX_CURL_LIBRARY_FILE, ResolveAll);
    if (curl != nullptr && curl->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return nullptr;
    }
    return curl;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary() {
    static const CurlLibrary* const loaded = Load();
    return loaded;
}

}  // namespace glimmerbox
