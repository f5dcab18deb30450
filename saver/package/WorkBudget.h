#pragma once
// The most memory and work the run time spends on one file of its package. A package is outside
// input: it can be well-formed and still built to be expensive (an entry that inflates to
// gigabytes, a picture whose header promises 10,000 x 10,000 pixels, a GIF of ten thousand
// frames). Every limit here is checked before anything is allocated for the file, and a file
// over its limit is treated as one that does not read: the show goes on without it.
//
// The limits are set well above what a real screensaver needs: the largest photo a camera
// makes, shown at its own size; music and video that are already compressed.

#include <algorithm>
#include <cstdint>

namespace glimmerbox {

// ---- Pictures: decoded pixels (4 bytes each) ----

// No picture is decoded larger than this, whatever the screen: a 32-megapixel camera photo
// shown at its own size, 128 MB as a 32-bit picture. The composition holds at most a few
// pictures of the decoded size at once (the picture, a copy under a mask, the mask).
constexpr uint64_t kMaxDecodedPixels = 32'000'000;
// Below that, a picture may hold this many screens' worth of pixels. A picture drawn scaled is
// decoded near its drawn size where the format allows it (JPEG), so only pictures shown at
// their own size or in formats without scaled decoding come near this.
constexpr uint64_t kScreenAreasPerPicture = 16;
// However small the screen (a preview window), an ordinary photo of 16 megapixels still decodes.
constexpr uint64_t kMinPictureBudget = 16'000'000;

constexpr uint64_t PicturePixelBudget(uint64_t screenArea) {
    return std::min(kMaxDecodedPixels,
                    std::max(kMinPictureBudget, kScreenAreasPerPicture * screenArea));
}

// A JPEG decoded at a reduced scale reads its rows a few at a time: its full size costs work,
// not memory. This bounds the work (20,000 x 20,000); the decoded size still meets the budget.
constexpr uint64_t kMaxScaledSourcePixels = 400'000'000;

// ---- Animated GIF pictures ----

// The frames of a GIF are kept as palette indices (1 byte a pixel) and composed one at a time
// as they are shown. Their areas in all may reach the bytes of one picture of the budget; the
// frames past it are left out and the animation plays those before them.
constexpr uint64_t kGifFrameAreaPerPicturePixel = 4;
// Each frame kept costs its palette (1 kB) besides its pixels; a file of tiny frames is cut
// here, which at the shortest usual delay is still minutes of animation.
constexpr int32_t kMaxGifFrames = 10'000;

constexpr uint64_t GifFrameAreaBudget(uint64_t picturePixelBudget) {
    return kGifFrameAreaPerPicturePixel * picturePixelBudget;
}

// ---- Package entries: unpacked bytes ----

// Entries decoded from memory (item pictures, the background picture, the logo, masks, the
// exit banner, Flash movies): an uncompressed 32-bit BMP of 16 megapixels, or a PNG of the
// largest picture at poor compression.
constexpr int64_t kMaxInMemoryEntryBytes = 64 << 20;

// Entries written to a file (melodies, enter sounds, videos, items of other formats) are
// inflated a block at a time, in constant memory, but a small stream can still fill the disk.
// Music and video are compressed already, so zlib gains little on them: a compressed entry may
// unpack to this many times its stored size, or to kFreeInflateBytes whatever its ratio.
constexpr int64_t kMaxFileEntryInflateRatio = 16;
constexpr int64_t kFreeInflateBytes = 64 << 20;

// The unpacked size a compressed entry written to a file may claim. A stored entry is copied
// as it lies in the file and needs no limit beyond the file's size.
constexpr int64_t MaxInflatedFileBytes(int64_t storedSize) {
    return std::max(kFreeInflateBytes, storedSize > INT64_MAX / kMaxFileEntryInflateRatio
                                           ? INT64_MAX
                                           : kMaxFileEntryInflateRatio * storedSize);
}

}  // namespace glimmerbox
