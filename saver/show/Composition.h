#pragma once
// The picture steps of composing an item: stretched drawing through a scratch picture with an
// optional mask, the picture effects, the white border, the animation layer, and the
// background picture over a screen's background.

#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

enum class DrawOpacity { Blend, Opaque };
enum class AlphaReset { Keep, Reset };

// Stretches the source into `rect` of the target (StretchSmooth), through a scratch picture: with
// a mask, each pixel's alpha is cut to the mask's blue (stretched the same way) and alpha above
// 250 becomes 255. The scratch picture is then drawn onto the target, opaque or blended (opaque
// leaves the target transparent black outside the rectangle). With reset-alpha the source is
// made opaque first. Only the part of the rectangle inside the target is composed, so the
// scratch pictures are never larger than the target, however large the rectangle.
void DrawPlaced(Bitmap32& source, Bitmap32& target, const Rect& rect, DrawOpacity opacity,
                AlphaReset reset, const Bitmap32* mask);

// The picture DrawPlaced (blended, no mask) puts into the part of the rectangle inside a target
// of the given size, and where that part lies; made apart from the target so that it can be
// made ahead, on another thread than the one that owns the target.
struct PlacedLayer {
    Bitmap32 picture;
    Rect visible;
    // Every pixel has full alpha: the blend is a copy.
    bool opaque = false;

    // The part of the target that DrawPlacedLayer replaces outright, whatever lay there before:
    // where an opaque layer lands, cut to the target; empty for a layer that blends.
    Rect Replaced(const Rect& target) const;
};
PlacedLayer PlaceLayer(const Bitmap32& source, int32_t targetWidth, int32_t targetHeight,
                       const Rect& rect);
// The layer blended onto the target: what DrawPlaced with DrawOpacity::Blend, AlphaReset::Keep
// and no mask gives.
void DrawPlacedLayer(const PlacedLayer& layer, Bitmap32& target);

// The item's mask over its picture, in place: what DrawPlaced of the picture onto itself, opaque,
// with the mask gives, without a second picture of the same size (the mask is stretched a band
// of rows at a time).
void MaskPicture(Bitmap32& picture, AlphaReset reset, const Bitmap32& mask);

// Bits 1 mirror, 2 flip, 4 grey, in that order.
void ApplyPictureEffects(Bitmap32& picture, int32_t effects);

// Twenty one-pixel white frames around the rectangle, clipped to the picture.
void DrawWhiteBorder(Bitmap32& picture, const Rect& around);

constexpr int32_t kBorderWidth = 20;

// The layer the animation moves: the picture at its placed size, with the white border when
// asked, and a one-pixel transparent margin when it is to be rotated. `placed` grows by the
// border's width when there is one.
//
// Only the part of that layer that lies within `keep` (screen coordinates, the screen and the
// margin the motion may bring into view) is built: a picture placed far larger than the screen
// gives a layer of at most `keep`'s size. `cut` receives where the built part starts within the
// whole layer.
enum class FrameBorder { None, White };
enum class FrameRotation { None, Rotated };
Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation, const Rect& keep, Point& cut);
// The whole layer.
Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation);

// What of a layer placed on a screen of this size is kept: the screen and a quarter of its size
// on every side, room for the zoom and tilt to draw from.
Rect FrameKeepArea(int32_t screenWidth, int32_t screenHeight);

// Every pixel of the colour becomes `replacement` with alpha 0 (the transparent colour of a
// GIF becomes transparent background colour).
void MakeTransparent(Bitmap32& picture, Color32 colour, Color32 replacement);

// Draws the background picture over a background by mode: 0 tiled, 1 fitted, 2 centred at its
// own size (fitted when larger), anything else covering.
void LayBackPicture(Bitmap32& background, const Bitmap32& picture, int32_t mode);

}  // namespace glimmerbox
