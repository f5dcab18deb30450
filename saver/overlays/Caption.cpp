/*
 * Draws item captions and builds the caption overlay. DrawLabelText places the text by anchor,
 * fills the optional box and draws the text with an optional shadow offset by 1 pixel. When
 * smoothing is on, each line is drawn at double size and averaged down; otherwise the renderer's
 * own text drawing is used. DrawCaption first draws the caption onto the target. It then draws it
 * again onto an opaque black and an opaque white picture, both cut to the part that lies on the
 * screen. RecoverAlpha turns that pair into the label overlay's colours and alpha.
 */
#include "saver/overlays/Caption.h"

#include <algorithm>

#include "common/TranslationTable.h"
#include "gfx/text/TextRenderer.h"
#include "saver/package/ItemTable.h"

namespace glimmerbox {

namespace {

constexpr int32_t kBoxMargin = 5;
constexpr const char* kDefaultFace = "Verdana";
constexpr int32_t kDefaultSize = 20;
// The text renderer draws at most 1000 pixels of em, which 750 points reach: a stored size
// beyond that shows nothing more, and clamping it keeps the doubled size of the smoothed
// drawing within an int.
constexpr int32_t kLargestFontSize = 750;

// A stored size of -1 gives 20 points; any other size is clamped to ±750, so 2000 becomes 750.
// Only the lowest four style bits are kept.
FontDesc LabelFont(const LabelStyle& style, Color32 colour) {
    FontDesc font;
    font.face = style.fontName.empty() ? kDefaultFace : style.fontName;
    font.size = style.fontSize == -1
                    ? kDefaultSize
                    : std::clamp(style.fontSize, -kLargestFontSize, kLargestFontSize);
    font.style = static_cast<uint32_t>(style.styleBits) & 15u;
    font.colour = colour;
    font.quality = FontQuality::Antialiased;
    return font;
}

// Draws one line at twice the size and scales it down 2 x 2, blending it onto the target in the
// colour; returns the size of the smoothed line. Only the part that lands on the target is
// drawn: a huge caption must not cost pictures larger than the screen.
Size DrawSmoothedLine(TextRenderer& text, Bitmap32& target, FontDesc font, const std::string& line,
                      int32_t left, int32_t top) {
    // The line is drawn white at double size, so each pixel's blue value is its coverage; the real
    // colour is applied afterwards.
    Color32 colour = font.colour;
    font.size *= 2;
    font.colour = kWhite32;
    Size measured = text.MeasureLine(font, line + " ");
    // The trailing space is measured with the line. A measured 101 × 41 gives a smoothed size of
    // 51 × 21.
    const int32_t width = (measured.width / 2) + 1;
    const int32_t height = (measured.height + 1) / 2;
    const Rect visible = Intersect(
        Rect{left, top, left + width, top + height}, target.BoundsRect());
    if (visible.Empty()) {
        return {width, height};
    }
    Bitmap32 big(visible.Width() * 2, visible.Height() * 2, 0);
    // Shifting the drawing by twice the clipped-off amount puts only the visible part of the line
    // into the double-size picture.
    text.DrawLine(big, font, -2 * (visible.left - left), -2 * (visible.top - top), line);
    Bitmap32 small(visible.Width(), visible.Height(), 0);
    for (int32_t y = 0; y < small.Height(); ++y) {
        const Color32* upper = big.Row(2 * y);
        const Color32* lower = big.Row(2 * y + 1);
        Color32* out = small.Row(y);
        for (int32_t x = 0; x < small.Width(); ++x) {
            uint32_t sum = BlueOf(upper[2 * x]) + BlueOf(upper[2 * x + 1]) + BlueOf(lower[2 * x]) +
                           BlueOf(lower[2 * x + 1]);
            // Averaging the 2 × 2 coverage block gives the alpha; the RGB comes from the caption
            // colour.
            out[x] = (colour & 0x00FFFFFFu) | (sum / 4) << 24;
        }
    }
    small.SetDrawMode(DrawMode::Blend);
    // The colour's own alpha fades the whole line as it is blended.
    small.SetMasterAlpha(AlphaOf(colour));
    target.Draw(visible.left, visible.top, small);
    return {width, height};
}

}  // namespace

LabelStyle LabelStyleOfItem(const ShowItem& item) {
    LabelStyle style;
    style.textColour = item.FontColor;
    style.boxColour = item.LabelBg;
    style.fontName = item.FontName;
    style.fontSize = item.FontSize;
    style.styleBits = item.FontStyle;
    style.anchor = item.LabelPosition;
    style.x = item.LabelX;
    style.y = item.LabelY;
    style.boxOff = item.LabelTransparent != 0;
    style.smoothing = item.LabelAntialiased != 0;
    style.shadow = item.LabelShadow != 0;
    return style;
}

Rect DrawLabelText(TextRenderer& text, Bitmap32& target, const std::string& caption,
                   const LabelStyle& style) {
    const FontDesc font = LabelFont(style, Color32FromWindows(style.textColour));
    Size size = text.MeasureText(font, caption);
    const int32_t lineHeight = text.MeasureLine(font, "A").height;
    const int32_t space = text.MeasureLine(font, " ").width;
    Point at = PlaceByAnchor(style.anchor, target.Width(), target.Height(), size.width, size.height,
                             style.x, style.y);
    Rect rect{at.x, at.y, at.x + size.width, at.y + size.height};
    // Smoothed text gets one space of extra width for the trailing space it is measured with.
    if (style.smoothing) {
        rect.right += space;
    }
    // The box is filled before the loop below grows the rectangle, so it covers only the measured
    // text plus the margin.
    if (!style.boxOff) {
        target.FillRect({rect.left - kBoxMargin, rect.top - kBoxMargin, rect.right + kBoxMargin,
                         rect.bottom + kBoxMargin},
                        Color32FromWindows(style.boxColour));
    }
    if (style.smoothing) {
        int32_t top = rect.top;
        for (const std::string& line : SplitLines(caption)) {
            if (style.shadow) {
                DrawSmoothedLine(text, target, LabelFont(style, kBlack32), line, rect.left + 1,
                                 top + 1);
            }
            Size drawn = DrawSmoothedLine(text, target, font, line, rect.left, top);
            top += drawn.height;
            // The returned rectangle grows by one line height per line, on top of the measured
            // size.
            rect.bottom += lineHeight;
            rect.right = std::max(rect.right, rect.left + drawn.width + 2 * space);
        }
        return rect;
    }
    TextFormat format;
    Rect textRect{rect.left, rect.top, rect.right, rect.bottom};
    if (style.shadow) {
        text.DrawText(target, LabelFont(style, kBlack32), textRect.Offset(1, 1), caption, format);
    }
    text.DrawText(target, font, textRect, caption, format);
    return rect;
}

void RecoverAlpha(const Bitmap32& onBlack, const Bitmap32& onWhite, Bitmap32& result) {
    result.SetSize(onBlack.Width(), onBlack.Height());
    std::span<const Color32> k = onBlack.Pixels();
    std::span<const Color32> w = onWhite.Pixels();
    std::span<Color32> out = result.Pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        // Over black a pixel shows a·c; over white it shows a·c + (255 − a). The red difference is
        // therefore a − 255, and (k − w − 1) & 255 gives a. For example, equal reds give 255
        // (opaque), and 0 over black with 255 over white gives 0.
        uint32_t a = static_cast<uint32_t>(RedOf(k[i]) - RedOf(w[i]) - 1) & 255u;
        if (a == 0) {
            out[i] = 0;
            continue;
        }
        // Dividing the over-black value by the alpha undoes the premultiplication; red 64 at alpha
        // 128 becomes 127.
        uint32_t r = (RedOf(k[i]) * 255u / a) & 255u;
        uint32_t g = (GreenOf(k[i]) * 255u / a) & 255u;
        uint32_t b = (BlueOf(k[i]) * 255u / a) & 255u;
        out[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

void DrawCaption(TextRenderer& text, const ShowItem& item, Bitmap32& target,
                 TBitmapOverlay& label) {
    if (item.Caption.empty()) {
        label.Bitmap.SetSize(0, 0);
        return;
    }
    LabelStyle style = LabelStyleOfItem(item);
    Rect rect = DrawLabelText(text, target, item.Caption, style);
    // The label keeps only what lies on the screen: a caption far larger than the screen must
    // not cost pictures of its own size.
    const Rect whole{rect.left - kBoxMargin, rect.top - kBoxMargin, rect.right + kBoxMargin,
                     rect.bottom + kBoxMargin};
    const Rect shown = Intersect(whole, target.BoundsRect());
    // A caption wholly off the screen leaves a 0 × 0 label.
    label.SetBounds(shown.Empty() ? Rect{0, 0, 0, 0} : shown);
    Bitmap32 onBlack(label.Width(), label.Height(), kBlack32);
    Bitmap32 onWhite(label.Width(), label.Height(), kWhite32);
    LabelStyle inside = style;
    inside.anchor = 0;
    // Anchor 0 with the margin less what was cut off puts the text where it lies on the screen.
    // With whole.left −30 and shown.left 0, x is −25, which is rect.left.
    inside.x = kBoxMargin - (shown.left - whole.left);
    inside.y = kBoxMargin - (shown.top - whole.top);
    DrawLabelText(text, onBlack, item.Caption, inside);
    DrawLabelText(text, onWhite, item.Caption, inside);
    RecoverAlpha(onBlack, onWhite, label.Bitmap);
}

}  // namespace glimmerbox
