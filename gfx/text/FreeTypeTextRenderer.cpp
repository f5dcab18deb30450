/*
 * Draws and measures single- and multi-line text into 32-bit bitmaps with FreeType. Each public
 * call first resolves its FontDesc through Impl::Font, which finds the font file, opens and caches
 * the face and an FT_Size for the pixel size, and reads the metrics. It remembers the result,
 * failure included, per face name, pixel size, bold/italic and quality. Text is then split into
 * lines, stripped of '&' prefixes and decoded to characters, and each character's coverage comes
 * from a glyph cache keyed by face, size, glyph index and synthesis flags. Draw blends that
 * coverage into the target inside a clip rectangle and adds underline and strike-out bars.
 */
#include "gfx/text/FreeTypeTextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "gfx/text/FontFaces.h"
#include "gfx/text/TextLines.h"

namespace glimmerbox {

namespace {

// When the glyph cache holds this many entries it is emptied all at once before the next glyph is
// added, which bounds memory without tracking use.
constexpr size_t kMaxCachedGlyphs = 20000;

// One rendered glyph in whole pixels; a glyph that fails to load or render stays all zero, so it
// draws nothing and advances by nothing.
struct Glyph {
    int32_t left = 0;  // from the pen position to the bitmap's left edge
    int32_t top = 0;   // from the baseline up to the bitmap's top edge
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;  // 0..255 per pixel, rows top to bottom
};

// A font ready to draw: its faces at one size and quality, and its metrics.
struct ActiveFont {
    FT_Face face = nullptr;
    // The face found for an empty face name; GlyphFor turns to it only for characters whose index
    // in face is 0.
    FT_Face fallback = nullptr;
    // FT_Size objects belong to their faces and are shared through Impl::sizes; each one is
    // activated before its face loads a glyph.
    FT_Size size = nullptr;
    FT_Size fallbackSize = nullptr;
    int32_t ppem = 0;
    bool mono = false;
    // Copied from the FontFile: bold or oblique is made from the outline because the file found
    // lacks the style that was asked for.
    bool embolden = false;
    bool slant = false;
    bool symbol = false;
    FontMetrics metrics;
    int32_t underlineOffset = 0;  // top of the underline below the baseline
    int32_t underlineThickness = 1;
    int32_t strikeOffset = 0;  // top of the strike-out line above the baseline
    int32_t strikeThickness = 1;
};

// Converts font units to pixels, rounding to nearest: 1854 units at 16 ppem in a 2048-unit em give
// 14.48, so 14. A zero or negative em size yields 0 instead of a division.
int32_t Scale(int64_t units, int32_t ppem, int32_t unitsPerEm) {
    if (unitsPerEm <= 0) {
        return 0;
    }
    return int32_t(std::lround(double(units) * ppem / unitsPerEm));
}

// Keeps the colour's low 24 bits and puts alpha in the top byte, as the mask shows.
Color32 WithAlpha(Color32 colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

}  // namespace

// Owns the FreeType library and four caches: faces by file and index, sizes by face and ppem,
// resolved fonts by request, and glyphs. Faces and sizes are never freed one by one;
// FT_Done_FreeType in the destructor releases them all.
struct FreeTypeTextRenderer::Impl {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int32_t>, FT_Face> faces;
    std::map<std::pair<FT_Face, int32_t>, FT_Size> sizes;
    std::map<std::tuple<std::string, int32_t, uint32_t, int32_t>, ActiveFont> fonts;
    std::map<std::tuple<FT_Face, int32_t, uint32_t, uint32_t>, Glyph> glyphs;

    // If initialisation fails, library stays null, OpenFace then returns nullptr, and every font
    // request fails.
    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
        }
    }
    ~Impl() {
        if (library) {
            FT_Done_FreeType(library);  // frees every face and size with it
        }
    }

    FT_Face OpenFace(const FontFile& file) {
        if (!library || file.path.empty()) {
            return nullptr;
        }
        auto key = std::make_pair(file.path, file.index);
        auto found = faces.find(key);
        if (found != faces.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
            face = nullptr;
        }
        // A failed open is stored as nullptr too, so a bad file is not opened again.
        faces[key] = face;
        return face;
    }

