#pragma once
// The orientation a camera records in a JPEG's Exif data: a phone held upright stores its
// picture sideways and says so there, so the picture is turned before it is shown.

#include <cstdint>
#include <span>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// The Exif orientation (1 to 8) of a JPEG file, 1 when it has none or an unreadable one. Only the
// segments before the first scan are looked at.
int32_t JpegExifOrientation(std::span<const uint8_t> jpeg);

// Turns and mirrors a picture as stored so that it shows upright for an orientation of 1 to 8
// (2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a quarter clockwise,
// 7 transposed the other way, 8 turned a quarter anticlockwise). Other values leave it alone.
void ApplyExifOrientation(Bitmap32& picture, int32_t orientation);

// The size of a picture of `size` after the turn for `orientation`: 5 to 8 swap its sides. Its
// own inverse, so it also turns a shown size back into the stored picture's terms.
Size OrientedSize(Size size, int32_t orientation);

}  // namespace glimmerbox
