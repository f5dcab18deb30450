#pragma once
// Small pictures made in tests: solid or patterned PNGs, and animated GIFs written with giflib.

#include <cstdint>
#include <vector>

#include "common/Bytes.h"
#include "gfx/Bitmap32.h"

namespace glimmerbox::testing {

Bytes SolidPng(int32_t width, int32_t height, Color32 colour);

// The smallest rectangle holding every pixel of the colour (alpha ignored); empty when none.
Rect BoundsOfColour(const Bitmap32& picture, Color32 colour);
Bytes PicturePng(const Bitmap32& picture);

struct GifFrameSpec {
    Color32 colour;  // the whole frame in one colour
    int32_t delayMs = 100;
};
// A GIF of width x height whose frames each fill the screen with their colour.
Bytes AnimatedGif(int32_t width, int32_t height, const std::vector<GifFrameSpec>& frames,
                  bool loops);

}  // namespace glimmerbox::testing
