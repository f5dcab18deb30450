/*
 * Turns a desktop name list and a picture path into argument lists for gsettings, xfconf-query or
 * feh without running any of them. DesktopKindOf picks the desktop from a colon-separated name
 * list, and XfceImageProperties picks the image properties out of an xfconf listing.
 * WallpaperCommands uses both, through a WallpaperDesktop, to build the commands. GNOME always
 * gets its gsettings commands; XFCE without image properties, and every other desktop, get feh
 * only when feh is available.
 */
#include "platform/linux/DesktopWallpaper.h"

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

constexpr std::string_view kXfceImageSuffix = "/last-image";
constexpr std::string_view kXfceStyleName = "image-style";

// The RFC 3986 unreserved characters plus '/', which stays unencoded so that the path keeps its
// separators.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// The single quotes are part of each value because gsettings reads it as GVariant text; Centred,
// like any value not listed, gives 'centered'.
const char* GnomeOption(WallpaperPlacement placement) {
    switch (placement) {
        case WallpaperPlacement::Stretched:
            return "'stretched'";
        case WallpaperPlacement::Tiled:
            return "'wallpaper'";
        case WallpaperPlacement::Centred:
            break;
    }
    return "'centered'";
}

// xfdesktop's image styles: 1 centred, 2 tiled, 3 stretched.
const char* XfceStyle(WallpaperPlacement placement) {
    switch (placement) {
        case WallpaperPlacement::Stretched:
            return "3";
        case WallpaperPlacement::Tiled:
            return "2";
        case WallpaperPlacement::Centred:
            break;
    }
    return "1";
}

const char* FehOption(WallpaperPlacement placement) {
    switch (placement) {
        case WallpaperPlacement::Stretched:
            return "--bg-scale";
        case WallpaperPlacement::Tiled:
            return "--bg-tile";
        case WallpaperPlacement::Centred:
            break;
    }
    return "--bg-center";
}

}  // namespace

DesktopKind DesktopKindOf(std::string_view currentDesktop) {
    // The names are lowercased, then checked in list order, and the first one recognised wins:
    // "ubuntu:GNOME" gives Gnome and "XFCE:GNOME" gives Xfce. Empty names between two colons match
    // nothing.
    std::string names = AsciiLower(currentDesktop);
    std::string_view rest = names;
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view name = rest.substr(0, colon);
        // Unity and Budgie keep their wallpaper in GNOME's settings.
        if (name == "gnome" || name == "unity" || name == "budgie") {
            return DesktopKind::Gnome;
        }
        if (name == "xfce") {
            return DesktopKind::Xfce;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return DesktopKind::Other;
}

std::vector<std::string> XfceImageProperties(std::string_view listing) {
    std::vector<std::string> properties;
    while (!listing.empty()) {
        size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        // Trailing carriage returns and spaces are stripped so that ends_with sees the bare
        // property name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("/backdrop/") && line.ends_with(kXfceImageSuffix)) {
            properties.emplace_back(line);
        }
    }
    return properties;
}

std::string FileUri(std::string_view absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : absolutePath) {
        auto c = static_cast<unsigned char>(ch);
        // A space becomes %20 and a single quote becomes %27, so nothing in the URI can end the
        // quoted gsettings value.
        if (IsUnreserved(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::vector<std::vector<std::string>> WallpaperCommands(std::string_view bitmapPath,
                                                        WallpaperPlacement placement,
                                                        const WallpaperDesktop& desktop) {
    const std::string path(bitmapPath);
    std::vector<std::vector<std::string>> commands;
    switch (desktop.kind) {
        case DesktopKind::Gnome: {
            // gsettings reads its value as a GVariant text: the URI goes in quotes, which its
            // percent-encoding keeps free of quotes and backslashes.
            const std::string uri = "'" + FileUri(path) + "'";
            const std::string schema = "org.gnome.desktop.background";
            commands.push_back({"gsettings", "set", schema, "picture-uri", uri});
            // The same URI goes into picture-uri-dark so that the picture also shows under a dark
            // style.
            commands.push_back({"gsettings", "set", schema, "picture-uri-dark", uri});
            commands.push_back(
                {"gsettings", "set", schema, "picture-options", GnomeOption(placement)});
            return commands;
        }
        case DesktopKind::Xfce:
            for (const std::string& property : desktop.xfceImageProperties) {
                // Cutting "last-image" (the suffix without its slash, 10 characters) and appending
                // "image-style" turns ".../workspace0/last-image" into
                // ".../workspace0/image-style"; -n creates that property when it does not exist.
                std::string style =
                    property.substr(0, property.size() - (kXfceImageSuffix.size() - 1)) +
                    std::string(kXfceStyleName);
                commands.push_back(
                    {"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path});
                commands.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", style, "-n", "-t",
                                    "int", "-s", XfceStyle(placement)});
            }
            // With no image properties, XFCE falls through to the feh fallback.
            if (!commands.empty()) {
                return commands;
            }
            break;
        case DesktopKind::Other:
            break;
    }
    if (desktop.fehAvailable) {
        commands.push_back({"feh", FehOption(placement), path});
    }
    return commands;
}

}  // namespace glimmerbox
