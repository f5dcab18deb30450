// Text: the rules that need no font (lines, the & prefix, Windows-1252), faces and metrics,
// measuring, and drawing: placement, clipping, both qualities, and alpha from two renderings.

#include <gtest/gtest.h>

#include "gfx/text/FontFaces.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "gfx/text/TextLines.h"
#include "tests/support/GoldenImage.h"

namespace glimmerbox {
namespace {

// Each kind of break splits: CR LF counts as one break, and a lone CR or a lone LF counts as one
// too. A break at the very end adds no empty line, and empty text gives no lines at all.
TEST(TextLines, SplitAtEveryKindOfLineBreak) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    // Worked case: "\r\n\r\nx" holds two CR LF pairs, and each one closes a line. So two empty
    // lines come before "x". LF followed by CR is not a pair, so "a\n\rb" holds an empty line
    // between "a" and "b".
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"\r\n\r\nx", {"", "", "x"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR is two breaks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    }
}

// The underlined indexes count characters in the shown text, not in the input. In "Save &As" the
// "&" is removed, so "A" lands at index 5. In "&&&x", the first "&&" shows one "&" at index 0, and
// the third "&" marks "x", which lands at index 1. A trailing "&" marks nothing.
TEST(TextLines, ThePrefixRuleHidesAmpersandsAndMarksTheNextCharacter) {
    struct Case {
        std::string_view text;
        std::string shown;
        std::vector<size_t> underlined;
    };
    const Case cases[] = {
        {"&File", "File", {0}},  {"Save &As", "Save As", {5}}, {"R&&D", "R&D", {}},
        {"A&&B&C", "A&BC", {3}}, {"end&", "end", {}},          {"&&&x", "&x", {1}},
        {"&a&b", "ab", {0, 1}},
    };
    for (const Case& c : cases) {
        PrefixedLine line = ApplyPrefix(c.text, PrefixMode::Prefix);
        EXPECT_EQ(line.shown, c.shown) << c.text;
        EXPECT_EQ(line.underlined, c.underlined) << c.text;
        // Plain mode must return the input unchanged, ampersands included.
        EXPECT_EQ(ApplyPrefix(c.text, PrefixMode::Plain).shown, std::string(c.text));
    }
}

// The second argument picks the symbol encoding. In both encodings each input byte becomes exactly
// one code point. In the symbol encoding, even ASCII letters map to other characters.
TEST(TextLines, BytesAreWindows1252OrTheSymbolEncoding) {
    EXPECT_EQ(DecodeText("A\x80\xE9\x99", false), U"A\u20AC\u00E9\u2122");
    // Symbol's "o" is an omicron, which looks like the letter.
    EXPECT_EQ(DecodeText("\xB7o\x61\xA5", true), U"\u2022\u03BF\u03B1\u221E");
}

// Face names are matched after trimming spaces and ignoring case. An empty face falls back to
// DejaVu Sans, and "Liberation Serif" comes back as it is.
TEST(FontFaces, ClassicFacesMapToInstalledRelatives) {
    EXPECT_EQ(FamilyForFace("Verdana"), "DejaVu Sans");
    EXPECT_EQ(FamilyForFace("  TAHOMA "), "DejaVu Sans Condensed");
    EXPECT_EQ(FamilyForFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(FamilyForFace("Symbol"), "Standard Symbols PS");
    EXPECT_EQ(FamilyForFace(""), "DejaVu Sans");
    EXPECT_EQ(FamilyForFace("Liberation Serif"), "Liberation Serif");
    // Every face, including one that matches nothing, must still find a font file on disk. Only
    // Symbol's file is flagged as symbol.
    for (const char* face : {"Verdana", "Tahoma", "MS Sans Serif", "Symbol", "No Such Face 12"}) {
        FontFile file = FindFontFile(face, false, false);
        EXPECT_FALSE(file.path.empty()) << face;
        EXPECT_EQ(file.symbol, std::string(face) == "Symbol") << face;
    }
    EXPECT_EQ(FindFontFile("Verdana", false, false).family, "DejaVu Sans");
    // The family's own bold face is used, not a thickened regular one.
    FontFile bold = FindFontFile("Verdana", true, false);
    EXPECT_NE(bold.path, FindFontFile("Verdana", false, false).path);
    EXPECT_FALSE(bold.emboldened);
}

// Builds a FontDesc for the tests. Quality defaults to antialiased and the colour defaults to
// black.
FontDesc Font(const char* face, int32_t size, uint32_t style = 0,
              FontQuality quality = FontQuality::Antialiased, Color32 colour = kBlack32) {
    FontDesc font;
    font.face = face;
    font.size = size;
    font.style = style;
    font.quality = quality;
    font.colour = colour;
    return font;
}

// Columns and rows with ink (pixels not equal to the background) in a picture.
Rect InkBounds(const Bitmap32& picture, Color32 background) {
    // Starts from an inverted rectangle (left at the width, right at 0), so a picture without ink
    // returns left > right. Each inked pixel widens the box. Right and bottom are exclusive, hence
    // the + 1.
    Rect ink{picture.Width(), picture.Height(), 0, 0};
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            if (picture.Pixel(x, y) != background) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
            }
        }
    }
    return ink;
}

