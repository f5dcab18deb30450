/*
 * Draws show pictures onto a target bitmap. The picture is scaled into a scratch bitmap the size
 * of its visible part, its alpha is optionally cut by a mask's blue channel, and the result is
 * then copied or blended. PlaceLayer does that scaling once and records whether every pixel is
 * opaque, so DrawPlacedLayer can copy instead of blend and Replaced can report the area the layer
 * hides. The remaining functions prepare pictures: masking in row bands, mirroring, flipping and
 * greying, white borders, framed layers cut to a keep area, colour keying, and laying a background
 * picture by mode.
 */
#include "saver/show/Composition.h"

#include <algorithm>
#include <cmath>

#include "gfx/LinearFilter.h"
#include "gfx/regions/RegionDrawing.h"
#include "saver/show/Placement.h"

namespace glimmerbox {

namespace {

// Alpha cut by a mask's blue; nearly opaque pixels become opaque.
Color32 CutByMask(Color32 pixel, Color32 mask) {
    // For example, pixel alpha 255 and mask blue 128 give 128. Any result from 251 to 255 becomes
    // 255.
    uint32_t alpha = std::min<uint32_t>(AlphaOf(pixel), BlueOf(mask));
    if (alpha > 250) {
        alpha = 255;
    }
    // The colour channels stay as they were; only the top byte, the alpha, is replaced.
    return (pixel & 0x00FFFFFFu) | alpha << 24;
}

}  // namespace

// Reset changes the caller's source bitmap. Opaque clears the whole target to 0 before the empty
// checks, so it clears even when nothing is drawn.
void DrawPlaced(Bitmap32& source, Bitmap32& target, const Rect& rect, DrawOpacity opacity,
                AlphaReset reset, const Bitmap32* mask) {
    if (reset == AlphaReset::Reset) {
        source.ResetAlpha();
    }
    const Rect visible = Intersect(rect, target.BoundsRect());
    if (opacity == DrawOpacity::Opaque) {
        target.Clear(0);
    }
    if (visible.Empty() || source.Empty()) {
        return;
    }
    // local is rect in scratch coordinates. For example, rect {30,40,130,140} on a 100x100 target
    // gives visible {30,40,100,100}, a 70x60 scratch and local {0,0,100,100}.
    const Rect local = rect.Offset(-visible.left, -visible.top);
    // The scratch starts fully transparent, so the picture is copied into it rather than blended:
    // a blend onto transparent black would darken every pixel by its alpha, and the picture
    // would then be blended by its alpha a second time onto the target.
    Bitmap32 scratch(visible.Width(), visible.Height(), 0);
    StretchSmooth(scratch, local, source, source.BoundsRect(), DrawMode::Opaque);
    if (mask && !mask->Empty()) {
        // The mask is stretched to the same local rect, so it lines up pixel for pixel with the
        // picture. The black fill has blue 0, so wherever the mask does not reach, the picture
        // becomes fully transparent.
        Bitmap32 maskScratch(visible.Width(), visible.Height(), kBlack32);
        StretchSmooth(maskScratch, local, *mask, mask->BoundsRect(), DrawMode::Opaque);
        std::span<Color32> pixels = scratch.Pixels();
        std::span<const Color32> cut = maskScratch.Pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = CutByMask(pixels[i], cut[i]);
        }
    }
    // Opaque copies the scratch with its alpha into the cleared target. Otherwise the scratch is
    // blended over what the target already holds.
    if (opacity == DrawOpacity::Opaque) {
        target.CopyRect(visible.left, visible.top, scratch, scratch.BoundsRect());
    } else {
        scratch.SetDrawMode(DrawMode::Blend);
        target.Draw(visible.left, visible.top, scratch);
    }
}

// When nothing is visible, visible is reset to an empty Rect and no picture is made. The opacity
// test runs once over every pixel here, so that each later draw can skip blending.
PlacedLayer PlaceLayer(const Bitmap32& source, int32_t targetWidth, int32_t targetHeight,
                       const Rect& rect) {
    PlacedLayer layer;
    layer.visible = Intersect(rect, Rect{0, 0, targetWidth, targetHeight});
    if (layer.visible.Empty() || source.Empty()) {
        layer.visible = Rect{};
        return layer;
    }
    // As DrawPlaced's scratch: copied into transparent black, never blended into it.
    layer.picture = Bitmap32(layer.visible.Width(), layer.visible.Height(), 0);
    StretchSmooth(layer.picture, rect.Offset(-layer.visible.left, -layer.visible.top), source,
                  source.BoundsRect(), DrawMode::Opaque);
    std::span<const Color32> pixels = layer.picture.Pixels();
    layer.opaque =
        std::all_of(pixels.begin(), pixels.end(), [](Color32 p) { return AlphaOf(p) == 255; });
    layer.picture.SetDrawMode(DrawMode::Blend);
    return layer;
}

