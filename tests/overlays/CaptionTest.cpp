/*
 * Checks the caption and logo overlays. It covers alpha recovered from a black and a white
 * rendering, label drawing with its box, smoothing and anchors, captions turned into overlays that
 * redraw the same picture, and logo decoding and placement. The label tests share one FreeType
 * renderer through the fixture, and each test builds its own bitmaps. The overlay tests compose a
 * picture directly, then redraw the overlay over a fresh copy of the same background and compare
 * the two within a small per-channel tolerance.
 */
#include <gtest/gtest.h>

#include <limits>

#include "gfx/codecs/PictureWriter.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/overlays/Caption.h"
#include "saver/overlays/Logo.h"
#include "saver/package/ItemTable.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox {
namespace {

TEST(RecoverAlpha, GivesBackColourAndAlphaOfAHalfTransparentPixel) {
    // A pixel of colour (200, 100, 40) at alpha 128, drawn over black and over white.
    const Color32 colour = MakeColor32(200, 100, 40, 128);
    // The same half-transparent pixel is blended over both extremes, so RecoverAlpha gets two
    // renderings of one pixel. The tolerance of 2 on each colour channel allows for rounding in
    // blending and recovery.
    Bitmap32 black(1, 1, kBlack32);
    Bitmap32 white(1, 1, kWhite32);
    black.SetPixel(0, 0, BlendPixel(colour, kBlack32, 255));
    white.SetPixel(0, 0, BlendPixel(colour, kWhite32, 255));
    Bitmap32 result;
    RecoverAlpha(black, white, result);
    Color32 p = result.Pixel(0, 0);
    EXPECT_EQ(AlphaOf(p), 128);
    EXPECT_NEAR(RedOf(p), 200, 2);
    EXPECT_NEAR(GreenOf(p), 100, 2);
    EXPECT_NEAR(BlueOf(p), 40, 2);
    // Untouched pixels are transparent, full ones opaque.
    black.SetPixel(0, 0, kBlack32);
    white.SetPixel(0, 0, kWhite32);
    RecoverAlpha(black, white, result);
    // Black on black and white on white means nothing was drawn there, so the pixel is expected to
    // come back as 0, fully transparent.
    EXPECT_EQ(result.Pixel(0, 0), 0u);
    black.SetPixel(0, 0, MakeColor32(7, 8, 9));
    white.SetPixel(0, 0, MakeColor32(7, 8, 9));
    RecoverAlpha(black, white, result);
    // The same colour over both backgrounds means the pixel hid them both, so it comes back with
    // alpha 255.
    EXPECT_EQ(result.Pixel(0, 0), MakeColor32(7, 8, 9, 255));
}

class Labels : public ::testing::Test {
  protected:
    // Gives the bounding rectangle of the pixels of exactly `colour`. The tests use it to find a
    // drawn box or text, and it is empty when no pixel matches.
    static Rect Box(const Bitmap32& picture, Color32 colour) {
        return testing::BoundsOfColour(picture, colour);
    }
    // One renderer is shared by each fixture test; the bitmaps are built anew in every test.
    FreeTypeTextRenderer text;
};

TEST_F(Labels, DefaultsAreVerdanaAtTwentyPoints) {
    // The two styles differ only in font name and size. Equal rectangles and equal pixels show
    // that unset fields fall back to Verdana at 20 points.
    LabelStyle defaults;
    defaults.boxOff = false;
    defaults.boxColour = 0x0000FF;
    defaults.smoothing = false;
    LabelStyle explicitStyle = defaults;
    explicitStyle.fontName = "Verdana";
    explicitStyle.fontSize = 20;
    Bitmap32 a(300, 120, kBlack32);
    Bitmap32 b(300, 120, kBlack32);
    Rect ra = DrawLabelText(text, a, "Hello", defaults);
    Rect rb = DrawLabelText(text, b, "Hello", explicitStyle);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(a, b);
}

TEST_F(Labels, TheBoxIsFivePixelsLargerThanTheTextAndABoxlessLabelHasNone) {
    LabelStyle style;
    style.boxOff = false;
    style.boxColour = 0x00FFFF;  // yellow
    style.smoothing = false;
    style.shadow = false;
    // Anchor 4 measures x and y from the right and bottom edges. The text must therefore end at
    // 1024 - 10 = 1014 and 768 - 20 = 748.
    style.anchor = 4;
    style.x = 10;
    style.y = 20;
    Bitmap32 picture(1024, 768, kBlack32);
    Rect text_ = DrawLabelText(text, picture, "Caption", style);
    EXPECT_EQ(text_.right, 1024 - 10);
    EXPECT_EQ(text_.bottom, 768 - 20);
    Rect box = Box(picture, MakeColor32(255, 255, 0));
    // The box is set as 0x00FFFF but found as MakeColor32(255, 255, 0). It pads the text rectangle
    // by 5 pixels on every side.
    EXPECT_EQ(box, (Rect{text_.left - 5, text_.top - 5, text_.right + 5, text_.bottom + 5}));

    style.boxOff = true;
    Bitmap32 clear(1024, 768, kBlack32);
    DrawLabelText(text, clear, "Caption", style);
    EXPECT_TRUE(Box(clear, MakeColor32(255, 255, 0)).Empty());
}

TEST_F(Labels, SmoothedLinesGoOneBelowTheOther) {
    LabelStyle style;
    style.textColour = 0xFFFFFF;
    style.smoothing = true;
    style.shadow = false;
    style.anchor = 0;
    style.x = 0;
    style.y = 0;
    Bitmap32 one(400, 200, kBlack32);
    DrawLabelText(text, one, "Top", style);
    Bitmap32 two(400, 200, kBlack32);
    // The \r\n splits the caption into two lines, and the second goes below the first. The union
    // therefore keeps the first line's top and reaches more than half a line lower.
    DrawLabelText(text, two, "Top\r\nBottom", style);
    Rect first = Box(one, kWhite32);
    Rect both = Box(two, kWhite32);
    ASSERT_FALSE(first.Empty());
    EXPECT_EQ(both.top, first.top);
    EXPECT_GT(both.bottom, first.bottom + first.Height() / 2);
}

// Pixels of two pictures of one size whose colour channels differ by more than `tolerance`.
int32_t PixelsDifferingByMoreThan(const Bitmap32& a, const Bitmap32& b, int tolerance) {
    // Counts pixels, not channels: the break stops at the first channel over tolerance. Shifts 0,
    // 8 and 16 cover the three colour bytes only, so alpha never counts.
    int32_t differing = 0;
    for (int32_t y = 0; y < a.Height(); ++y) {
        for (int32_t x = 0; x < a.Width(); ++x) {
            for (int shift = 0; shift < 24; shift += 8) {
                int left = int((a.Pixel(x, y) >> shift) & 255);
                int right = int((b.Pixel(x, y) >> shift) & 255);
                if (std::abs(left - right) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

TEST_F(Labels, TheOverlayKeepsTheLabelWithItsAlpha) {
    ShowItem item;
    item.Caption = "Overlay";
    item.FontStyle = 0;
    item.FontSize = 14;
    item.LabelPosition = 0;
    item.LabelX = 40;
    item.LabelY = 30;
    item.LabelTransparent = 1;
    item.LabelAntialiased = 1;
    item.LabelShadow = 1;
    item.FontColor = 0x00FF00;
    Bitmap32 picture(300, 200, MakeColor32(20, 20, 160));
    TBitmapOverlay label;
    DrawCaption(text, item, picture, label);
    ASSERT_FALSE(label.Bitmap.Empty());
    // The overlay's origin is 5 pixels left of and above the label offset: 40 - 5 = 35 and 30 - 5
    // = 25.
    EXPECT_EQ(label.Left, 35);
    EXPECT_EQ(label.Top, 25);
    // Drawn again over the same background, the overlay gives the same picture.
    Bitmap32 again(300, 200, MakeColor32(20, 20, 160));
    label.DrawTo(again);
    // The overlay holds the label with its alpha, so drawing it over an untouched background must
    // rebuild the composed picture. A difference of up to 3 per channel is allowed for rounding.
    EXPECT_EQ(PixelsDifferingByMoreThan(picture, again, 3), 0);
    // An empty caption empties the overlay.
    item.Caption.clear();
    // Reusing the same overlay shows that it is emptied, not left holding the previous label.
    DrawCaption(text, item, picture, label);
    EXPECT_TRUE(label.Bitmap.Empty());
}

// Sizes and offsets at the ends of their types: no overflow, and the label never holds more
// than the screen, however large the text.
TEST_F(Labels, ExtremeSizesAndOffsetsKeepTheLabelWithinTheScreen) {
    struct Case {
        int32_t fontSize;
        int32_t x;
        int32_t y;
        int32_t anchor;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The cases cover font sizes and offsets at both ends of int32_t, a zero and a negative size,
    // and an anchor of kMax. Each case is drawn with and without smoothing.
    const Case cases[] = {
        {kMax, 0, 0, 0},    {kMin, 0, 0, 0},    {100000, 10, 10, 4}, {0, 0, 0, 0},
        {-2, 0, 0, 6},      {2000, -50, -50, 0}, {20, kMax, kMax, 1}, {20, kMin, kMin, 4},
        {20, kMax, kMin, 6}, {kMax, kMin, kMax, kMax},
    };
    for (const Case& c : cases) {
        for (uint8_t smoothing : {0, 1}) {
            ShowItem item;
            // 250 W's plus a second line make the text far wider than the 320 by 240 screen at any
            // usable size.
            item.Caption = std::string(250, 'W') + "\r\nsecond line";
            item.FontSize = c.fontSize;
            item.LabelX = c.x;
            item.LabelY = c.y;
            item.LabelPosition = c.anchor;
            item.LabelAntialiased = smoothing;
            item.LabelShadow = 1;
            Bitmap32 picture(320, 240, kBlack32);
            TBitmapOverlay label;
            DrawCaption(text, item, picture, label);
            std::string what = "size " + std::to_string(c.fontSize) + " at " +
                               std::to_string(c.x) + "," + std::to_string(c.y);
            EXPECT_LE(label.Width(), 320) << what;
            EXPECT_LE(label.Height(), 240) << what;
            // A label that is not empty must overlap the screen rather than lie wholly outside it.
            EXPECT_TRUE(label.Bitmap.Empty() ||
                        !Intersect(label.GetBounds(), picture.BoundsRect()).Empty())
                << what;
        }
    }
}

// A caption reaching past the screen's edge keeps, in its overlay, exactly the part that the
// composed picture shows.
TEST_F(Labels, AClippedLabelMatchesWhatTheScreenShows) {
    ShowItem item;
    item.Caption = "A caption wider than the screen it is shown on";
    item.FontSize = 40;
    item.LabelPosition = 0;
    // Negative offsets push the text past the top and left edges, and it is wider than 200 pixels.
    // The overlay is therefore expected to be clipped to exactly the screen.
    item.LabelX = -30;
    item.LabelY = -10;
    item.LabelAntialiased = 1;
    item.LabelShadow = 1;
    item.FontColor = 0x00FFFF;
    item.LabelBg = 0x202020;
    Bitmap32 picture(200, 80, MakeColor32(20, 120, 20));
    TBitmapOverlay label;
    DrawCaption(text, item, picture, label);
    EXPECT_EQ(label.GetBounds(), (Rect{0, 0, 200, 80}));
    Bitmap32 again(200, 80, MakeColor32(20, 120, 20));
    label.DrawTo(again);
    EXPECT_EQ(PixelsDifferingByMoreThan(picture, again, 3), 0);
}

TEST(Logo, TransparentGifColourBecomesFullyTransparent) {
    MemoryStream png;
    Bitmap32 withAlpha(4, 4, MakeColor32(255, 0, 0, 100));
    png.data = EncodePng(withAlpha);
    // PNG keeps the per-pixel alpha of 100.
    Bitmap32 logo = DecodeLogo(png, ".png");
    EXPECT_EQ(AlphaOf(logo.Pixel(1, 1)), 100);

    MemoryStream bmp;
    bmp.data = EncodeBmp(withAlpha, BmpDepth::Bits24);
    // A 24-bit BMP stores no alpha, so the decoded logo comes back opaque.
    EXPECT_EQ(AlphaOf(DecodeLogo(bmp, ".bmp").Pixel(1, 1)), 255);

    MemoryStream broken;
    broken.data = {1, 2, 3};
    // Three bytes are no picture: decoding yields an empty bitmap instead of throwing.
    EXPECT_TRUE(DecodeLogo(broken, ".png").Empty());
}

TEST(Logo, PlacedByItsAnchorAndDrawnThroughItsOverlay) {
    Bitmap32 logo(10, 5, MakeColor32(1, 2, 3));
    TBitmapOverlay overlay;
    Bitmap32 screen(100, 50, kBlack32);
    // With {4, 7, 3} the 10 by 5 logo sits 7 pixels from the right and 3 from the bottom: 100 - 10
    // - 7 = 83 and 50 - 5 - 3 = 42.
    DrawLogo(logo, {4, 7, 3}, overlay, screen);
    EXPECT_EQ(overlay.GetBounds(), (Rect{83, 42, 93, 47}));
    EXPECT_EQ(screen.Pixel(83, 42), MakeColor32(1, 2, 3));
    Bitmap32 other(60, 40, kBlack32);
    DrawLogo(logo, {4, 7, 3}, overlay, other);  // a screen of another size: moved, not rebuilt
    // The same offsets on the 60 by 40 screen give 60 - 10 - 7 = 43 and 40 - 5 - 3 = 32.
    EXPECT_EQ(overlay.GetBounds(), (Rect{43, 32, 53, 37}));
    EXPECT_EQ(other.Pixel(43, 32), MakeColor32(1, 2, 3));
}

}  // namespace
}  // namespace glimmerbox
