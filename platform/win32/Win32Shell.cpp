#include "platform/win32/Win32Shell.h"

// The system's declarations first: the shell's headers build on them.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>
#include <type_traits>
#include <vector>

#include "common/TextUtil.h"
#include "platform/win32/Win32Com.h"
#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

constexpr const char* kWorkPurpose = "work";
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
constexpr const wchar_t* kRunOnceKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const wchar_t* kScreensaverValue = L"SCRNSAVE.EXE";
constexpr const wchar_t* kScreensaverActiveValue = L"ScreenSaveActive";
// The longest command a RunOnce entry is sure to run.
constexpr size_t kRunOnceCommandLimit = 260;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

UniqueKey CreateUserKey(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return UniqueKey(key);
}

bool SetText(HKEY key, const wchar_t* name, std::wstring_view text) {
    std::wstring terminated(text);
    const DWORD size = static_cast<DWORD>((terminated.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()),
                          size) == ERROR_SUCCESS;
}

std::optional<std::wstring> GetText(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return text;
}

// The functions that fill a caller's buffer and report the size they need when it is too small.
template <typename Fill>
std::optional<std::wstring> FilledPath(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.assign(length, L'\0');
    }
    return std::nullopt;
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
    return FilledPath([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

std::optional<std::wstring> ShortPath(const std::wstring& path) {
    return FilledPath(
        [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(path.c_str(), buffer, size); });
}

std::optional<std::wstring> LongPath(const std::wstring& path) {
    return FilledPath(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(path.c_str(), buffer, size); });
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A path split into its folder, in its long form where the folder exists, and its name.
struct PathParts {
    std::wstring folder;
    std::wstring name;
};

PathParts SplitPath(const std::wstring& path) {
    std::wstring full = FullPath(path).value_or(path);
    if (IsFile(full)) {
        full = LongPath(full).value_or(full);
    }
    size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {L"", full};
    }
    std::wstring folder = full.substr(0, slash);
    return {LongPath(folder).value_or(folder), full.substr(slash + 1)};
}

// Whether the screensaver value names the file. The uninstaller deletes the file before it
// withdraws it, and a deleted file's short name can no longer be expanded: a short name in the
// same folder counts when neither it nor the file exists any more.
bool NamesFile(const std::wstring& value, const std::wstring& path) {
    const PathParts stored = SplitPath(value);
    const PathParts file = SplitPath(path);
    if (!SameText(stored.folder, file.folder)) {
        return false;
    }
    if (SameText(stored.name, file.name)) {
        return true;
    }
    return stored.name.find(L'~') != std::wstring::npos && !IsFile(value) && !IsFile(path);
}

// A zero ends a text for the system's functions, which would then see a shorter one.
bool HoldsZero(std::wstring_view text) {
    return text.find(L'\0') != std::wstring_view::npos;
}

// One argument as the C run time and CommandLineToArgvW read it back: quoted when it is empty
// or holds a blank or a quote; inside the quotes a run of backslashes is doubled where a quote
// or the closing quote follows it, and a quote is escaped.
void AppendArgument(std::wstring& line, std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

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

// The current user's own folder for programs, which needs no administrator to write to, as
// the system's program files folder does: what a program installed for one user lives in.
std::optional<std::string> UserProgramsFolder() {
    wchar_t* known = nullptr;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_UserProgramFiles, KF_FLAG_CREATE, nullptr, &known))) {
        std::string folder = WithBackslash(NarrowPath(known));
        CoTaskMemFree(known);
        return folder;
    }
    CoTaskMemFree(known);
    // Systems before the known folder had it: the same place below the local application data.
    std::optional<std::string> local = ShellFolder(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE);
    if (!local) {
        return std::nullopt;
    }
    CreateDirectoryW(WidePath(*local + "Programs").c_str(), nullptr);
    return *local + "Programs\\";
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
    return CodePageFromWide(CP_ACP, path);
}

std::wstring WidePath(std::string_view path) {
    return WideFromCodePage(CP_ACP, path);
}

std::optional<std::wstring> ProcessCommandLine(std::wstring_view program,
                                               const std::vector<std::wstring>& arguments) {
    // The program's name is read up to the next quote without any escapes, so it is quoted as
    // it is and must not hold a quote.
    if (program.empty() || HoldsZero(program) || program.find(L'"') != std::wstring_view::npos) {
        return std::nullopt;
    }
    std::wstring line = L"\"" + std::wstring(program) + L"\"";
    for (const std::wstring& argument : arguments) {
        if (HoldsZero(argument)) {
            return std::nullopt;
        }
        line += L' ';
        AppendArgument(line, argument);
    }
    return line;
}

