#include "platform/win32/Win32Shell.h"

// The system's declarations first: the shell's headers build on them.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/TextUtil.h"
#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

constexpr const char* kWorkPurpose = "work";

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path += '\\';
    }
    return path;
}

std::optional<std::string> ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return std::nullopt;
    }
    return WithBackslash(NarrowPath(path));
}

bool IsWebOrMailAddress(std::string_view address) {
    std::string lower = AsciiLower(address.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://") ||
           lower.starts_with("mailto:");
}

// A process that has ended, or that no longer exists, leaves its folders to be removed.
bool ProcessEnded(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) {
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace

std::string NarrowPath(std::wstring_view path) {
    if (path.empty()) {
        return {};
    }
    int size = static_cast<int>(path.size());
    int length = WideCharToMultiByte(CP_ACP, 0, path.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, path.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring WidePath(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    int size = static_cast<int>(path.size());
    int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> TemporaryFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    return WithBackslash(NarrowPath(std::wstring_view(path, length)));
}

std::optional<std::string> PrepareProcessFolder(const std::string& purpose) {
    std::optional<std::string> temporary = TemporaryFolder();
    if (!temporary) {
        return std::nullopt;
    }
    // The user's temporary folder is the user's own on every NT system, so folders made in
    // it need no protection of their own.
    const std::filesystem::path base = std::filesystem::path(WidePath(*temporary)) / L"glimmerbox";
    std::error_code error;
    std::filesystem::create_directories(base, error);
    if (error) {
        return std::nullopt;
    }
    const std::string prefix = purpose + "-";
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = NarrowPath(entry.path().filename().wstring());
        if (!name.starts_with(prefix)) {
            continue;
        }
        DWORD id = 0;
        const char* digits = name.data() + prefix.size();
        auto [end, failure] = std::from_chars(digits, name.data() + name.size(), id);
        if (failure == std::errc() && end == name.data() + name.size() && ProcessEnded(id)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
    const std::filesystem::path own =
        base / WidePath(prefix + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(own, error);
    if (!std::filesystem::create_directory(own, error) || error) {
        return std::nullopt;
    }
    return WithBackslash(NarrowPath(own.wstring()));
}

Win32Shell::~Win32Shell() {
    std::lock_guard lock(mutex_);
    if (workFolder_) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(WidePath(*workFolder_)), ignored);
    }
}

std::string Win32Shell::ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return NarrowPath(std::wstring_view(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> Win32Shell::Folder(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::Temporary:
            return TemporaryFolder();
        case SpecialFolder::Work: {
            // Several copies may run at once (a preview and a show), and the temporary files
            // have fixed names: each process works in its own folder.
            std::lock_guard lock(mutex_);
            if (!workFolder_) {
                workFolder_ = PrepareProcessFolder(kWorkPurpose);
            }
            return workFolder_;
        }
        case SpecialFolder::ApplicationData:
            return ShellFolder(CSIDL_APPDATA);
        case SpecialFolder::StartMenuPrograms:
            return ShellFolder(CSIDL_PROGRAMS);
        case SpecialFolder::Desktop:
            return ShellFolder(CSIDL_DESKTOPDIRECTORY);
        case SpecialFolder::ProgramFiles:
            return ShellFolder(CSIDL_PROGRAM_FILES);
    }
    return std::nullopt;
}

bool Win32Shell::OpenAddress(std::string_view address, ShowCommand show) {
    if (!IsWebOrMailAddress(address)) {
        return false;
    }
    const int command = show == ShowCommand::Maximized ? SW_SHOWMAXIMIZED
                        : show == ShowCommand::Hidden  ? SW_HIDE
                                                       : SW_SHOWNORMAL;
    const std::wstring wide = WideFrom1252(address);
    // Success is a value above 32, handed back disguised as an instance handle.
    HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, command);
    return reinterpret_cast<intptr_t>(result) > 32;
}

}  // namespace glimmerbox
