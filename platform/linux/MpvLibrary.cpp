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
    const bool complete = Resolve(library, "mpv_create", mpv.create) &&
                          Resolve(library, "mpv_initialize", mpv.initialize) &&
                          Resolve(library, "mpv_terminate_destroy", mpv.terminateDestroy) &&
                          Resolve(library, "mpv_set_option", mpv.setOption) &&
                          Resolve(library, "mpv_set_option_string", mpv.setOptionString) &&
                          Resolve(library, "mpv_set_property", mpv.setProperty) &&
                          Resolve(library, "mpv_get_property", mpv.getProperty) &&
                          Resolve(library, "mpv_get_property_string", mpv.getPropertyString) &&
                          Resolve(library, "mpv_command", mpv.command) &&
                          Resolve(library, "mpv_command_ret", mpv.commandRet) &&
                          Resolve(library, "mpv_free", mpv.free) &&
                          Resolve(library, "mpv_free_node_contents", mpv.freeNodeContents) &&
                          Resolve(library, "mpv_wait_event", mpv.waitEvent) &&
                          Resolve(library, "mpv_set_wakeup_callback", mpv.setWakeupCallback);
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