std::wstring DeleteAtRestartValueName(std::wstring_view path) {
    // The same file gets the same entry, however often it is asked for.
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
    }
    std::wstring name = L"Glimmerbox delete ";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    }
    return name;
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
            return UserProgramsFolder();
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

bool Win32Shell::InstallScreensaver(std::string_view path) {
    std::optional<std::wstring> full = FullPath(WidePath(path));
    if (!full || HoldsZero(*full) || !IsFile(*full)) {
        return false;
    }
    // The system starts the screensaver by this value without quoting it, so a path with
    // blanks is written in its short form where the volume has one.
    const std::wstring value = ShortPath(*full).value_or(*full);
    UniqueKey desktop = CreateUserKey(kDesktopKey);
    if (!desktop || !SetText(desktop.get(), kScreensaverValue, value) ||
        !SetText(desktop.get(), kScreensaverActiveValue, L"1")) {
        return false;
    }
    // The values take effect at the next logon; the running desktop learns of them here.
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE);
    return true;
}

bool Win32Shell::UninstallScreensaver(std::string_view path) {
    UniqueKey desktop = CreateUserKey(kDesktopKey);
    if (!desktop) {
        return false;
    }
    std::optional<std::wstring> current = GetText(desktop.get(), kScreensaverValue);
    const std::wstring file = WidePath(path);
    if (!current || current->empty() || file.empty() || !NamesFile(*current, file)) {
        return false;
    }
    if (RegDeleteValueW(desktop.get(), kScreensaverValue) != ERROR_SUCCESS) {
        return false;
    }
    // Without a screensaver there is nothing to start; the desktop stops waiting for it.
    SetText(desktop.get(), kScreensaverActiveValue, L"0");
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
    return true;
}

bool Win32Shell::CreateShortcut(const ShortcutSpec& shortcut) {
    const std::wstring file = WidePath(ShortcutFile(shortcut.shortcutPath));
    const std::wstring target = WidePath(shortcut.targetPath);
    const std::wstring arguments = WidePath(shortcut.arguments);
    const std::wstring folder = WidePath(shortcut.workingFolder);
    const std::wstring description = WidePath(shortcut.description);
    for (const std::wstring* text : {&file, &target, &arguments, &folder, &description}) {
        if (HoldsZero(*text)) {
            return false;
        }
    }
    if (shortcut.shortcutPath.empty() || target.empty()) {
        return false;
    }
    ComScope com;
    if (!com.Usable()) {
        return false;
    }
    IShellLinkW* rawLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&rawLink)))) {
        return false;
    }
    ComPointer<IShellLinkW> link(rawLink);
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetArguments(arguments.c_str())) ||
        FAILED(link->SetDescription(description.c_str())) ||
        FAILED(link->SetIconLocation(target.c_str(), 0))) {
        return false;
    }
    if (!folder.empty() && FAILED(link->SetWorkingDirectory(folder.c_str()))) {
        return false;
    }
    IPersistFile* rawPersist = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawPersist)))) {
        return false;
    }
    ComPointer<IPersistFile> persist(rawPersist);
    return SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

std::string Win32Shell::ShortcutFile(std::string_view shortcutPath) {
    return std::string(shortcutPath) + ".lnk";
}

bool Win32Shell::SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) {
    std::optional<std::wstring> full = FullPath(WidePath(bitmapPath));
    if (!full || HoldsZero(*full) || !IsFile(*full)) {
        return false;
    }
    // The placement is read from the registry when the wallpaper is set, so it goes first.
    const wchar_t* style = placement == WallpaperPlacement::Stretched ? L"2" : L"0";
    const wchar_t* tile = placement == WallpaperPlacement::Tiled ? L"1" : L"0";
    UniqueKey desktop = CreateUserKey(kDesktopKey);
    if (!desktop || !SetText(desktop.get(), L"WallpaperStyle", style) ||
        !SetText(desktop.get(), L"TileWallpaper", tile)) {
        return false;
    }
    return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, full->data(),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
}

