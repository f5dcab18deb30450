#pragma once
// What the program asks of the desktop shell and the file system: its own file, special
// folders, opening addresses, making a screensaver current, shortcuts, the wallpaper, processes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

enum class SpecialFolder {
    Temporary,          // the system's temporary folder
    Work,               // the program's private work folder for its temporary files
    ApplicationData,    // the user's application data
    StartMenuPrograms,  // the user's Start-menu programs folder (menu entries on Linux)
    Desktop,
    ProgramFiles,
};

enum class ShowCommand { Normal, Maximized, Hidden };

// How the desktop lays the wallpaper picture out.
enum class WallpaperPlacement { Centred, Stretched, Tiled };

struct ShortcutSpec {
    std::string shortcutPath;  // without extension; the platform adds .lnk or .desktop
    std::string targetPath;
    std::string arguments;
    std::string workingFolder;
    std::string description;
};

struct ProcessSpec {
    std::string programPath;
    std::vector<std::string> arguments;
    ShowCommand show = ShowCommand::Normal;
};

class Shell {
  public:
    virtual ~Shell() = default;
    // The running program's own file, the carrier of its package.
    virtual std::string ProgramPath() = 0;
    // A folder path ending in a path separator; nothing when the system has no such folder.
    virtual std::optional<std::string> Folder(SpecialFolder folder) = 0;
    // The shell's default action on an address or file.
    virtual bool OpenAddress(std::string_view address, ShowCommand show) = 0;
    // Makes the screensaver file the current screensaver.
    virtual bool InstallScreensaver(std::string_view path) = 0;
    virtual bool CreateShortcut(const ShortcutSpec& shortcut) = 0;
    // Makes the bitmap file the desktop wallpaper of the running desktop, laid out as asked.
    virtual bool SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) = 0;
    // Starts a process; with wait, returns its exit code once it has ended.
    virtual std::optional<int32_t> StartProcess(const ProcessSpec& process, bool wait) = 0;
    virtual bool DeleteAtRestart(std::string_view path) = 0;
    // The file a shortcut of that path (without extension) is stored in.
    virtual std::string ShortcutFile(std::string_view shortcutPath) {
        return std::string(shortcutPath) + ".lnk";
    }
    // Withdraws what InstallScreensaver registered for the file; false when there was nothing.
    virtual bool UninstallScreensaver(std::string_view) { return false; }
    // Opens the address the show kept for the end of the process, once its windows are gone.
    // Where the system has nothing special to do then, that is the shell's default action.
    virtual bool OpenAddressAfterExit(std::string_view address) {
        return OpenAddress(address, ShowCommand::Normal);
    }
};

}  // namespace glimmerbox
