#include "platform/linux/GtkLibrary.h"

namespace glimmerbox {

namespace {

#define GLIMMERBOX_GTK_RESOLVE(symbol) GLIMMERBOX_RESOLVE_MEMBER(symbol, symbol)
bool ResolveAll(void* library, GtkLibrary& table) {
    return true GLIMMERBOX_GTK_FUNCTIONS(GLIMMERBOX_GTK_RESOLVE);
}
#undef GLIMMERBOX_GTK_RESOLVE

}  // namespace

const GtkLibrary* LoadGtkLibrary() {
    // The file name GTK was linked under when the program was built (its SONAME); GDK, GLib and
    // the rest come with it, and their functions are found through it.
    static const GtkLibrary* const loaded =
        LoadLibraryTable(GLIMMERBOX_GTK_LIBRARY_FILE, ResolveAll);
    return loaded;
}

}  // namespace glimmerbox
