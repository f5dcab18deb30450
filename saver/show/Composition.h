#pragma once
// The picture steps of composing an item: stretched drawing through a scratch picture with an
// optional mask, the picture effects, the white border, the animation layer, and the
// background picture over a screen's background.

#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

enum class DrawOpacity { Blend, Opaque };
enum class AlphaReset { Keep, Reset };

// Stretches the source into `rect` of the target with the linear filter, through a scratch
// picture of the target's size: with a mask, each pixel's alpha is cut to the mask's blue
// (stretched the same way) and alpha above 250 becomes 255. The scratch picture is then drawn
// onto the target, opaque or blended. With reset-alpha the source is made opaque first.
void DrawPlaced(Bitmap32& source, Bitmap32& target, const Rect& rect, DrawOpacity opacity,
                AlphaReset reset, const Bitmap32* mask);

// Bits 1 mirror, 2 flip, 4 grey, in that order.
void ApplyPictureEffects(Bitmap32& picture, int32_t effects);

// Twenty one-pixel white frames around the rectangle, clipped to the picture.
void DrawWhiteBorder(Bitmap32& picture, const Rect& around);

constexpr int32_t kBorderWidth = 20;

// The layer the animation moves: the picture at its placed size, with the white border when
// asked, and a one-pixel transparent margin when it is to be rotated. `placed` grows by the
// border's width when there is one.
enum class FrameBorder { None, White };
enum class FrameRotation { None, Rotated };
Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation);

// Every pixel of the colour becomes `replacement` with alpha 0 (the transparent colour of a
// GIF becomes transparent background colour).
void MakeTransparent(Bitmap32& picture, Color32 colour, Color32 replacement);

// Draws the background picture over a background by mode: 0 tiled, 1 fitted, 2 centred at its
// own size (fitted when larger), anything else covering.
void LayBackPicture(Bitmap32& background, const Bitmap32& picture, int32_t mode);

}  // namespace glimmerbox
