#pragma once
// Files that are well-formed but built to be expensive, kept small on disk: a zlib stream that
// inflates to far more than any entry needs, and picture headers that promise far more pixels
// than any screen shows.

#include <cstdint>

#include "common/Bytes.h"

namespace glimmerbox::testing {

// A zlib stream of `size` zero bytes, deflated a block at a time: making it costs no more
// memory than the stream itself (about a thousandth of `size`).
Bytes ZeroBomb(int64_t size);

// A PNG of only its IHDR (8-bit RGBA), an empty IDAT and IEND.
Bytes HugePngHeader(uint32_t width, uint32_t height);
// A 24-bit BMP of only its headers; a negative height is a picture stored top row first.
Bytes HugeBmpHeader(int32_t width, int32_t height);
// The GIF with its logical screen rewritten to another size.
Bytes WithGifScreen(Bytes gif, uint16_t width, uint16_t height);
// The JPEG with its frame header rewritten to claim another size.
Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height);

}  // namespace glimmerbox::testing