    FT_Size SizeFor(FT_Face face, int32_t ppem) {
        if (!face) {
            return nullptr;
        }
        auto key = std::make_pair(face, ppem);
        auto found = sizes.find(key);
        if (found != sizes.end()) {
            return found->second;
        }
        FT_Size size = nullptr;
        if (FT_New_Size(face, &size) == 0) {
            // FT_Set_Pixel_Sizes works on the face's active size, so the new size is activated
            // first; otherwise it would resize whichever size another font activated last.
            FT_Activate_Size(size);
            if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
                FT_Done_Size(size);
                size = nullptr;
            }
        }
        sizes[key] = size;
        return size;
    }

    // Resolves a FontDesc to a ready font, or nullptr when no face or size could be made.
    // Underline and strike-out are left out of the key because Draw adds them as bars, so those
    // variants share one entry.
    const ActiveFont* Font(const FontDesc& desc) {
        int32_t ppem = PixelsPerEm(desc.size);
        uint32_t style = desc.style & (kFontBold | kFontItalic);
        auto key = std::make_tuple(desc.face, ppem, style, int32_t(desc.quality));
        auto found = fonts.find(key);
        if (found != fonts.end()) {
            return found->second.face ? &found->second : nullptr;
        }
        // The entry exists before it is filled; on failure it keeps a null face, and the lookup
        // above then returns nullptr for the same request without searching again.
        ActiveFont& font = fonts[key];
        bool bold = (desc.style & kFontBold) != 0;
        bool italic = (desc.style & kFontItalic) != 0;
        FontFile file = FindFontFile(desc.face, bold, italic);
        // Looked up for every new font, whatever desc.face is, to supply characters the main face
        // lacks.
        FontFile fallbackFile = FindFontFile("", bold, italic);
        font.face = OpenFace(file);
        font.size = SizeFor(font.face, ppem);
        if (!font.face || !font.size) {
            font.face = nullptr;
            return nullptr;
        }
        // A missing fallback is allowed; GlyphFor then shows the main face's missing glyph.
        font.fallback = OpenFace(fallbackFile);
        font.fallbackSize = SizeFor(font.fallback, ppem);
        font.ppem = ppem;
        font.mono = desc.quality == FontQuality::NonAntialiased;
        font.embolden = file.emboldened;
        font.slant = file.slanted;
        font.symbol = file.symbol;
        FillMetrics(font);
        return &font;
    }

    // Prefers the OS/2 table's Windows ascent, descent, average width and strike-out values. When
    // that table is absent, has version 0xFFFF, or has zero ascent plus descent, it uses the
    // face's ascender, descender and half the widest advance instead.
    static void FillMetrics(ActiveFont& font) {
        FT_Face face = font.face;
        int32_t upem = face->units_per_EM;
        int32_t ppem = font.ppem;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        FontMetrics& m = font.metrics;
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            m.ascent = Scale(os2->usWinAscent, ppem, upem);
            m.descent = Scale(os2->usWinDescent, ppem, upem);
            m.averageCharWidth = Scale(os2->xAvgCharWidth, ppem, upem);
            font.strikeOffset = Scale(os2->yStrikeoutPosition, ppem, upem);
            font.strikeThickness = std::max(1, Scale(os2->yStrikeoutSize, ppem, upem));
        } else {
            m.ascent = Scale(face->ascender, ppem, upem);
            m.descent = Scale(-face->descender, ppem, upem);
            m.averageCharWidth = Scale(face->max_advance_width, ppem, upem) / 2;
            font.strikeOffset = m.ascent / 3;
            font.strikeThickness = std::max(1, ppem / 14);
        }
        // Ascent is at least 1 and descent is never negative, so the line height is always
        // positive.
        m.ascent = std::max(m.ascent, 1);
        m.descent = std::max(m.descent, 0);
        m.height = m.ascent + m.descent;
        // Internal leading is the part of the cell above the em: ascent 15 plus descent 4 at 16
        // ppem gives 19 − 16 = 3.
        m.internalLeading = std::max(0, m.height - ppem);
        font.underlineThickness = std::max(1, Scale(face->underline_thickness, ppem, upem));
        // The post table gives the line's centre; GDI puts its top at least a pixel below the
        // baseline and never below the line's bottom.
        int32_t offset = Scale(-face->underline_position, ppem, upem) - font.underlineThickness / 2;
        // Example: position −217 and thickness 150 in a 2048-unit em at 16 ppem give a centre of 2
        // and a thickness of 1, so the offset is 2 − 0 = 2; with descent 4 it stays within 1..3.
        font.underlineOffset =
            std::clamp(offset, 1, std::max(1, m.descent - font.underlineThickness));
        // Synthetic bold thickens the strike-out by one pixel from 24 ppem up.
        if (font.embolden) {
            font.strikeThickness += ppem >= 24 ? 1 : 0;
        }
    }

    // Returns the cached glyph for a character and renders it on first use. The reference lasts
    // only until the cache is next cleared, so callers use it before asking for another glyph.
    const Glyph& GlyphFor(const ActiveFont& font, char32_t character) {
        // Control characters (a tab, a stray line break of a single-line text) take no room and
        // show nothing rather than the font's missing-glyph box.
        static const Glyph kNothing;
        if (character < 0x20 || character == 0x7F) {
            return kNothing;
        }
        FT_Face face = font.face;
        FT_Size size = font.size;
        // Index 0 is FreeType's missing glyph. The fallback face is tried only then, and if it
        // lacks the character too, the main face's missing glyph is drawn.
        FT_UInt index = FT_Get_Char_Index(face, character);
        if (index == 0 && font.fallback && font.fallbackSize) {
            FT_UInt other = FT_Get_Char_Index(font.fallback, character);
            if (other != 0) {
                face = font.fallback;
                size = font.fallbackSize;
                index = other;
            }
        }
        // The synthesis flags are part of the key because the same face index can be drawn plain,
        // bold, slanted or monochrome by different fonts.
        uint32_t flags = (font.mono ? 1u : 0u) | (font.embolden ? 2u : 0u) | (font.slant ? 4u : 0u);
        auto key = std::make_tuple(face, font.ppem, uint32_t(index), flags);
        auto found = glyphs.find(key);
        if (found != glyphs.end()) {
            return found->second;
        }
        if (glyphs.size() >= kMaxCachedGlyphs) {
            glyphs.clear();
        }
        // Inserted before loading, so a failed load or render is cached as an empty glyph.
        Glyph& glyph = glyphs[key];
        // The face may hold several sizes; activating this one makes the load use this font's
        // ppem.
        FT_Activate_Size(size);
        FT_Int32 load =
            FT_LOAD_NO_BITMAP | (font.mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face, index, load) != 0) {
            return glyph;
        }
        FT_GlyphSlot slot = face->glyph;
        if (font.slant) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (font.embolden) {
            FT_GlyphSlot_Embolden(slot);
        }
        if (FT_Render_Glyph(slot, font.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
            return glyph;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int32_t(bitmap.width);
        glyph.height = int32_t(bitmap.rows);
        // advance.x is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
        // pixel, so 800 (12.5 px) becomes 13.
        glyph.advance = int32_t((slot->advance.x + 32) >> 6);
        glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.height), 0);
        for (int32_t y = 0; y < glyph.height; ++y) {
            // Rows are addressed by pitch, which can differ from the width in bytes.
            const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            uint8_t* out = glyph.coverage.data() + size_t(y) * size_t(glyph.width);
            for (int32_t x = 0; x < glyph.width; ++x) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Monochrome bitmaps pack eight pixels per byte with the most significant bit
                    // leftmost; each set bit becomes full coverage.
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    out[x] = row[x];
                }
            }
        }
        return glyph;
    }

    // A sum of whole-pixel advances with no kerning; control characters add 0.
    int32_t Width(const ActiveFont& font, const std::u32string& text) {
        int32_t width = 0;
        for (char32_t c : text) {
            width += GlyphFor(font, c).advance;
        }
        return width;
    }

    // Draws one prepared line with its cell's top-left corner at (x, y), inside clip.
    void Draw(Bitmap32& target, const ActiveFont& font, const FontDesc& desc, int32_t x, int32_t y,
              const std::u32string& text, const std::vector<size_t>& underlined, const Rect& clip) {
        // Each pixel's alpha is the coverage scaled by the colour's alpha and rounded: coverage
        // 128 with alpha 255 gives (32640 + 127) / 255 = 128.
        uint32_t colourAlpha = AlphaOf(desc.colour);
        auto plot = [&](int32_t px, int32_t py, uint32_t coverage) {
            if (coverage == 0 || !clip.Contains(px, py)) {
                return;
            }
            uint32_t a = (coverage * colourAlpha + 127) / 255;
            Color32& p = target.Row(py)[px];
            p = BlendPixel(WithAlpha(desc.colour, a), p, 255);
        };
        // Only what lies inside the clip is visited: a line of huge glyphs far wider than the
        // picture costs no more than the picture.
        auto bar = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
            const Rect inside = Intersect(Rect{left, top, right, bottom}, clip);
            for (int32_t py = inside.top; py < inside.bottom; ++py) {
                for (int32_t px = inside.left; px < inside.right; ++px) {
                    plot(px, py, 255);
                }
            }
        };
        // y is the cell's top, so the baseline sits ascent pixels below it; glyph.top is measured
        // upward from there.
        int32_t baseline = y + font.metrics.ascent;
        int32_t pen = x;
        for (size_t i = 0; i < text.size(); ++i) {
            const Glyph& glyph = GlyphFor(font, text[i]);
            int32_t left = pen + glyph.left;
            int32_t top = baseline - glyph.top;
            // Only the glyph pixels inside clip are visited, so py − top and px − left always
            // index inside coverage.
            const Rect inside =
                Intersect(Rect{left, top, left + glyph.width, top + glyph.height}, clip);
            for (int32_t py = inside.top; py < inside.bottom; ++py) {
                const uint8_t* row =
                    glyph.coverage.data() + size_t(py - top) * size_t(glyph.width);
                for (int32_t px = inside.left; px < inside.right; ++px) {
                    plot(px, py, row[px - left]);
                }
            }
            // A character marked by an '&' prefix gets a bar under its own advance only.
            if (std::find(underlined.begin(), underlined.end(), i) != underlined.end()) {
                int32_t lineTop = baseline + font.underlineOffset;
                bar(pen, lineTop, pen + glyph.advance, lineTop + font.underlineThickness);
            }
            pen += glyph.advance;
        }
        // The whole-line underline and strike-out run from x to the final pen position.
        if (desc.style & kFontUnderline) {
            int32_t lineTop = baseline + font.underlineOffset;
            bar(x, lineTop, pen, lineTop + font.underlineThickness);
        }
        if (desc.style & kFontStrikeOut) {
            int32_t lineTop = baseline - font.strikeOffset;
            bar(x, lineTop, pen, lineTop + font.strikeThickness);
        }
    }
};

