#pragma once
// The text service: fonts by face name, measured and drawn into pictures. Texts are
// Windows-1252 bytes, as packages, item records and the registry hold them.
//
// Sizes are points at 96 pixels per inch, as the show's fonts have always been: 9 points is 12
// pixels of em. Drawing is deterministic: the same text, font and quality give the same
// coverage on any background, so a text drawn on black and on white gives back its alpha.

#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// Windows' font output qualities, by their numbers.
enum class FontQuality : int32_t { NonAntialiased = 3, Antialiased = 4 };

// Style bits, numbered as item records store them.
enum FontStyleBits : uint32_t {
    kFontUnderline = 1,
    kFontBold = 2,
    kFontItalic = 4,
    kFontStrikeOut = 8,
};

struct FontDesc {
    std::string face;    // Windows-1252; empty or unknown faces fall back to a sans-serif face
    int32_t size = 8;    // points at 96 pixels per inch
    uint32_t style = 0;  // FontStyleBits
    Color32 colour = kBlack32;  // its alpha scales the coverage
    FontQuality quality = FontQuality::Antialiased;
};

struct FontMetrics {
    int32_t ascent = 0;           // baseline below the top of a line, in pixels
    int32_t descent = 0;          // bottom of a line below the baseline
    int32_t height = 0;           // ascent + descent: the distance from line to line
    int32_t internalLeading = 0;  // height minus the em size
    int32_t averageCharWidth = 0;
};

enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Centre, Bottom };
// Plain shows every character. Prefix: "&&" shows one "&", "&x" shows x underlined, and a
// lone "&" at the end is not shown.
enum class PrefixMode { Plain, Prefix };
enum class LineBreaks { Break, Ignore };
// What a line too wide for its rectangle does: cut at the rectangle's edge, or end in "..."
// with as much of the text as fits before it.
enum class Overflow { Clip, EndEllipsis };
// Opaque fills each drawn line's cell (its width by the line height) with the background
// colour first, as a GDI opaque background mode does.
enum class TextBackground { Transparent, Opaque };

struct TextFormat {
    HorizontalAlign align = HorizontalAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    LineBreaks lineBreaks = LineBreaks::Break;
    PrefixMode prefix = PrefixMode::Plain;
    Overflow overflow = Overflow::Clip;
    TextBackground background = TextBackground::Transparent;
    Color32 backgroundColour = kWhite32;
};

// One thread at a time: implementations cache fonts and glyphs.
class TextRenderer {
  public:
    virtual ~TextRenderer() = default;

    virtual FontMetrics Metrics(const FontDesc& font) = 0;
    // One line, taken as it is (line breaks are not looked at; control characters take no
    // room): its advance width and the font's line height.
    virtual Size MeasureLine(const FontDesc& font, std::string_view text,
                             PrefixMode prefix = PrefixMode::Plain) = 0;
    // The system's multi-line measuring: lines split at CR LF, CR or LF; the widest line's
    // width and the line height times the number of lines (0 x 0 for an empty text).
    virtual Size MeasureText(const FontDesc& font, std::string_view text,
                             PrefixMode prefix = PrefixMode::Plain) = 0;
    // Draws one line with the top-left corner of its cell at (x, y), clipped to the target.
    virtual void DrawLine(Bitmap32& target, const FontDesc& font, int32_t x, int32_t y,
                          std::string_view text, PrefixMode prefix = PrefixMode::Plain) = 0;
    // Draws the text into the rectangle, aligned by the format and clipped to the rectangle;
    // returns the rectangle the text's lines take (which may reach outside `rect`).
    virtual Rect DrawText(Bitmap32& target, const FontDesc& font, const Rect& rect,
                          std::string_view text, const TextFormat& format) = 0;
};

}  // namespace glimmerbox