// Only an opaque layer hides what lies beneath it, so any other layer replaces nothing. The result
// is the part of target that the layer's pixels cover.
Rect PlacedLayer::Replaced(const Rect& target) const {
    if (!opaque || picture.Empty()) {
        return {};
    }
    return Intersect(Rect{visible.left, visible.top, visible.left + picture.Width(),
                          visible.top + picture.Height()},
                     target);
}

void DrawPlacedLayer(const PlacedLayer& layer, Bitmap32& target) {
    if (layer.picture.Empty()) {
        return;
    }
    // A pixel of full alpha replaces the target's exactly, so an opaque layer is copied.
    if (layer.opaque) {
        target.CopyRect(layer.visible.left, layer.visible.top, layer.picture,
                        layer.picture.BoundsRect());
    } else {
        target.Draw(layer.visible.left, layer.visible.top, layer.picture);
    }
}

// The mask is stretched over the whole picture but produced 64 rows at a time, so only a band of w
// x 64 pixels is held beside the picture.
void MaskPicture(Bitmap32& picture, AlphaReset reset, const Bitmap32& mask) {
    if (reset == AlphaReset::Reset) {
        picture.ResetAlpha();
    }
    if (mask.Empty() || picture.Empty()) {
        return;
    }
    constexpr int32_t kBandRows = 64;
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    Bitmap32 band(w, std::min(h, kBandRows), kBlack32);
    for (int32_t top = 0; top < h; top += kBandRows) {
        const int32_t rows = std::min(kBandRows, h - top);
        // The band is refilled black for each band, so rows from the previous band cannot remain
        // where the mask does not reach.
        band.Fill(kBlack32);
        // Drawing into {0,-top,w,h-top} shifts the full-height stretched mask up by top, so band
        // row y holds mask row top+y. For h = 150 the bands start at 0, 64 and 128 and hold 64, 64
        // and 22 rows.
        StretchSmooth(band, {0, -top, w, h - top}, mask, mask.BoundsRect(), DrawMode::Opaque);
        for (int32_t y = 0; y < rows; ++y) {
            Color32* row = picture.Row(top + y);
            const Color32* cut = band.Row(y);
            for (int32_t x = 0; x < w; ++x) {
                row[x] = CutByMask(row[x], cut[x]);
            }
        }
    }
}

// effects is a bit set, applied in this order: bit 1 mirrors each row left to right, bit 2 flips
// top to bottom, and bit 4 greys the picture while keeping its alpha.
void ApplyPictureEffects(Bitmap32& picture, int32_t effects) {
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    if (effects & 1) {
        for (int32_t y = 0; y < h; ++y) {
            std::reverse(picture.Row(y), picture.Row(y) + w);
        }
    }
    if (effects & 2) {
        // Row y is swapped with row h-1-y for only the top half, so for an odd height the middle
        // row stays in place.
        for (int32_t y = 0; y < h / 2; ++y) {
            std::swap_ranges(picture.Row(y), picture.Row(y) + w, picture.Row(h - 1 - y));
        }
    }
    if (effects & 4) {
        for (Color32& p : picture.Pixels()) {
            // The weights are the classic program's, blue and red as it had them.
            auto grey = static_cast<uint8_t>(
                RoundHalfEven(0.3 * BlueOf(p) + 0.6 * GreenOf(p) + 0.1 * RedOf(p)));
            p = MakeColor32(grey, grey, grey, AlphaOf(p));
        }
    }
}

// The rings lie 1 to kBorderWidth pixels outside around, so the pixels of around itself are left
// untouched.
void DrawWhiteBorder(Bitmap32& picture, const Rect& around) {
    for (int32_t i = 1; i <= kBorderWidth; ++i) {
        FrameRect(picture, {around.left - i, around.top - i, around.right + i, around.bottom + i},
                  kWhite32);
    }
}

// The keep area reaches a quarter of the screen beyond each side. For example, 1920x1080 gives
// {-480,-270,2400,1350}.
Rect FrameKeepArea(int32_t screenWidth, int32_t screenHeight) {
    const int32_t mx = screenWidth / 4;
    const int32_t my = screenHeight / 4;
    return {-mx, -my, screenWidth + mx, screenHeight + my};
}

