#pragma once
// Decoding the show's pictures within the work budget: each is checked against the picture
// budget of the screen it is drawn on before any pixel memory is allocated, and a JPEG is
// decoded near the size it is drawn at (DCT scaling) rather than at its full size.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "gfx/Geometry.h"
#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

// The limits for a picture drawn on a screen of this size.
DecodeOptions BudgetedDecodeOptions(Size screen);

// The size a picture of `full` size takes on the screen in the size mode (its position, which
// may be random, left aside).
Size DrawnSize(int32_t sizeMode, Size screen, Size full);

// The size mode that draws the background picture as its own mode does (tiled pictures are
// drawn at their own size).
int32_t BackPictureSizeMode(int32_t backPictureMode);

// Decodes a picture held in memory (chosen by its extension, or by its first bytes for an
// unknown one) for drawing in the size mode on the screen. Null when it does not decode or is
// over the budget.
std::unique_ptr<PictureDecoder> DecodeForScreen(std::string_view extension,
                                                std::span<const uint8_t> data, Size screen,
                                                int32_t sizeMode);
// The same for a picture file; a file larger than an in-memory entry may be is not read.
std::unique_ptr<PictureDecoder> DecodeFileForScreen(const std::string& path, Size screen,
                                                    int32_t sizeMode);

}  // namespace glimmerbox