FreeTypeTextRenderer::FreeTypeTextRenderer() : impl_(std::make_unique<Impl>()) {}

FreeTypeTextRenderer::~FreeTypeTextRenderer() = default;

// Negative sizes count by their magnitude. 12 points gives (1152 + 36) / 72 = 16; 0 points gives
// 0, which is raised to 1.
int32_t FreeTypeTextRenderer::PixelsPerEm(int32_t points) {
    int64_t p = points < 0 ? -int64_t(points) : points;
    return int32_t(std::clamp<int64_t>((p * 96 + 36) / 72, 1, 1000));
}

FontMetrics FreeTypeTextRenderer::Metrics(const FontDesc& font) {
    const ActiveFont* active = impl_->Font(font);
    return active ? active->metrics : FontMetrics{};
}

Size FreeTypeTextRenderer::MeasureLine(const FontDesc& font, std::string_view text,
                                       PrefixMode prefix) {
    const ActiveFont* active = impl_->Font(font);
    if (!active) {
        return {};
    }
    // Widths are measured on the shown text, after the '&' prefixes are removed.
    PrefixedLine line = ApplyPrefix(text, prefix);
    return {impl_->Width(*active, DecodeText(line.shown, active->symbol)), active->metrics.height};
}

Size FreeTypeTextRenderer::MeasureText(const FontDesc& font, std::string_view text,
                                       PrefixMode prefix) {
    const ActiveFont* active = impl_->Font(font);
    if (!active) {
        return {};
    }
    Size size;
    // Each split line adds one cell height, and the width is that of the widest line; a trailing
    // line break adds no empty line.
    for (std::string_view line : SplitLines(text)) {
        PrefixedLine prefixed = ApplyPrefix(line, prefix);
        size.width =
            std::max(size.width, impl_->Width(*active, DecodeText(prefixed.shown, active->symbol)));
        size.height += active->metrics.height;
    }
    return size;
}

