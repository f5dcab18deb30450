/*
 * Turns the picture item on screen into the desktop wallpaper. The item's bytes are copied from
 * its local file, or extracted from the package, into a temporary file in the work folder. That
 * file is then made into an opaque 24-bit Windows bitmap at a fixed path in the user's data
 * folder; a file that is already a bitmap is copied instead. Finally the bitmap is named in the
 * desktop registry values and handed to the shell. A note is drawn onto the screen buffer first,
 * and the temporary file is removed whether or not the conversion succeeded.
 */
#include "saver/config/Wallpaper.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "common/TextUtil.h"
#include "common/Trace.h"
#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "gfx/text/TextRenderer.h"
#include "platform/Display.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "saver/package/EntryExtraction.h"
#include "saver/package/SaverData.h"

namespace glimmerbox {

namespace {

// Where the note is drawn on the screen buffer, in pixels from its top left.
constexpr int32_t kNoteX = 100;
constexpr int32_t kNoteY = 200;
// Counts the dot, so ".jpeg" (5) passes and ".abcdefghi" (10) does not.
constexpr size_t kLongestExtension = 8;
constexpr const char* kWallpaperFolder = "glimmerbox/";
constexpr const char* kWallpaperName = "Screen Saver Wallpaper.bmp";

// The item's extension becomes part of a file name in the work folder: anything but a dot and a
// few letters or digits would let a package name a file elsewhere.
std::string SafeExtension(const std::string& ext) {
    // Example: ".jpg" is kept, while "../a" and ".j g" become empty. That leaves the temporary
    // file with no extension, which WriteWallpaperFile then decodes rather than copies.
    bool plain = ext.size() >= 2 && ext.size() <= kLongestExtension && ext[0] == '.' &&
                 std::all_of(ext.begin() + 1, ext.end(),
                             [](unsigned char c) { return std::isalnum(c) != 0; });
    return plain ? ext : std::string();
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    // Failures are ignored; a leftover temporary file is overwritten the next time.
    std::filesystem::remove(path, ignored);
}

bool CopyOver(const std::string& from, const std::string& to) {
    std::error_code error;
    // Overwrites an existing target, so the fixed wallpaper path is reused on each call.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// The picture as a wallpaper shows it: opaque, the see-through parts over white, as a picture
// drawn onto a fresh bitmap's canvas is.
Bitmap32 OpaquePicture(const PictureDecoder& decoder) {
    // Starts all white, so whatever the source leaves uncovered or partly transparent shows white.
    Bitmap32 picture(decoder.Width(), decoder.Height(), kWhite32);
    Bitmap32 source;
    if (decoder.IsTransparent()) {
        // A transparent picture takes its first frame, composed with uncovered pixels left
        // transparent so the blend below turns them white.
        decoder.ComposeFrame(0, source, UncoveredPixels::Transparent);
    } else {
        source.Assign(decoder.Picture());
    }
    if (decoder.IsTransparent() || decoder.HasAlphaChannel()) {
        source.SetDrawMode(DrawMode::Blend);
        picture.Draw(0, 0, source);
    } else {
        // A picture with no transparency and no alpha needs no blending and is copied as it is.
        picture.CopyRect(0, 0, source, source.BoundsRect());
    }
    picture.ResetAlpha();
    return picture;
}

// Makes the wallpaper file from the item's picture file.
bool WriteWallpaperFile(const std::string& pictureFile, const std::string& wallpaperFile) {
    std::error_code ignored;
    // Errors are ignored here; a missing folder makes the copy or the bitmap write below fail
    // instead.
    std::filesystem::create_directories(std::filesystem::path(wallpaperFile).parent_path(),
                                        ignored);
    // Lowercased so ".BMP" is also copied byte for byte rather than decoded.
    std::string ext = AsciiLower(std::filesystem::path(pictureFile).extension().string());
    if (ext == ".bmp") {
        return CopyOver(pictureFile, wallpaperFile);
    }
    std::unique_ptr<PictureDecoder> decoder = LoadPictureFile(pictureFile);
    // An unreadable file, or a decoder with an empty picture, gives false before the wallpaper
    // file is touched.
    if (!decoder || decoder->Picture().Empty()) {
        return false;
    }
    return WriteBmpFile(OpaquePicture(*decoder), wallpaperFile, BmpDepth::Bits24);
}

WallpaperPlacement PlacementOfMode(int32_t mode) {
    switch (mode) {
        case kWallpaperTiled:
            return WallpaperPlacement::Tiled;
        case kWallpaperStretched:
            return WallpaperPlacement::Stretched;
        default:
            // Centred also covers kWallpaperAtOrigin and any unknown mode.
            return WallpaperPlacement::Centred;
    }
}

}  // namespace

std::optional<std::string> WallpaperFilePath(Shell& shell) {
    std::optional<std::string> data = shell.Folder(SpecialFolder::ApplicationData);
    if (!data) {
        return std::nullopt;
    }
    // The parts are joined by plain concatenation, so the shell's folder path must already end in
    // a separator.
    return *data + kWallpaperFolder + kWallpaperName;
}

bool SetDesktopWallpaper(Platform& platform, const std::string& path, int32_t mode, int32_t originX,
                         int32_t originY) {
    // Example: mode 0 writes TileWallpaper "1" and style "0"; mode 2 writes "0" and "2"; modes 1
    // and 3 both write "0" and "0".
    const char* tile = mode == kWallpaperTiled ? "1" : "0";
    std::string style =
        mode == kWallpaperTiled || mode == kWallpaperCentred || mode == kWallpaperAtOrigin
            ? "0"
            : std::to_string(mode);
    // Only the at-origin mode keeps the caller's origin; every other mode writes 0, 0.
    if (mode != kWallpaperAtOrigin) {
        originX = 0;
        originY = 0;
    }
    // Without a registry the values are skipped, but the shell is still told below.
    if (platform.registry) {
        if (std::unique_ptr<RegistryKey> key = platform.registry->Open(
                RegistryRoot::CurrentUser, kDesktopSettingsKey, KeyAccess::CreateIfMissing)) {
            WriteString(*key, "Wallpaper", path);
            WriteString(*key, "TileWallpaper", tile);
            WriteString(*key, "WallpaperStyle", style);
            WriteString(*key, "WallpaperOriginX", std::to_string(originX));
            WriteString(*key, "WallpaperOriginY", std::to_string(originY));
            key->Flush();
        }
    }
    return platform.shell && platform.shell->SetWallpaper(path, PlacementOfMode(mode));
}

WallpaperOutcome SetCurrentImageAsWallpaper(Platform& platform, const SaverData& data,
                                            int32_t pictureItem, Bitmap32& screenBuffer,
                                            ShowWindow* window) {
    const ItemTable& items = data.Items();
    // Checked before anything is drawn, so a bad item leaves the screen untouched.
    if (pictureItem < 0 || !items.ValidIndex(pictureItem) || !data.HasPackage() ||
        !platform.shell) {
        return WallpaperOutcome::NoPicture;
    }
    // The note is drawn only when a text renderer exists and the buffer has pixels. The window is
    // optional and only presents the updated buffer.
    if (platform.text && !screenBuffer.Empty()) {
        // The canvas's own font: the system's default face, 8 points, black.
        platform.text->DrawLine(screenBuffer, FontDesc{}, kNoteX, kNoteY,
                                std::string(kSettingWallpaperText));
        if (window) {
            window->Present(screenBuffer, 0, 0);
        }
    }

    std::optional<std::string> work = data.WorkFolder();
    std::optional<std::string> wallpaper = WallpaperFilePath(*platform.shell);
    // Either folder missing stops the command before any file is made.
    if (!work || !wallpaper) {
        Trace("Err: no folder for the wallpaper");
        return WallpaperOutcome::Failed;
    }
    const ShowItem& item = items.Item(pictureItem);
    // A fixed name in the work folder, so each call replaces the previous temporary file.
    const std::string tempFile = *work + "SSWIMG" + SafeExtension(item.Ext);
    const std::string& localFile = items.Extra(pictureItem).LocalFile;
    const SaverPackage& package = data.Package();
    // The item's local file is used when it has one. Otherwise the entry is extracted from the
    // program file, and only a complete extraction counts.
    bool fetched = !localFile.empty()
                       ? CopyOver(localFile, tempFile)
                       : ExtractToFile(package.ProgramPath(), tempFile, package.ItemEntry(item)) ==
                             ExtractResult::Complete;
    bool written = fetched && WriteWallpaperFile(tempFile, *wallpaper);
    // Removed on success and on failure alike, so the wallpaper file is the only lasting copy.
    RemoveFile(tempFile);
    if (!written) {
        Trace("Err: the picture could not be made into the wallpaper");
        return WallpaperOutcome::Failed;
    }
    // Only the stored size mode 1 stretches the wallpaper; every other mode centres it.
    const int32_t mode = data.Settings().Stretch == 1 ? kWallpaperStretched : kWallpaperCentred;
    // The result is not checked: Set is reported once the file is written, even if the desktop
    // could not be told.
    SetDesktopWallpaper(platform, *wallpaper, mode, 0, 0);
    return WallpaperOutcome::Set;
}

}  // namespace glimmerbox
