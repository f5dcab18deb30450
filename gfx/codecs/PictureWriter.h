#pragma once
// Writing pictures: PNG (golden tests, screenshots) and Windows bitmaps (the wallpaper file).

#include <string>

#include "common/Bytes.h"
#include "gfx/Bitmap32.h"

namespace glimmerbox {

enum class PngChannels { WithAlpha, Opaque };
enum class BmpDepth { Bits24, Bits32 };

// Empty on failure (an empty picture cannot be written).
Bytes EncodePng(const Bitmap32& picture, PngChannels channels = PngChannels::WithAlpha);
// 24 bits drop alpha; 32 bits keep it in a BITMAPV4HEADER file with an alpha mask.
Bytes EncodeBmp(const Bitmap32& picture, BmpDepth depth);

// Written whole to a temporary name beside the file and then renamed over it, so a reader never
// sees half a picture.
bool WritePngFile(const Bitmap32& picture, const std::string& path,
                  PngChannels channels = PngChannels::WithAlpha);
bool WriteBmpFile(const Bitmap32& picture, const std::string& path, BmpDepth depth);

}  // namespace glimmerbox
