/*
 * Loads libmpv at run time under the file name of the client interface's major version and fills
 * its function table from the shared macro list, once per process.
 */
#include "platform/linux/MpvLibrary.h"

#include "platform/linux/SharedLibrary.h"

namespace glimmerbox {

namespace {

bool ResolveAll(void* library, MpvLibrary& table) {
    return true GLIMMERBOX_MPV_FUNCTIONS(GLIMMERBOX_RESOLVE_MEMBER);
}

}  // namespace

std::string MpvLibraryFile() {
    return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

const MpvLibrary* LoadMpvLibrary() {
    static const MpvLibrary* const loaded = LoadLibraryTable(MpvLibraryFile(), ResolveAll);
    return loaded;
}

}  // namespace glimmerbox
