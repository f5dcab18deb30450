/*
 * Tests the Linux wallpaper helpers as pure functions, so no program is ever started.
 * DesktopKindOf sorts a colon-separated list of desktop names into a DesktopKind.
 * XfceImageProperties picks the last-image property paths out of an xfconf listing, and FileUri
 * percent-escapes a path. WallpaperCommands turns a path, a placement and a WallpaperDesktop into
 * the argument lists to run, and the tests compare those vectors exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/DesktopWallpaper.h"

namespace glimmerbox {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// Entries are matched whole, so "NOTGNOME" is Other while "X-Generic:xfce" matches in lower case;
// Unity and a list that contains GNOME count as Gnome, and an empty list gives Other.
TEST(DesktopWallpaper, TheDesktopIsTakenFromItsNames) {
    struct Case {
        const char* names;
        DesktopKind kind;
    };
    const Case cases[] = {
        {"GNOME", DesktopKind::Gnome},
        {"ubuntu:GNOME", DesktopKind::Gnome},
        {"Unity", DesktopKind::Gnome},
        {"XFCE", DesktopKind::Xfce},
        {"X-Generic:xfce", DesktopKind::Xfce},
        {"KDE", DesktopKind::Other},
        {"GNOME-Flashback:GNOME", DesktopKind::Gnome},
        {"", DesktopKind::Other},
        {"NOTGNOME", DesktopKind::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopKindOf(c.names), c.kind) << c.names;
    }
}

// Only backdrop paths whose last part is "last-image" are kept, in listing order; the line ending
// in "\r\n" is kept without its "\r", the last line needs no newline, and "last-image-size" does
// not match.
TEST(DesktopWallpaper, TheXfceListingGivesEveryLastImageProperty) {
    const char* listing =
        "/backdrop/screen0/monitor0/image-path\n"
        "/backdrop/screen0/monitor0/workspace0/last-image\n"
        "/backdrop/screen0/monitorVirtual1/workspace0/color-style\n"
        "/backdrop/screen0/monitorVirtual1/workspace1/last-image\r\n"
        "/desktop-icons/last-image-size\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image";
    EXPECT_EQ(XfceImageProperties(listing),
              (std::vector<std::string>{"/backdrop/screen0/monitor0/workspace0/last-image",
                                        "/backdrop/screen0/monitorVirtual1/workspace1/last-image",
                                        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image"}));
}

// A space becomes %20, and the quote, double quote, backslash, dollar and percent signs are each
// escaped; the two UTF-8 bytes of é are escaped one by one in upper-case hex.
TEST(DesktopWallpaper, FileUrisEscapeEverythingAShellOrGVariantWouldRead) {
    EXPECT_EQ(FileUri("/home/ann/.local/share/glimmerbox/Screen Saver Wallpaper.bmp"),
              "file:///home/ann/.local/share/glimmerbox/Screen%20Saver%20Wallpaper.bmp");
    EXPECT_EQ(FileUri("/a'b\"c\\d$e%f\xC3\xA9"), "file:///a%27b%22c%5Cd%24e%25f%C3%A9");
}

TEST(DesktopWallpaper, TheCommandsEachDesktopRuns) {
    const std::string path = "/data/Screen Saver Wallpaper.bmp";
    // GNOME is given the URI wrapped in single quotes as its gsettings value, while XFCE and feh
    // are given the plain path.
    const std::string uri = "'file:///data/Screen%20Saver%20Wallpaper.bmp'";
    const std::string schema = "org.gnome.desktop.background";
    const std::string monitor0 = "/backdrop/screen0/monitor0/workspace0/";
    const std::string monitor1 = "/backdrop/screen0/monitor1/workspace0/";
    struct Case {
        const char* what;
        WallpaperDesktop desktop;
        WallpaperPlacement placement;
        Commands expected;
    };
    // Going by the case names, the third field of WallpaperDesktop says whether feh is present:
    // for Other, true gives one feh command and false gives none, while GNOME gets the same three
    // gsettings calls either way.
    const Case cases[] = {
        {"GNOME stretched",
         {DesktopKind::Gnome, {}, true},
         WallpaperPlacement::Stretched,
         {{"gsettings", "set", schema, "picture-uri", uri},
          {"gsettings", "set", schema, "picture-uri-dark", uri},
          {"gsettings", "set", schema, "picture-options", "'stretched'"}}},
        {"GNOME centred",
         {DesktopKind::Gnome, {}, false},
         WallpaperPlacement::Centred,
         {{"gsettings", "set", schema, "picture-uri", uri},
          {"gsettings", "set", schema, "picture-uri-dark", uri},
          {"gsettings", "set", schema, "picture-options", "'centered'"}}},
        {"XFCE, two monitors",
         {DesktopKind::Xfce, {monitor0 + "last-image", monitor1 + "last-image"}, true},
         WallpaperPlacement::Stretched,
         {{"xfconf-query", "-c", "xfce4-desktop", "-p", monitor0 + "last-image", "-s", path},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", monitor0 + "image-style", "-n", "-t", "int",
           "-s", "3"},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", monitor1 + "last-image", "-s", path},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", monitor1 + "image-style", "-n", "-t", "int",
           "-s", "3"}}},
        {"XFCE centred",
         {DesktopKind::Xfce, {monitor0 + "last-image"}, false},
         WallpaperPlacement::Centred,
         {{"xfconf-query", "-c", "xfce4-desktop", "-p", monitor0 + "last-image", "-s", path},
          {"xfconf-query", "-c", "xfce4-desktop", "-p", monitor0 + "image-style", "-n", "-t", "int",
           "-s", "1"}}},
        {"XFCE without properties falls back to feh",
         {DesktopKind::Xfce, {}, true},
         WallpaperPlacement::Centred,
         {{"feh", "--bg-center", path}}},
        {"another desktop with feh, stretched",
         {DesktopKind::Other, {}, true},
         WallpaperPlacement::Stretched,
         {{"feh", "--bg-scale", path}}},
        {"another desktop with feh, tiled",
         {DesktopKind::Other, {}, true},
         WallpaperPlacement::Tiled,
         {{"feh", "--bg-tile", path}}},
        {"another desktop without feh",
         {DesktopKind::Other, {}, false},
         WallpaperPlacement::Centred,
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WallpaperCommands(path, c.placement, c.desktop), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace glimmerbox
