#include "saver/overlays/Caption.h"

#include "common/TranslationTable.h"
#include "gfx/text/TextRenderer.h"
#include "saver/package/ItemTable.h"

namespace glimmerbox {

namespace {

constexpr int32_t kBoxMargin = 5;
constexpr const char* kDefaultFace = "Verdana";
constexpr int32_t kDefaultSize = 20;

FontDesc LabelFont(const LabelStyle& style, Color32 colour) {
    FontDesc font;
    font.face = style.fontName.empty() ? kDefaultFace : style.fontName;
    font.size = style.fontSize == -1 ? kDefaultSize : style.fontSize;
    font.style = static_cast<uint32_t>(style.styleBits) & 15u;
    font.colour = colour;
    font.quality = FontQuality::Antialiased;
    return font;
}

// Draws one line at twice the size and scales it down 2 x 2, blending it onto the target in the
// colour; returns the size of the smoothed line.
Size DrawSmoothedLine(TextRenderer& text, Bitmap32& target, FontDesc font, const std::string& line,
                      int32_t left, int32_t top) {
    Color32 colour = font.colour;
    font.size *= 2;
    font.colour = kWhite32;
    Size measured = text.MeasureLine(font, line + " ");
    int32_t width = ((measured.width / 2) + 1) * 2;
    int32_t height = ((measured.height + 1) / 2) * 2;
    Bitmap32 big(width, height, 0);
    text.DrawLine(big, font, 0, 0, line);
    Bitmap32 small(width / 2, height / 2, 0);
    for (int32_t y = 0; y < small.Height(); ++y) {
        const Color32* upper = big.Row(2 * y);
        const Color32* lower = big.Row(2 * y + 1);
        Color32* out = small.Row(y);
        for (int32_t x = 0; x < small.Width(); ++x) {
            uint32_t sum = BlueOf(upper[2 * x]) + BlueOf(upper[2 * x + 1]) + BlueOf(lower[2 * x]) +
                           BlueOf(lower[2 * x + 1]);
            out[x] = (colour & 0x00FFFFFFu) | (sum / 4) << 24;
        }
    }
    small.SetDrawMode(DrawMode::Blend);
    small.SetMasterAlpha(AlphaOf(colour));
    target.Draw(left, top, small);
    return {small.Width(), small.Height()};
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
    if (style.smoothing) {
        rect.right += space;
    }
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
        uint32_t a = static_cast<uint32_t>(RedOf(k[i]) - RedOf(w[i]) - 1) & 255u;
        if (a == 0) {
            out[i] = 0;
            continue;
        }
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
    label.SetBounds({rect.left - kBoxMargin, rect.top - kBoxMargin, rect.right + kBoxMargin,
                     rect.bottom + kBoxMargin});
    Bitmap32 onBlack(label.Width(), label.Height(), kBlack32);
    Bitmap32 onWhite(label.Width(), label.Height(), kWhite32);
    LabelStyle inside = style;
    inside.anchor = 0;
    inside.x = kBoxMargin;
    inside.y = kBoxMargin;
    DrawLabelText(text, onBlack, item.Caption, inside);
    DrawLabelText(text, onWhite, item.Caption, inside);
    RecoverAlpha(onBlack, onWhite, label.Bitmap);
}

}  // namespace glimmerbox