void FreeTypeTextRenderer::DrawLine(Bitmap32& target, const FontDesc& font, int32_t x, int32_t y,
                                    std::string_view text, PrefixMode prefix) {
    const ActiveFont* active = impl_->Font(font);
    if (!active) {
        return;
    }
    PrefixedLine line = ApplyPrefix(text, prefix);
    // The only clip is the target's own bounds.
    impl_->Draw(target, *active, font, x, y, DecodeText(line.shown, active->symbol),
                line.underlined, target.BoundsRect());
}

Rect FreeTypeTextRenderer::DrawText(Bitmap32& target, const FontDesc& font, const Rect& rect,
                                    std::string_view text, const TextFormat& format) {
    const ActiveFont* active = impl_->Font(font);
    if (!active) {
        // With no usable font, the result is an empty rectangle at the rectangle's top-left
        // corner.
        return {rect.left, rect.top, rect.left, rect.top};
    }
    struct Line {
        std::u32string characters;
        std::vector<size_t> underlined;
        int32_t width = 0;
    };
    std::vector<std::string_view> sources;
    // Without line breaking the whole text is one line, and any line breaks in it draw nothing.
    // Empty text gives no lines either way.
    if (format.lineBreaks == LineBreaks::Break) {
        sources = SplitLines(text);
    } else if (!text.empty()) {
        sources.push_back(text);
    }
    std::vector<Line> lines;
    for (std::string_view source : sources) {
        PrefixedLine prefixed = ApplyPrefix(source, format.prefix);
        Line line{DecodeText(prefixed.shown, active->symbol), std::move(prefixed.underlined), 0};
        line.width = impl_->Width(*active, line.characters);
        // Keeps as many leading characters as fit with "..." after them. Example: with width 50
        // and dots 9, characters are kept while their total plus 9 stays at most 50. If none fits,
        // the line is just "...", which may still be wider than the rectangle.
        if (format.overflow == Overflow::EndEllipsis && line.width > rect.Width()) {
            const std::u32string dots = U"...";
            int32_t dotsWidth = impl_->Width(*active, dots);
            int32_t width = 0;
            size_t keep = 0;
            while (keep < line.characters.size()) {
                int32_t next = impl_->GlyphFor(*active, line.characters[keep]).advance;
                if (width + next + dotsWidth > rect.Width()) {
                    break;
                }
                width += next;
                ++keep;
            }
            line.characters = line.characters.substr(0, keep) + dots;
            // Underline marks on characters that were cut off are dropped.
            std::erase_if(line.underlined, [&](size_t i) { return i >= keep; });
            line.width = width + dotsWidth;
        }
        lines.push_back(std::move(line));
    }
    const int32_t lineHeight = active->metrics.height;
    const int32_t total = lineHeight * int32_t(lines.size());
    int32_t y = rect.top;
    // Vertical placement uses the height of all lines together: two 19-pixel lines in a 40-pixel
    // rectangle are centred at top + 1.
    if (format.verticalAlign == VerticalAlign::Bottom) {
        y = rect.bottom - total;
    } else if (format.verticalAlign == VerticalAlign::Centre) {
        y = rect.top + (rect.Height() - total) / 2;
    }
    // Drawing is clipped to both the rectangle and the target; lines placed outside still count in
    // the returned rectangle.
    Rect clip = Intersect(rect, target.BoundsRect());
    Rect used{rect.left, y, rect.left, y};
    bool first = true;
    for (const Line& line : lines) {
        int32_t x = rect.left;
        if (format.align == HorizontalAlign::Right) {
            x = rect.right - line.width;
        } else if (format.align == HorizontalAlign::Centre) {
            x = rect.left + (rect.Width() - line.width) / 2;
        }
        Rect cell{x, y, x + line.width, y + lineHeight};
        // An opaque background fills only each line's cell, not the whole rectangle.
        if (format.background == TextBackground::Opaque) {
            target.FillRect(Intersect(cell, clip), format.backgroundColour);
        }
        if (!clip.Empty()) {
            impl_->Draw(target, *active, font, x, y, line.characters, line.underlined, clip);
        }
        // The result spans the widest line and runs from the first cell's top to the last cell's
        // bottom; with no lines it stays empty at (rect.left, y).
        used = first ? cell
                     : Rect{std::min(used.left, cell.left), used.top,
                            std::max(used.right, cell.right), cell.bottom};
        first = false;
        y += lineHeight;
    }
    return used;
}

}  // namespace glimmerbox
