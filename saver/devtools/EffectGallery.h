#pragma once
// The effect gallery: for every effect a strip of the frames at 0, 25, 50, 75 and 100 % of the
// default duration, and an index.html that shows them with their numbers and names. Authors
// choose effects from it; reviewers spot a broken one at a glance.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"

namespace glimmerbox {

struct GalleryOptions {
    std::string folder;
    Size frameSize{160, 120};
    int32_t durationMs = 4000;  // the default speed's
};

// The two pictures every strip goes between: clearly different, and each showing which way
// is up and left, so a wrong offset or a swapped axis shows.
Bitmap32 GalleryOldPicture(Size size);
Bitmap32 GalleryNewPicture(Size size);

// The frames side by side, on a dark ground with a gap between them.
Bitmap32 FrameStrip(const std::vector<Bitmap32>& frames);

// "effect-007.png"
std::string GalleryFileName(int32_t effectId);

// Writes every strip and index.html into the folder (made when missing). False with the reason
// in `error` when something cannot be written.
bool WriteEffectGallery(const GalleryOptions& options, std::string& error);

// saver --effect-gallery DIR [--size WxH] (documented in saver --help). Returns the exit
// status: 0, 1 when something cannot be written, 2 for a bad command.
int RunEffectGalleryCommand(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err);

}  // namespace glimmerbox
