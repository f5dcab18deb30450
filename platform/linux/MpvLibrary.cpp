#include "platform/linux/MpvLibrary.h"

#include <dlfcn.h>

namespace glimmerbox {

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const MpvLibrary* Load() {
    void* library = dlopen(MpvLibraryFile().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    static MpvLibrary mpv{};
    bool complete = true;
#define GLIMMERBOX_MPV_RESOLVE(member, symbol) \
    complete = complete && Resolve(library, #symbol, mpv.member);
    GLIMMERBOX_MPV_FUNCTIONS(GLIMMERBOX_MPV_RESOLVE)
#undef GLIMMERBOX_MPV_RESOLVE
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    // The library stays loaded for the rest of the run: mpv's own threads may outlive a
    // player by a moment, and loading it again would cost its start-up again.
    return &mpv;
}

}  // namespace

std::string MpvLibraryFile() {
    return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

const MpvLibrary* LoadMpvLibrary() {
    static const MpvLibrary* const loaded = Load();
    return loaded;
}

}  // namespace glimmerbox
