// The Flash and video branch of LoadImage: the screens show their background with the logo,
// and the movie plays in the panel over it.

#include <fstream>
#include <iterator>

#include "saver/overlays/Logo.h"
#include "saver/package/SaverData.h"
#include "saver/show/MovieItems.h"
#include "saver/show/ShowObserver.h"
#include "saver/show/Slideshow.h"

namespace glimmerbox {

namespace {

// A movie of a media update comes as a file; larger ones are not read whole.
constexpr std::streamsize kLargestMovie = 512 * 1024 * 1024;

// Returns an empty vector when the file cannot be opened, is empty or is larger than
// kLargestMovie; a failed tellg gives -1, which the size check rejects.
std::vector<uint8_t> ReadMovieFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    std::streamsize size = in.tellg();
    if (!in || size <= 0 || size > kLargestMovie) {
        return bytes;
    }
    in.seekg(0);
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // Shrinks the buffer to what was actually read, so a short read yields fewer bytes rather than
    // a zero-filled tail.
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace

void Slideshow::ShowMovie(int32_t index, ItemKind kind, const MemoryStream& stream,
                          const std::optional<std::string>& file, Bitmap32& screenCopy,
                          std::vector<Bitmap32>& ownCopies) {
    const PackageHeader& header = ctx_.data.Package().Header();
    // The logo goes onto screenCopy first, so every screen that shows screenCopy carries it.
    DrawLogo(backgrounds_.Logo(), {header.LogoPosition, header.LogoOffsetX, header.LogoOffsetY},
             logoOverlay_, screenCopy);
    for (int32_t i = 0; i < ctx_.screens.ScreenCount; ++i) {
        ShowScreen& screen = ctx_.screens[i];
        Bitmap32& own = ownCopies[static_cast<size_t>(i)];
        // Screen 0 always shows screenCopy; another screen shows its own copy when it has one.
        const Bitmap32& picture = i == 0 || own.Empty() ? screenCopy : own;
        screen.BufferMain.Assign(picture);
        screen.LastFrame.Assign(picture);
        // LastFrame is made opaque, so the next transition starts from this picture.
        screen.LastFrame.ResetAlpha();
        if (screen.window) {
            screen.window->Invalidate();
        }
    }
    ctx_.observer.ItemShown(index, 0);

    const std::string ext = ctx_.data.Items().Item(index).Ext;
    if (kind == ItemKind::Flash) {
        std::optional<std::string> work = ctx_.data.WorkFolder();
        std::vector<uint8_t> bytes;
        if (file) {
            bytes = ReadMovieFile(*file);
        } else {
            // The Flash bytes come from the rest of the item's stream when the item is not a file.
            std::span<const uint8_t> remaining = stream.Remaining();
            bytes.assign(remaining.begin(), remaining.end());
        }
        // The path given is the item's file, else the work folder followed by "SSIMG" and the
        // item's extension, or an empty string without a work folder.
        movies_->ShowFlash(index, bytes, file.value_or(work ? *work + "SSIMG" + ext : ""));
    } else if (file) {
        movies_->ShowVideo(index, *file);
    }
    // No picture item is on screen now, while shownItem_ still lets the slide interval use this
    // item's duration.
    pictureItem_ = -1;
    shownItem_ = index;
    ctx_.data.Settings().DesktopStart = false;
}

}  // namespace glimmerbox
