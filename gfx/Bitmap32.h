#pragma once
// The picture every composition works on: 32-bit pixels, blue in bits 0-7, green 8-15, red
// 16-23, alpha 24-31, not premultiplied, rows top to bottom without padding.
//
// Drawing one picture onto another follows the source's draw mode:
//   Opaque: the source pixels replace the target pixels, alpha included.
//   Blend:  source-over with the source's master alpha M. For a source pixel of alpha A:
//             a     = (A * M + 127) / 255                        (A * M / 255, rounded)
//             c_out = (c_src * a + c_dst * (255 - a) + 127) / 255 for blue, green and red
//             a_out = (255 * a + a_dst * (255 - a) + 127) / 255
//           All divisions are exact integer divisions; "+ 127" makes each one round to the
//           nearest integer (a quotient by 255 is never exactly half-way). a = 0 leaves the
//           target pixel as it was; a = 255 replaces it.
// Colours in stored formats are Windows colour values (red in bits 0-7); Color32FromWindows is
// the one place that converts them.

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/Geometry.h"
#include "gfx/PixelMemory.h"

namespace glimmerbox {

using Color32 = uint32_t;

constexpr Color32 kBlack32 = 0xFF000000u;
constexpr Color32 kWhite32 = 0xFFFFFFFFu;

constexpr Color32 MakeColor32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}
constexpr uint8_t AlphaOf(Color32 c) {
    return uint8_t(c >> 24);
}
constexpr uint8_t RedOf(Color32 c) {
    return uint8_t(c >> 16);
}
constexpr uint8_t GreenOf(Color32 c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t BlueOf(Color32 c) {
    return uint8_t(c);
}

// A Windows colour value (0x00BBGGRR) as an opaque pixel.
constexpr Color32 Color32FromWindows(uint32_t colour) {
    return MakeColor32(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
}

enum class DrawMode { Opaque, Blend };

// How a picture is resampled when it is drawn into a rectangle of another size.
enum class StretchFilter { Nearest, Linear };

// The blend of one pixel, exactly as documented above; the reference the fast paths match.
Color32 BlendPixel(Color32 source, Color32 target, uint8_t masterAlpha);

class Bitmap32 {
  public:
    Bitmap32() = default;
    Bitmap32(int32_t width, int32_t height, Color32 fill = 0);

    // Resizes; the content is undefined afterwards (cleared to 0 here). Negative sizes are 0.
    void SetSize(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    Rect BoundsRect() const { return {0, 0, width_, height_}; }

    Color32 Pixel(int32_t x, int32_t y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int32_t x, int32_t y, Color32 c) { pixels_[Index(x, y)] = c; }
    // Outside the picture: reads give 0, writes are dropped.
    Color32 PixelOrZero(int32_t x, int32_t y) const;
    void SetPixelClipped(int32_t x, int32_t y, Color32 c);

    Color32* Row(int32_t y) { return pixels_.data() + size_t(y) * size_t(width_); }
    const Color32* Row(int32_t y) const { return pixels_.data() + size_t(y) * size_t(width_); }
    std::span<Color32> Pixels() { return pixels_; }
    std::span<const Color32> Pixels() const { return pixels_; }

    void Fill(Color32 c);
    void Clear(Color32 c = 0) { Fill(c); }
    // Clipped to the picture.
    void FillRect(const Rect& rect, Color32 c);
    // Every pixel's alpha becomes 255.
    void ResetAlpha();
    // Every pixel equal to `colour` becomes `replacement`.
    void ReplaceColor(Color32 colour, Color32 replacement);

    DrawMode GetDrawMode() const { return drawMode_; }
    void SetDrawMode(DrawMode mode) { drawMode_ = mode; }
    uint8_t MasterAlpha() const { return masterAlpha_; }
    void SetMasterAlpha(uint8_t alpha) { masterAlpha_ = alpha; }

    // Copies size and pixels of another picture (draw mode and master alpha stay).
    void Assign(const Bitmap32& other);
    // Assign followed by ResetAlpha, in one pass over the pixels.
    void AssignOpaque(const Bitmap32& other);

    // Draws the whole source with its top-left corner at (x, y), by the source's draw mode.
    void Draw(int32_t x, int32_t y, const Bitmap32& source);
    // Draws srcRect of the source into dstRect of this picture, by the source's draw mode,
    // stretching with the filter when the sizes differ. Both rectangles may reach outside
    // their pictures; what falls outside is clipped, the scale stays that of the whole
    // rectangles.
    void Draw(const Rect& dstRect, const Rect& srcRect, const Bitmap32& source,
              StretchFilter filter = StretchFilter::Nearest);
    // Copies srcRect of the source to (x, y) 1:1, opaque, whatever the source's draw mode.
    void CopyRect(int32_t x, int32_t y, const Bitmap32& source, const Rect& srcRect);

    bool operator==(const Bitmap32& other) const {
        return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
    }

  private:
    size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(width_) + size_t(x); }

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Color32, PixelAllocator<Color32>> pixels_;
    DrawMode drawMode_ = DrawMode::Opaque;
    uint8_t masterAlpha_ = 255;
};

}  // namespace glimmerbox