// Pixels per em is points × 96 / 72, rounded. So 9 pt gives exactly 12, and 8 pt (10.67) and 20 pt
// (26.67) give 11 and 27. Zero is raised to 1, and a huge size is held to 1000.
TEST(TextMetrics, PointsAreAt96PixelsPerInch) {
    EXPECT_EQ(FreeTypeTextRenderer::PixelsPerEm(9), 12);
    EXPECT_EQ(FreeTypeTextRenderer::PixelsPerEm(8), 11);  // 10.67 rounds up
    EXPECT_EQ(FreeTypeTextRenderer::PixelsPerEm(20), 27);
    EXPECT_EQ(FreeTypeTextRenderer::PixelsPerEm(0), 1);
    EXPECT_EQ(FreeTypeTextRenderer::PixelsPerEm(1000000), 1000);
    FreeTypeTextRenderer text;
    FontMetrics small = text.Metrics(Font("Verdana", 9));
    FontMetrics large = text.Metrics(Font("Verdana", 20));
    // The cell height is ascent plus descent. Internal leading is whatever the cell adds above the
    // 12-pixel em of a 9 pt font, so the height is at least 12.
    EXPECT_EQ(small.height, small.ascent + small.descent);
    EXPECT_EQ(small.internalLeading, small.height - 12);
    EXPECT_GE(small.height, 12);
    EXPECT_LE(small.height, 16);
    EXPECT_GT(large.ascent, small.ascent);
    EXPECT_GT(small.averageCharWidth, 0);
}

TEST(TextMeasure, MultiLineTextIsTheWidestLineByTheLinesHeight) {
    FreeTypeTextRenderer text;
    FontDesc font = Font("Verdana", 12);
    int32_t lineHeight = text.Metrics(font).height;
    Size a = text.MeasureLine(font, "Short");
    Size b = text.MeasureLine(font, "A longer line");
    EXPECT_GT(b.width, a.width);
    EXPECT_EQ(a.height, lineHeight);
    // Mixed CR LF and LF breaks give three lines. The width is that of the widest line, and the
    // height is three line heights.
    Size both = text.MeasureText(font, "Short\r\nA longer line\nShort");
    EXPECT_EQ(both.width, b.width);
    EXPECT_EQ(both.height, 3 * lineHeight);
    // Empty text measures to a zero size, and an empty line measures to zero width.
    EXPECT_EQ(text.MeasureText(font, ""), (Size{0, 0}));
    EXPECT_EQ(text.MeasureLine(font, "").width, 0);
    // Advances add up: a text is as wide as its parts.
    EXPECT_EQ(text.MeasureLine(font, "ShortShort").width, 2 * a.width);
    // The prefix rule measures what it shows.
    EXPECT_EQ(text.MeasureLine(font, "R&&D", PrefixMode::Prefix).width,
              text.MeasureLine(font, "R&D").width);
    // A single "&" takes no room, and "&&" measures as one "&".
    EXPECT_EQ(text.MeasureLine(font, "&Open", PrefixMode::Prefix).width,
              text.MeasureLine(font, "Open").width);
    // Control characters take no room.
    EXPECT_EQ(text.MeasureLine(font, "Short\tShort\r\n").width, 2 * a.width);
    // Bold is wider.
    EXPECT_GT(text.MeasureLine(Font("Verdana", 12, kFontBold), "Short").width, a.width);
}

