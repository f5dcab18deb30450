#pragma once
// Setting the wallpaper of a running Linux desktop: which desktop it is, and the commands that
// tell it about a new picture. The commands are argument lists for a program started without a
// shell, made here without running anything, so that what would run can be checked.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Shell.h"

namespace glimmerbox {

enum class DesktopKind { Gnome, Xfce, Other };

// What the commands depend on, found out on the running system.
struct WallpaperDesktop {
    DesktopKind kind = DesktopKind::Other;
    // XFCE: the "last-image" properties of the xfce4-desktop channel, one per monitor and
    // workspace.
    std::vector<std::string> xfceImageProperties;
    bool fehAvailable = false;
};

// From $XDG_CURRENT_DESKTOP, a colon-separated list of names.
DesktopKind DesktopKindOf(std::string_view currentDesktop);

// The "last-image" properties in the output of `xfconf-query -c xfce4-desktop -l`.
std::vector<std::string> XfceImageProperties(std::string_view listing);

// A file URI with every byte outside the unreserved characters and "/" percent-encoded, so that
// it holds no quote, blank or backslash whatever the path holds.
std::string FileUri(std::string_view absolutePath);

// Each command's program first, then its arguments; empty when the desktop has no way we know.
std::vector<std::vector<std::string>> WallpaperCommands(std::string_view bitmapPath,
                                                        WallpaperPlacement placement,
                                                        const WallpaperDesktop& desktop);

}  // namespace glimmerbox
