#pragma once
// The shell on Windows, as far as the show needs it so far: the program's own file, the special
// folders, a private work folder per process, and web and mail addresses opened with the shell's
// "open" verb. Shortcuts, the wallpaper, processes and making a screensaver current are not
// offered yet and report failure, which the callers take as a quiet fallback.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Shell.h"

namespace glimmerbox {

class Win32Shell : public Shell {
  public:
    Win32Shell() = default;
    ~Win32Shell() override;
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;

    std::string ProgramPath() override;
    std::optional<std::string> Folder(SpecialFolder folder) override;
    // Only web and mail addresses reach the shell: an address from a package must not be able
    // to start a program or open a local file.
    bool OpenAddress(std::string_view address, ShowCommand show) override;
    bool InstallScreensaver(std::string_view) override { return false; }
    bool CreateShortcut(const ShortcutSpec&) override { return false; }
    bool SetWallpaper(std::string_view, WallpaperPlacement) override { return false; }
    std::optional<int32_t> StartProcess(const ProcessSpec&, bool) override { return std::nullopt; }
    bool DeleteAtRestart(std::string_view) override { return false; }

  private:
    std::mutex mutex_;
    std::optional<std::string> workFolder_;
};

// Paths as the narrow file functions of the C and C++ libraries take them: in the system's
// ANSI code page.
std::string NarrowPath(std::wstring_view path);
std::wstring WidePath(std::string_view path);

// The user's temporary folder with a trailing backslash.
std::optional<std::string> TemporaryFolder();

// A folder of this process for `purpose` in the temporary folder, "glimmerbox\<purpose>-<pid>\",
// made afresh; the folders of the same purpose whose processes no longer run (killed, crashed)
// are removed first, with everything in them.
std::optional<std::string> PrepareProcessFolder(const std::string& purpose);

}  // namespace glimmerbox
