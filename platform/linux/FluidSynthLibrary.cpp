#include "platform/linux/FluidSynthLibrary.h"

namespace glimmerbox {

namespace {

bool ResolveAll(void* library, FluidSynthLibrary& table) {
    return true GLIMMERBOX_FLUIDSYNTH_FUNCTIONS(GLIMMERBOX_RESOLVE_MEMBER);
}

}  // namespace

const FluidSynthLibrary* LoadFluidSynthLibrary() {
    // The file name the library was linked under when the program was built (its SONAME).
    static const FluidSynthLibrary* const loaded =
        LoadLibraryTable(GLIMMERBOX_FLUIDSYNTH_LIBRARY_FILE, ResolveAll);
    return loaded;
}

}  // namespace glimmerbox
