// The run time's entry on Windows: saver.scr, started by the system with /s, /p <window>,
// /c[:window] or /a <window> (or started under a name ending in .exe for a presentation).

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Win32FormHost.h"
#include "platform/win32/Win32MappedFiles.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Shell.h"
#include "saver/core/RunMode.h"
#include "saver/core/SaverProgram.h"

namespace {

// The settings panel that asks for the settings dialog names its own window, "/c:<window>" (or
// "/c <window>"); the dialog belongs to it and keeps it disabled while open.
HWND SettingsOwner(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].size() < 2 ||
        (arguments[0][0] != '/' && arguments[0][0] != '-') ||
        (arguments[0][1] != 'c' && arguments[0][1] != 'C')) {
        return nullptr;
    }
    std::string handle;
    if (arguments[0].size() > 3 && arguments[0][2] == ':') {
        handle = arguments[0].substr(3);
    } else if (arguments[0].size() == 2 && arguments.size() >= 2) {
        handle = arguments[1];
    }
    const std::optional<uint64_t> value = glimmerbox::ParseWindowHandle(handle);
    HWND owner = value ? reinterpret_cast<HWND>(static_cast<uintptr_t>(*value)) : nullptr;
    return owner && IsWindow(owner) ? owner : nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    glimmerbox::RestrictLibrarySearch();
    glimmerbox::SetFileViewOpener(glimmerbox::MapFileRange);
    // Pictures map to screen pixels one to one, not scaled up by the system.
    SetProcessDPIAware();
    // The shell's verbs may need COM on this thread.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const std::vector<std::string> arguments = glimmerbox::CommandLineArguments();
    glimmerbox::Win32FormHost::SetDefaultOwner(SettingsOwner(arguments));
    const int status = glimmerbox::RunSaverProgram(arguments, nullptr, std::cout, std::cerr);
    if (com) {
        CoUninitialize();
    }
    return status;
}
