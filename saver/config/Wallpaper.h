#pragma once
// The wallpaper command: the picture on screen becomes the desktop's wallpaper, kept as a
// Windows bitmap in the program's data folder, with the desktop settings written to the
// registry the way the system keeps them, and the running desktop told.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/Bitmap32.h"
#include "platform/Platform.h"

namespace glimmerbox {

class SaverData;
class Shell;
class ShowWindow;

// Wallpaper modes, as SetDesktopWallpaper takes them; any other number is written as the
// style itself.
constexpr int32_t kWallpaperTiled = 0;
constexpr int32_t kWallpaperCentred = 1;
constexpr int32_t kWallpaperStretched = 2;
constexpr int32_t kWallpaperAtOrigin = 3;

// The current user's desktop settings key.
constexpr std::string_view kDesktopSettingsKey = "Control Panel\\Desktop";
// What the command writes on screen while it works.
constexpr std::string_view kSettingWallpaperText = "Setting this picture as wallpaper";

// The wallpaper file, overwritten each time: in the user's data folder, under the program's
// own folder. Nothing when the system has no data folder.
std::optional<std::string> WallpaperFilePath(Shell& shell);

// Writes the five desktop values and tells the running desktop. False when the desktop could
// not be told (the values are written all the same).
bool SetDesktopWallpaper(Platform& platform, const std::string& path, int32_t mode, int32_t originX,
                         int32_t originY);

enum class WallpaperOutcome {
    NoPicture,  // no still picture on screen (a movie plays, or nothing is shown yet)
    Failed,     // the picture could not be made into the wallpaper file; nothing was changed
    Set,
};

// The picture the item `pictureItem` shows becomes the wallpaper; the note is written onto
// `screenBuffer`, which `window` then shows.
WallpaperOutcome SetCurrentImageAsWallpaper(Platform& platform, const SaverData& data,
                                            int32_t pictureItem, Bitmap32& screenBuffer,
                                            ShowWindow* window);

}  // namespace glimmerbox
