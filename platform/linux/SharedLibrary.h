#pragma once
// Libraries the program loads the first time it needs them rather than at its start. A library
// linked into the program is mapped and relocated at every start, with every library it needs
// in turn, whether the show uses it or not.
//
// Each such library lists its functions once, as FUNCTION(member, symbol) entries of an
// X-macro; GLIMMERBOX_LIBRARY_MEMBER makes the table's members from that list (with the
// library's own signatures) and GLIMMERBOX_RESOLVE_MEMBER resolves them.

#include <dlfcn.h>

#include <string>

namespace glimmerbox {

template <typename Function>
bool ResolveLibraryFunction(void* library, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

// A member of a function table: `decltype(&symbol) member;`.
#define GLIMMERBOX_LIBRARY_MEMBER(member, symbol) decltype(&symbol) member;
// One resolution of a list in `ResolveAll(void* library, Table& table)`, written as
// `return true LIST(GLIMMERBOX_RESOLVE_MEMBER);`.
#define GLIMMERBOX_RESOLVE_MEMBER(member, symbol) \
    &&ResolveLibraryFunction(library, #symbol, table.member)

// Opens the library and resolves its table; null when the library is not installed or lacks a
// function. The library and its table stay for the rest of the run: a library's own threads may
// outlive the object that used it, and loading it again would cost its start again.
template <typename Table>
const Table* LoadLibraryTable(const std::string& file, bool (*resolveAll)(void*, Table&)) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    auto* table = new Table{};
    if (!resolveAll(library, *table)) {
        delete table;
        dlclose(library);
        return nullptr;
    }
    return table;
}

}  // namespace glimmerbox