// Red is 200, so the red channel on black is about coverage × 200 / 255, and on white it is about
// 255 − coverage × 55 / 255. Black minus white is coverage − 255, and adding 255 and masking to 8
// bits gives the coverage back. For coverage 128: 100 − 227 + 255 = 128.
TEST(TextDraw, TheSameTextDrawsTheSameCoverageOnBlackAndOnWhite) {
    FreeTypeTextRenderer text;
    for (FontQuality quality : {FontQuality::Antialiased, FontQuality::NonAntialiased}) {
        FontDesc font = Font("Verdana", 14, kFontItalic, quality, MakeColor32(200, 120, 40));
        // The "clear" bitmap starts as all zero, transparent black. White text drawn on it leaves
        // the coverage in alpha.
        Bitmap32 black(120, 30, kBlack32), white(120, 30, kWhite32), clear(120, 30, 0);
        text.DrawLine(black, font, 3, 4, "Quality & alpha");
        text.DrawLine(white, font, 3, 4, "Quality & alpha");
        // On transparent black the result's alpha is the coverage itself.
        FontDesc pure = font;
        pure.colour = kWhite32;
        text.DrawLine(clear, pure, 3, 4, "Quality & alpha");
        int32_t inked = 0;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 120; ++x) {
                uint32_t coverage = AlphaOf(clear.Pixel(x, y));
                uint32_t recovered =
                    (RedOf(black.Pixel(x, y)) - RedOf(white.Pixel(x, y)) + 255) & 255;
                // One level of difference is allowed for rounding in the two blends.
                ASSERT_LE(std::abs(int32_t(recovered) - int32_t(coverage)), 1) << x << "," << y;
                if (quality == FontQuality::NonAntialiased) {
                    // Without antialiasing, each pixel is either fully covered or not covered at
                    // all.
                    ASSERT_TRUE(coverage == 0 || coverage == 255) << coverage;
                }
                inked += coverage > 0 ? 1 : 0;
            }
        }
        // Needs real ink, so an empty drawing cannot pass the comparisons above.
        EXPECT_GT(inked, 100);
    }
}

// Two separate renderer instances must give identical pixels. Drawing an empty string afterwards
// must change nothing.
TEST(TextDraw, IsDeterministic) {
    FreeTypeTextRenderer first, second;
    FontDesc font = Font("Tahoma", 10);
    Bitmap32 a(100, 20, kWhite32), b(100, 20, kWhite32);
    first.DrawLine(a, font, 0, 0, "Same pixels");
    second.DrawLine(b, font, 0, 0, "Same pixels");
    first.DrawLine(b, font, 0, 0, "");
    EXPECT_EQ(a, b);
}

TEST(TextDraw, AlignsInItsRectangleAndNeverDrawsOutsideIt) {
    FreeTypeTextRenderer text;
    FontDesc font = Font("Verdana", 11, 0, FontQuality::NonAntialiased);
    // The rectangle is 120 wide and 60 tall. Centred, the left edge is 20 + (120 − width) / 2,
    // using integer division.
    const Rect rect{20, 10, 140, 70};
    const std::string_view sample = "Right\r\nand bottom";
    Size size = text.MeasureText(font, sample);
    struct Case {
        HorizontalAlign align;
        VerticalAlign vertical;
        Rect expected;
    };
    const Case cases[] = {
        {HorizontalAlign::Left, VerticalAlign::Top, {20, 10, 20 + size.width, 10 + size.height}},
        {HorizontalAlign::Right,
         VerticalAlign::Bottom,
         {140 - size.width, 70 - size.height, 140, 70}},
        {HorizontalAlign::Centre,
         VerticalAlign::Centre,
         {20 + (120 - size.width) / 2, 10 + (60 - size.height) / 2,
          20 + (120 - size.width) / 2 + size.width, 10 + (60 - size.height) / 2 + size.height}},
    };
    for (const Case& c : cases) {
        Bitmap32 picture(160, 80, kWhite32);
        TextFormat format;
        format.align = c.align;
        format.verticalAlign = c.vertical;
        // DrawText returns the rectangle the text block occupies after alignment. The ink must
        // stay inside it.
        Rect used = text.DrawText(picture, font, rect, sample, format);
        EXPECT_EQ(used, c.expected) << int(c.align);
        Rect ink = InkBounds(picture, kWhite32);
        EXPECT_GE(ink.left, used.left);
        EXPECT_LE(ink.right, used.right);
        EXPECT_GE(ink.top, used.top);
        EXPECT_LE(ink.bottom, used.bottom);
    }
    // A text larger than its rectangle is cut at the rectangle.
    Bitmap32 picture(160, 80, kWhite32);
    // The 40-point word is far larger than the 30 × 20 rectangle. The ink must be clipped to it,
    // yet be more than 20 pixels wide, which shows that something was drawn.
    text.DrawText(picture, Font("Verdana", 40), {30, 20, 60, 40}, "Wide", TextFormat{});
    Rect ink = InkBounds(picture, kWhite32);
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 60);
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, 40);
    EXPECT_GT(ink.Width(), 20);
}

