/*
 * Records each shell request in its own vector and reports success without touching the machine.
 * Every recorder and every getter takes the same mutex, and the getters return copies, so a test
 * can read the lists while workers still add to them. Folder maps each special folder to a fixed
 * subfolder name under the root and creates that subfolder when it is asked for. The constructor
 * gives the root a trailing slash, so paths are joined by plain concatenation.
 */
#include "platform/headless/HeadlessShell.h"

#include <filesystem>

namespace glimmerbox {

HeadlessShell::HeadlessShell(std::string programPath, std::string folderRoot)
    : programPath_(std::move(programPath)), folderRoot_(std::move(folderRoot)) {
    // With a root of "/tmp/t", the root becomes "/tmp/t/" and Temporary yields "/tmp/t/temp/". An
    // empty root stays empty, so the folders are then relative paths such as "temp/".
    if (!folderRoot_.empty() && folderRoot_.back() != '/') {
        folderRoot_ += '/';
    }
}

std::optional<std::string> HeadlessShell::Folder(SpecialFolder folder) {
    // The switch has no default, so a value outside the listed cases falls back to this name.
    const char* name = "temp";
    switch (folder) {
        case SpecialFolder::Temporary:
            name = "temp";
            break;
        case SpecialFolder::Work:
            name = "work";
            break;
        case SpecialFolder::ApplicationData:
            name = "appdata";
            break;
        case SpecialFolder::StartMenuPrograms:
            name = "startmenu";
            break;
        case SpecialFolder::Desktop:
            name = "desktop";
            break;
        case SpecialFolder::ProgramFiles:
            name = "programs";
            break;
    }
    std::string path = folderRoot_ + name + "/";
    std::error_code ignored;
    // A failure to create the folder is ignored: the path is returned either way, and this method
    // never returns nullopt.
    std::filesystem::create_directories(path, ignored);
    return path;
}

bool HeadlessShell::OpenAddress(std::string_view address, ShowCommand) {
    std::lock_guard lock(mutex_);
    opened_.emplace_back(address);
    return true;
}

bool HeadlessShell::InstallScreensaver(std::string_view path) {
    std::lock_guard lock(mutex_);
    installed_.emplace_back(path);
    return true;
}

bool HeadlessShell::CreateShortcut(const ShortcutSpec& shortcut) {
    std::lock_guard lock(mutex_);
    shortcuts_.push_back(shortcut);
    return true;
}

// Both vectors grow under one lock, so entry i of Wallpapers and entry i of WallpaperPlacements
// come from the same call.
bool HeadlessShell::SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) {
    std::lock_guard lock(mutex_);
    wallpapers_.emplace_back(bitmapPath);
    wallpaperPlacements_.push_back(placement);
    return true;
}

// Nothing is started. The request is only recorded, and 0 is returned whatever `wait` asks.
std::optional<int32_t> HeadlessShell::StartProcess(const ProcessSpec& process, bool) {
    std::lock_guard lock(mutex_);
    processes_.push_back(process);
    return 0;
}

bool HeadlessShell::DeleteAtRestart(std::string_view path) {
    std::lock_guard lock(mutex_);
    deletedAtRestart_.emplace_back(path);
    return true;
}

// The list is copied under the lock, so the caller can iterate over it while other threads keep
// recording.
std::vector<std::string> HeadlessShell::OpenedAddresses() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> HeadlessShell::InstalledScreensavers() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

std::vector<ShortcutSpec> HeadlessShell::Shortcuts() const {
    std::lock_guard lock(mutex_);
    return shortcuts_;
}

std::vector<std::string> HeadlessShell::Wallpapers() const {
    std::lock_guard lock(mutex_);
    return wallpapers_;
}

std::vector<WallpaperPlacement> HeadlessShell::WallpaperPlacements() const {
    std::lock_guard lock(mutex_);
    return wallpaperPlacements_;
}

std::vector<ProcessSpec> HeadlessShell::Processes() const {
    std::lock_guard lock(mutex_);
    return processes_;
}

std::vector<std::string> HeadlessShell::DeletedAtRestart() const {
    std::lock_guard lock(mutex_);
    return deletedAtRestart_;
}

}  // namespace glimmerbox
