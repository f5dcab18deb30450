#pragma once
// The text service drawn with FreeType, faces found through fontconfig. Portable: the same
// renderer serves every platform, so the show's text looks the same everywhere.
//
// Quality 4 draws FreeType's anti-aliased coverage, quality 3 its monochrome rendering (hinted
// for it); glyphs are placed at whole-pixel advances without kerning, as GDI does. Bold and
// italic use the family's own faces, or are made from the regular face when it has none.

#include <memory>

#include "gfx/text/TextRenderer.h"

namespace glimmerbox {

class FreeTypeTextRenderer : public TextRenderer {
  public:
    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer() override;
    FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
    FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

    FontMetrics Metrics(const FontDesc& font) override;
    Size MeasureLine(const FontDesc& font, std::string_view text,
                     PrefixMode prefix = PrefixMode::Plain) override;
    Size MeasureText(const FontDesc& font, std::string_view text,
                     PrefixMode prefix = PrefixMode::Plain) override;
    void DrawLine(Bitmap32& target, const FontDesc& font, int32_t x, int32_t y,
                  std::string_view text, PrefixMode prefix = PrefixMode::Plain) override;
    Rect DrawText(Bitmap32& target, const FontDesc& font, const Rect& rect, std::string_view text,
                  const TextFormat& format) override;

    // The em size in pixels for a size in points at 96 pixels per inch (rounded as MulDiv
    // does), kept between 1 and 1000.
    static int32_t PixelsPerEm(int32_t points);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace glimmerbox
