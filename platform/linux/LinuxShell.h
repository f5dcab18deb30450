#pragma once
// The shell on a Linux desktop: the program's own file from /proc, XDG folders, a private work
// folder per process, addresses opened with xdg-open, processes started without a shell.

#include <mutex>
#include <optional>
#include <string>

#include "platform/Shell.h"

namespace glimmerbox {

class LinuxShell : public Shell {
  public:
    LinuxShell() = default;
    ~LinuxShell() override;

    std::string ProgramPath() override;
    std::optional<std::string> Folder(SpecialFolder folder) override;
    // Only web and mail addresses are handed to the desktop: an address from a package must
    // not be able to start a program or open a local file.
    bool OpenAddress(std::string_view address, ShowCommand show) override;
    bool InstallScreensaver(std::string_view path) override;
    bool CreateShortcut(const ShortcutSpec& shortcut) override;
    bool SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) override;
    std::optional<int32_t> StartProcess(const ProcessSpec& process, bool wait) override;
    bool DeleteAtRestart(std::string_view path) override;
    std::string ShortcutFile(std::string_view shortcutPath) override;
    bool UninstallScreensaver(std::string_view path) override;

  private:
    std::mutex mutex_;
    std::optional<std::string> workFolder_;
};

bool IsWebOrMailAddress(std::string_view address);

}  // namespace glimmerbox
