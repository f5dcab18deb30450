// The run time's entry on Windows: saver.scr, started by the system with /s, /p <window>,
// /c[:window] or /a <window> (or started under a name ending in .exe for a presentation).

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/Win32Shell.h"
#include "saver/core/SaverProgram.h"

namespace {

// No library is ever loaded from the program's folder or the current folder, where anybody who
// can write a file there could plant one. Systems without the search flags (Windows 7 before
// its update) at least lose the current folder.
void RestrictLibrarySearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (!setDefault || !setDefault(kSearchSystem32)) {
        SetDllDirectoryW(L"");
    }
}

std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(glimmerbox::NarrowPath(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    // Pictures map to screen pixels one to one, not scaled up by the system.
    SetProcessDPIAware();
    // The shell's verbs may need COM on this thread.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const int status = glimmerbox::RunSaverProgram(Arguments(), nullptr, std::cout, std::cerr);
    if (com) {
        CoUninitialize();
    }
    return status;
}