std::optional<int32_t> Win32Shell::StartProcess(const ProcessSpec& process, bool wait) {
    const std::wstring program = WidePath(process.programPath);
    std::vector<std::wstring> arguments;
    for (const std::string& argument : process.arguments) {
        arguments.push_back(WidePath(argument));
    }
    std::optional<std::wstring> line = ProcessCommandLine(program, arguments);
    if (!line) {
        return std::nullopt;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = process.show == ShowCommand::Maximized ? SW_SHOWMAXIMIZED
                          : process.show == ShowCommand::Hidden  ? SW_HIDE
                                                                 : SW_SHOWNORMAL;
    PROCESS_INFORMATION started = {};
    // The program is named, not searched for: a file of the same name in the current folder or
    // along the search path never runs instead.
    if (!CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return std::nullopt;
    }
    CloseHandle(started.hThread);
    std::optional<int32_t> result = 0;
    if (wait) {
        DWORD code = 0;
        if (WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(started.hProcess, &code)) {
            result = static_cast<int32_t>(code);
        } else {
            result.reset();
        }
    }
    CloseHandle(started.hProcess);
    return result;
}

bool Win32Shell::OpenAddressAfterExit(std::string_view address) {
    if (!IsWebOrMailAddress(address)) {
        return false;
    }
    std::wstring command;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        DWORD bytes = 0;
        if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
                ERROR_SUCCESS &&
            bytes > 0) {
            command.resize(bytes / sizeof(wchar_t));
            if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, command.data(),
                             &bytes) == ERROR_SUCCESS) {
                command.resize(wcsnlen(command.data(), command.size()));
            } else {
                command.clear();
            }
        }
        RegCloseKey(key);
    }
    // The browser is the command's first quoted text; a command without one names none.
    const size_t open = command.find(L'"');
    const size_t close = open == std::wstring::npos ? open : command.find(L'"', open + 1);
    if (close == std::wstring::npos || close == open + 1) {
        return OpenAddress(address, ShowCommand::Normal);
    }
    const std::wstring browser = command.substr(open + 1, close - open - 1);
    // The address is one argument, quoted by the command-line rules, never spliced into the
    // registered command: a package's address cannot add arguments of its own.
    std::optional<std::wstring> line = ProcessCommandLine(browser, {WideFrom1252(address)});
    if (!line) {
        return false;
    }
    HDESK desktop = OpenDesktopW(
        L"Default", 0, FALSE, DESKTOP_SWITCHDESKTOP | DESKTOP_READOBJECTS | DESKTOP_WRITEOBJECTS);
    if (!desktop) {
        return false;
    }
    bool opened = false;
    if (SwitchDesktop(desktop)) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION started = {};
        if (CreateProcessW(browser.c_str(), line->data(), nullptr, nullptr, FALSE,
                           CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                           &started)) {
            CloseHandle(started.hThread);
            WaitForSingleObject(started.hProcess, INFINITE);
            CloseHandle(started.hProcess);
            opened = true;
        }
    }
    CloseDesktop(desktop);
    return opened;
}

bool Win32Shell::DeleteAtRestart(std::string_view path) {
    std::optional<std::wstring> full = FullPath(WidePath(path));
    if (!full || HoldsZero(*full)) {
        return false;
    }
    if (DeleteFileW(full->c_str())) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    if (!IsFile(*full)) {
        return false;
    }
    // The command interpreter deletes it at the next logon. Inside quotes it takes every
    // character literally except "%", which would expand a variable, and the quote itself: a
    // path with either is refused rather than escaped. "!" stays literal because delayed
    // expansion is switched off whatever the user's settings say, as AutoRun commands are. The
    // short form stands in only where the long one would make the command too long for the entry.
    const std::wstring canonical = LongPath(*full).value_or(*full);
    std::wstring file = canonical;
    if (file.size() > kRunOnceCommandLimit / 2) {
        file = ShortPath(canonical).value_or(canonical);
    }
    if (file.find_first_of(L"\"%") != std::wstring::npos ||
        std::any_of(file.begin(), file.end(), [](wchar_t c) { return c < L' '; })) {
        return false;
    }
    std::optional<std::wstring> system =
        FilledPath([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
    if (!system) {
        return false;
    }
    const std::wstring command =
        L"\"" + *system + L"\\cmd.exe\" /d /v:off /c del /f /q \"" + file + L"\"";
    if (command.size() > kRunOnceCommandLimit) {
        return false;
    }
    UniqueKey runOnce = CreateUserKey(kRunOnceKey);
    return runOnce && SetText(runOnce.get(), DeleteAtRestartValueName(canonical).c_str(), command);
}

}  // namespace glimmerbox
