#pragma once
// A shell that does nothing to the machine: folders point into a test's own folder, and every
// request (addresses opened, shortcuts, wallpapers, processes) is recorded for assertions.

#include <mutex>
#include <string>
#include <vector>

#include "platform/Shell.h"

namespace glimmerbox {

class HeadlessShell : public Shell {
  public:
    // `folderRoot` holds the special folders as subfolders; it must exist.
    HeadlessShell(std::string programPath, std::string folderRoot);

    std::string ProgramPath() override { return programPath_; }
    void SetProgramPath(std::string path) { programPath_ = std::move(path); }
    std::optional<std::string> Folder(SpecialFolder folder) override;
    bool OpenAddress(std::string_view address, ShowCommand show) override;
    bool InstallScreensaver(std::string_view path) override;
    bool CreateShortcut(const ShortcutSpec& shortcut) override;
    bool SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) override;
    std::optional<int32_t> StartProcess(const ProcessSpec& process, bool wait) override;
    bool DeleteAtRestart(std::string_view path) override;

    std::vector<std::string> OpenedAddresses() const;
    std::vector<std::string> InstalledScreensavers() const;
    std::vector<ShortcutSpec> Shortcuts() const;
    std::vector<std::string> Wallpapers() const;
    // The placement asked for with each wallpaper, in the same order.
    std::vector<WallpaperPlacement> WallpaperPlacements() const;
    std::vector<ProcessSpec> Processes() const;
    std::vector<std::string> DeletedAtRestart() const;

  private:
    std::string programPath_;
    std::string folderRoot_;
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::vector<std::string> installed_;
    std::vector<ShortcutSpec> shortcuts_;
    std::vector<std::string> wallpapers_;
    std::vector<WallpaperPlacement> wallpaperPlacements_;
    std::vector<ProcessSpec> processes_;
    std::vector<std::string> deletedAtRestart_;
};

}  // namespace glimmerbox
