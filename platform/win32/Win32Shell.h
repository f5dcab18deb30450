#pragma once
// The shell on Windows: the program's own file, the special folders, a private work folder per
// process, web and mail addresses opened with the shell's "open" verb, shell links, the
// current user's screensaver and wallpaper, and processes. Everything works for an ordinary
// user: nothing needs an administrator.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Shell.h"

namespace glimmerbox {

class Win32Shell : public Shell {
  public:
    Win32Shell() = default;
    ~Win32Shell() override;
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;

    std::string ProgramPath() override;
    // Program files are the user's own program folder (%LOCALAPPDATA%\Programs), where a
    // program installed for one user goes without an administrator.
    std::optional<std::string> Folder(SpecialFolder folder) override;
    // Only web and mail addresses reach the shell: an address from a package must not be able
    // to start a program or open a local file.
    bool OpenAddress(std::string_view address, ShowCommand show) override;
    // The current user's screensaver: "SCRNSAVE.EXE" and "ScreenSaveActive" under
    // HKCU\Control Panel\Desktop, and the running desktop told of the change.
    bool InstallScreensaver(std::string_view path) override;
    // Only when "SCRNSAVE.EXE" names that file, which may already have been deleted.
    bool UninstallScreensaver(std::string_view path) override;
    // A shell link, "<shortcutPath>.lnk", whose icon is the target's first one.
    bool CreateShortcut(const ShortcutSpec& shortcut) override;
    std::string ShortcutFile(std::string_view shortcutPath) override;
    bool SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) override;
    // The program is named as such, never looked up along the search path, and each argument
    // reaches the new process's argument list unchanged.
    std::optional<int32_t> StartProcess(const ProcessSpec& process, bool wait) override;
    // A file that is free goes at once. One in use (a running program's own file) is deleted
    // when the user next logs on, by an entry under HKCU\...\RunOnce: deleting at restart
    // through the system's rename list needs an administrator.
    bool DeleteAtRestart(std::string_view path) override;
    // With the browser the system opens web addresses with (HKCR\http\shell\open\command),
    // started on the input desktop "Default" and waited for; with the shell's default action
    // when no browser is named. Web and mail addresses only, as OpenAddress.
    bool OpenAddressAfterExit(std::string_view address) override;

  private:
    std::mutex mutex_;
    std::optional<std::string> workFolder_;
};

// Paths as the narrow file functions of the C and C++ libraries take them: in the system's
// ANSI code page.
std::string NarrowPath(std::wstring_view path);
std::wstring WidePath(std::string_view path);

// A command line of the program and its arguments that the C run time and CommandLineToArgvW
// split back into exactly these arguments; nothing when one holds a character no command line
// can carry (a zero, or a double quote in the program path).
std::optional<std::wstring> ProcessCommandLine(std::wstring_view program,
                                               const std::vector<std::wstring>& arguments);

// The RunOnce value DeleteAtRestart makes for `path`, under
// HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce.
std::wstring DeleteAtRestartValueName(std::wstring_view path);

// The user's temporary folder with a trailing backslash.
std::optional<std::string> TemporaryFolder();

// A folder of this process for `purpose` in the temporary folder, "glimmerbox\<purpose>-<pid>\",
// made afresh; the folders of the same purpose whose processes no longer run (killed, crashed)
// are removed first, with everything in them.
std::optional<std::string> PrepareProcessFolder(const std::string& purpose);

}  // namespace glimmerbox