TEST(TextDraw, AnEllipsisEndsALineThatDoesNotFit) {
    FreeTypeTextRenderer text;
    FontDesc font = Font("Verdana", 10);
    TextFormat format;
    format.overflow = Overflow::EndEllipsis;
    int32_t full = text.MeasureLine(font, "A sentence far too long").width;
    int32_t cut = text.MeasureLine(font, "A sentence...").width;
    // The rectangle is just 2 pixels wider than "A sentence...". So the ellipsis must replace
    // everything after "A sentence", and the result must match drawing that shorter text plainly,
    // pixel for pixel.
    Rect rect{0, 0, cut + 2, 20};
    // Precondition: the full line must be wider than the rectangle, otherwise no ellipsis would be
    // needed.
    ASSERT_LT(cut + 2, full);
    Bitmap32 withEllipsis(full + 10, 20, kWhite32), expected(full + 10, 20, kWhite32);
    Rect used = text.DrawText(withEllipsis, font, rect, "A sentence far too long", format);
    text.DrawText(expected, font, rect, "A sentence...", TextFormat{});
    EXPECT_EQ(used.Width(), cut);
    EXPECT_EQ(withEllipsis, expected);
    // A line that fits is left alone.
    Bitmap32 fits(full + 10, 20, kWhite32), plain(full + 10, 20, kWhite32);
    // The rectangle is wider than the line, so EndEllipsis must draw it exactly as DrawLine does.
    text.DrawText(fits, font, {0, 0, full + 10, 20}, "A sentence far too long", format);
    text.DrawLine(plain, font, 0, 0, "A sentence far too long");
    EXPECT_EQ(fits, plain);
}

TEST(TextDraw, UnderlineStrikeOutAndPrefixMarksAddTheirLines) {
    FreeTypeTextRenderer text;
    FontDesc font = Font("Verdana", 12);
    FontMetrics metrics = text.Metrics(font);
    // Counts non-white pixels in each row of a 120 × 24 picture, with the text drawn at y 0, so
    // rows line up with the metrics.
    auto inkRows = [&](const FontDesc& f, std::string_view s, PrefixMode prefix) {
        Bitmap32 picture(120, 24, kWhite32);
        text.DrawLine(picture, f, 2, 0, s, prefix);
        std::vector<int32_t> rows(24, 0);
        for (int32_t y = 0; y < 24; ++y) {
            for (int32_t x = 0; x < 120; ++x) {
                rows[size_t(y)] += picture.Pixel(x, y) != kWhite32 ? 1 : 0;
            }
        }
        return rows;
    };
    std::vector<int32_t> plain = inkRows(font, "mmmm", PrefixMode::Plain);
    std::vector<int32_t> underlined =
        inkRows(Font("Verdana", 12, kFontUnderline), "mmmm", PrefixMode::Plain);
    std::vector<int32_t> struck =
        inkRows(Font("Verdana", 12, kFontStrikeOut), "mmmm", PrefixMode::Plain);
    std::vector<int32_t> prefixed = inkRows(font, "&mmmm", PrefixMode::Prefix);
    int32_t width = text.MeasureLine(font, "mmmm").width;
    int32_t first = text.MeasureLine(font, "m").width;
    // "m" has no descender: below the baseline only an underline draws.
    bool underlineFound = false, prefixFound = false;
    // Rows from ascent to height lie below the baseline. An underline fills one of them across the
    // whole width. The prefix mark fills one only under the first "m", so its count equals the
    // width of one "m".
    for (int32_t y = metrics.ascent; y < metrics.height; ++y) {
        EXPECT_EQ(plain[size_t(y)], 0) << y;
        underlineFound = underlineFound || underlined[size_t(y)] == width;
        prefixFound = prefixFound || prefixed[size_t(y)] == first;
    }
    EXPECT_TRUE(underlineFound);
    EXPECT_TRUE(prefixFound);
    // Strike-out crosses the letters above the baseline: some row gains ink between the stems.
    bool strikeFound = false;
    for (int32_t y = 0; y < metrics.ascent; ++y) {
        // A row counts as the strike-out when it is fully inked with the style on, but has gaps
        // between the stems without it.
        strikeFound = strikeFound || (struck[size_t(y)] == width && plain[size_t(y)] < width);
    }
    EXPECT_TRUE(strikeFound);
}

