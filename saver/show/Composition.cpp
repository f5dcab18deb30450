#include "saver/show/Composition.h"

#include <algorithm>
#include <cmath>

#include "gfx/regions/RegionDrawing.h"
#include "saver/show/Placement.h"

namespace glimmerbox {

void DrawPlaced(Bitmap32& source, Bitmap32& target, const Rect& rect, DrawOpacity opacity,
                AlphaReset reset, const Bitmap32* mask) {
    if (reset == AlphaReset::Reset) {
        source.ResetAlpha();
    }
    Bitmap32 scratch(target.Width(), target.Height(), 0);
    Bitmap32 maskScratch;
    if (mask && !mask->Empty()) {
        maskScratch = Bitmap32(target.Width(), target.Height(), kBlack32);
        Bitmap32 opaqueMask;
        opaqueMask.Assign(*mask);
        opaqueMask.SetDrawMode(DrawMode::Opaque);
        maskScratch.Draw(rect, opaqueMask.BoundsRect(), opaqueMask, StretchFilter::Linear);
    }
    DrawMode mode = source.GetDrawMode();
    source.SetDrawMode(DrawMode::Blend);
    scratch.Draw(rect, source.BoundsRect(), source, StretchFilter::Linear);
    source.SetDrawMode(mode);
    if (!maskScratch.Empty()) {
        std::span<Color32> pixels = scratch.Pixels();
        std::span<const Color32> cut = maskScratch.Pixels();
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t alpha = std::min<uint32_t>(AlphaOf(pixels[i]), BlueOf(cut[i]));
            if (alpha > 250) {
                alpha = 255;
            }
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | alpha << 24;
        }
    }
    scratch.SetDrawMode(opacity == DrawOpacity::Opaque ? DrawMode::Opaque : DrawMode::Blend);
    target.Draw(0, 0, scratch);
}

void ApplyPictureEffects(Bitmap32& picture, int32_t effects) {
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    if (effects & 1) {
        for (int32_t y = 0; y < h; ++y) {
            std::reverse(picture.Row(y), picture.Row(y) + w);
        }
    }
    if (effects & 2) {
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

void DrawWhiteBorder(Bitmap32& picture, const Rect& around) {
    for (int32_t i = 1; i <= kBorderWidth; ++i) {
        FrameRect(picture, {around.left - i, around.top - i, around.right + i, around.bottom + i},
                  kWhite32);
    }
}

Bitmap32 BuildImageFrame(const Bitmap32& picture, Rect& placed, FrameBorder border,
                         FrameRotation rotation) {
    const bool framed = border == FrameBorder::White;
    const int32_t margin = rotation == FrameRotation::Rotated ? 1 : 0;
    if (framed) {
        placed = {placed.left - kBorderWidth, placed.top - kBorderWidth,
                  placed.right + kBorderWidth, placed.bottom + kBorderWidth};
    }
    Bitmap32 frame(placed.Width() + 2 * margin, placed.Height() + 2 * margin, 0);
    const int32_t inset = margin + (framed ? kBorderWidth : 0);
    Bitmap32 opaque;
    opaque.Assign(picture);
    frame.Draw({inset, inset, frame.Width() - inset, frame.Height() - inset}, opaque.BoundsRect(),
               opaque, StretchFilter::Linear);
    if (framed) {
        for (int32_t k = margin; k < margin + kBorderWidth; ++k) {
            FrameRect(frame, {k, k, frame.Width() - k, frame.Height() - k}, kWhite32);
        }
    }
    frame.SetDrawMode(DrawMode::Blend);
    return frame;
}

void MakeTransparent(Bitmap32& picture, Color32 colour, Color32 replacement) {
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
    Bitmap32 unscaled;
    unscaled.Assign(picture);
    unscaled.SetDrawMode(DrawMode::Blend);
    auto drawScaled = [&](const Rect& rect) {
        Bitmap32 opaque;
        opaque.Assign(picture);
        opaque.ResetAlpha();
        background.Draw(rect, opaque.BoundsRect(), opaque, StretchFilter::Linear);
    };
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
