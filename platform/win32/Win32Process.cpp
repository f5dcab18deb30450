/*
 * Startup helpers shared by the Windows programs: they narrow the library search path, split the
 * command line into narrow arguments, and turn the version the system reports into the program's
 * operating system code.
 */
#include "platform/win32/Win32Process.h"

#include <windows.h>

#include <shellapi.h>

#include "common/OsCode.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {

void RestrictLibrarySearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time because older systems lack the function; importing it directly would
    // keep the program from loading there.
    auto setDefault =
        kernel ? reinterpret_cast<SetDefaultDllDirectoriesFunction>(
                     reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
               : nullptr;
    if (!setDefault || !setDefault(kSearchSystem32)) {
        SetDllDirectoryW(L"");
    }
}

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return arguments;
    }
    // Index 0 is the program's own name and is skipped.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(NarrowPath(wide[i]));
    }
    // The array from CommandLineToArgvW is a single LocalAlloc block and must be freed this way.
    LocalFree(wide);
    return arguments;
}

int32_t CurrentOsCode() {
    // The extended structure's size tells GetVersionExW to fill the extended fields as well.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        return OsCodeFromVersion(std::nullopt);
    }
    OsVersion version;
    version.platform = info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? OsPlatform::WindowsNT
                       : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? OsPlatform::Windows9x
                                                                         : OsPlatform::Other;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    // Non-ASCII characters become '?', so "Service Pack 3" passes through unchanged while a
    // localized letter does not.
    for (const wchar_t* c = info.szCSDVersion; *c != L'\0'; ++c) {
        version.serviceText += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return OsCodeFromVersion(version);
}

}  // namespace glimmerbox