// placed is in/out: a white border grows it by kBorderWidth on each side. Rotation adds a 1-pixel
// transparent margin all round. Only the part of the layer inside keep is built, and cut receives
// that part's offset within the whole layer.
Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation, const Rect& keep, Point& cut) {
    const bool framed = border == FrameBorder::White;
    const int32_t margin = rotation == FrameRotation::Rotated ? 1 : 0;
    if (framed) {
        placed = {placed.left - kBorderWidth, placed.top - kBorderWidth,
                  placed.right + kBorderWidth, placed.bottom + kBorderWidth};
    }
    // The whole layer in its own coordinates, and the part of it that is built.
    const Rect whole{0, 0, placed.Width() + 2 * margin, placed.Height() + 2 * margin};
    const Rect kept =
        Intersect(whole, keep.Offset(-(placed.left - margin), -(placed.top - margin)));
    cut = {kept.left, kept.top};
    // The frame starts transparent and is set to blend when drawn. It is empty when the layer lies
    // wholly outside keep, and is then returned before anything is drawn into it.
    Bitmap32 frame(kept.Width(), kept.Height(), 0);
    frame.SetDrawMode(DrawMode::Blend);
    if (frame.Empty()) {
        return frame;
    }
    // The picture sits inside the margin and the border. For example, a rotated layer with no
    // border has inset 1.
    const int32_t inset = margin + (framed ? kBorderWidth : 0);
    const Rect pictureRect =
        Rect{inset, inset, whole.right - inset, whole.bottom - inset}.Offset(-kept.left, -kept.top);
    StretchSmooth(frame, pictureRect, picture, picture.BoundsRect(), DrawMode::Opaque);
    if (framed) {
        // The border rings run inward from the margin, kBorderWidth of them, so they surround the
        // picture without covering it.
        for (int32_t k = margin; k < margin + kBorderWidth; ++k) {
            FrameRect(frame,
                      Rect{k, k, whole.right - k, whole.bottom - k}.Offset(-kept.left, -kept.top),
                      kWhite32);
        }
    }
    return frame;
}

Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation) {
    // The keep area is large enough that the whole layer is kept, so the cut offset is not needed
    // and is discarded.
    constexpr int32_t kAll = 1 << 30;
    Point cut;
    return BuildImageFrame(picture, placed, border, rotation, {-kAll, -kAll, kAll, kAll}, cut);
}

void MakeTransparent(Bitmap32& picture, Color32 colour, Color32 replacement) {
    // The replacement's alpha is forced to 0, so every pixel of the given colour becomes fully
    // transparent, taking the replacement's colour channels.
    picture.ReplaceColor(colour, replacement & 0x00FFFFFFu);
}

void LayBackPicture(Bitmap32& background, const Bitmap32& picture, int32_t mode) {
    if (picture.Empty() || background.Empty()) {
        return;
    }
    const int32_t aw = background.Width();
    const int32_t ah = background.Height();
    const int32_t pw = picture.Width();
    const int32_t ph = picture.Height();
    // The picture is const, so a copy set to blend is what mode 0 and the centred mode draw.
    Bitmap32 unscaled;
    unscaled.Assign(picture);
    unscaled.SetDrawMode(DrawMode::Blend);
    // Scaled, the picture is drawn opaque: its colours stretched over the background and every
    // pixel it covers made opaque.
    auto drawScaled = [&](const Rect& rect) {
        StretchSmooth(background, rect, picture, picture.BoundsRect(), DrawMode::Opaque);
        const Rect covered = Intersect(rect, background.BoundsRect());
        for (int32_t y = covered.top; y < covered.bottom; ++y) {
            Color32* row = background.Row(y);
            for (int32_t x = covered.left; x < covered.right; ++x) {
                // Only the rectangle the scaled picture covers within the background is made
                // opaque.
                row[x] |= 0xFF000000u;
            }
        }
    };
    // Mode 0 tiles the picture at its own size from the top-left corner. Mode 1 scales it to
    // FitRect. Mode 2 centres it at its own size, falling back to FitRect when the centring offset
    // comes out negative. Any other mode scales it to CoverRect.
    switch (mode) {
        case 0:
            for (int32_t y = 0; y < ah; y += ph) {
                for (int32_t x = 0; x < aw; x += pw) {
                    background.Draw(x, y, unscaled);
                }
            }
            break;
        case 1:
            drawScaled(FitRect(aw, ah, pw, ph));
            break;
        case 2:
            if ((aw - pw) / 2 >= 0 && (ah - ph) / 2 >= 0) {
                background.Draw((aw - pw) / 2, (ah - ph) / 2, unscaled);
            } else {
                drawScaled(FitRect(aw, ah, pw, ph));
            }
            break;
        default:
            drawScaled(CoverRect(aw, ah, pw, ph));
            break;
    }
}

}  // namespace glimmerbox