TEST(TextDraw, OpaqueBackgroundFillsTheLineCells) {
    FreeTypeTextRenderer text;
    // White text on a black picture keeps the glyphs apart from both the background fill and the
    // untouched pixels.
    FontDesc font = Font("MS Sans Serif", 8, 0, FontQuality::NonAntialiased, kWhite32);
    TextFormat format;
    format.background = TextBackground::Opaque;
    format.backgroundColour = 0xFF0000FFu;
    Bitmap32 picture(100, 40, kBlack32);
    Rect used = text.DrawText(picture, font, {5, 5, 95, 35}, "Cell", format);
    // The fill covers the whole used rectangle, from its first corner to its last inside pixel.
    // The pixels just past its right and bottom edges must stay black.
    EXPECT_EQ(picture.Pixel(used.left, used.top), 0xFF0000FFu);
    EXPECT_EQ(picture.Pixel(used.right - 1, used.bottom - 1), 0xFF0000FFu);
    EXPECT_EQ(picture.Pixel(used.right, used.top), kBlack32);
    EXPECT_EQ(picture.Pixel(used.left, used.bottom), kBlack32);
}

// Both qualities, the styles, the classic faces and some Windows-1252 characters. FreeType's
// rasteriser is deterministic for one version; the tolerance allows another patch release to
// move a few edge pixels.
TEST(TextDraw, LooksAsTheGoldenPictures) {
    FreeTypeTextRenderer text;
    // The same page is drawn once for each quality and compared with its own golden picture.
    for (FontQuality quality : {FontQuality::Antialiased, FontQuality::NonAntialiased}) {
        Bitmap32 picture(320, 150, kWhite32);
        int32_t y = 2;
        auto line = [&](const char* face, int32_t size, uint32_t style, const char* sample,
                        Color32 colour = kBlack32, PrefixMode prefix = PrefixMode::Plain) {
            FontDesc font = Font(face, size, style, quality, colour);
            text.DrawLine(picture, font, 4, y, sample, prefix);
            // Each line starts one cell height below the one before, measured with that line's own
            // font.
            y += text.Metrics(font).height;
        };
        line("Verdana", 10, 0, "Verdana 10: The quick brown fox");
        line("Verdana", 10, kFontBold, "Bold \x80 caf\xE9 \x93quoted\x94 \x99");
        line("Verdana", 10, kFontItalic | kFontUnderline, "Italic underlined", 0xFF2040C0u);
        line("Tahoma", 9, kFontStrikeOut, "Tahoma 9 struck out", 0xFFC02020u);
        line("MS Sans Serif", 8, 0, "MS Sans Serif 8: &File, R&&D", kBlack32, PrefixMode::Prefix);
        line("Symbol", 12, 0, "\xB7 abgd \xA5 \xB3");
        line("Times New Roman", 14, kFontBold | kFontItalic, "Serif bold italic 14");
        TextFormat format;
        format.align = HorizontalAlign::Right;
        format.background = TextBackground::Opaque;
        format.backgroundColour = 0xFFFFE080u;
        text.DrawText(picture, Font("Verdana", 9, 0, quality), {4, y, 316, 148}, "Right\nAligned",
                      format);
        EXPECT_TRUE(testing::MatchesGolden(
            picture, quality == FontQuality::Antialiased ? "gfx/text-quality4" : "gfx/text-quality3",
            {24, 0.003}));
    }
}

}  // namespace
}  // namespace glimmerbox
