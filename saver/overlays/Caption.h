#pragma once
// Item captions: the label text drawn with its box and shadow onto the composed picture, and
// the label overlay with its alpha recovered from a black and a white rendering, which the
// animation blends again on every tick.

#include <cstdint>
#include <string>

#include "gfx/Bitmap32.h"
#include "saver/overlays/BitmapOverlay.h"

namespace glimmerbox {

class TextRenderer;
struct ShowItem;

struct LabelStyle {
    uint32_t textColour = 0xFFFFFF;  // Windows colour values
    uint32_t boxColour = 0;
    std::string fontName;   // empty: "Verdana"
    int32_t fontSize = -1;  // -1: 20 points
    int32_t styleBits = 0;  // 1 underline, 2 bold, 4 italic, 8 strike-out
    int32_t anchor = 3;
    int32_t x = 50;
    int32_t y = 50;
    bool boxOff = true;
    bool smoothing = true;
    bool shadow = true;
};

LabelStyle LabelStyleOfItem(const ShowItem& item);

// Draws the label onto the target and returns the rectangle of its text.
Rect DrawLabelText(TextRenderer& text, Bitmap32& target, const std::string& caption,
                   const LabelStyle& style);

// Draws the item's caption onto the target and rebuilds the label overlay from it; an empty
// caption empties the overlay.
void DrawCaption(TextRenderer& text, const ShowItem& item, Bitmap32& target, TBitmapOverlay& label);

// The label with its alpha from the same label drawn on opaque black and on opaque white.
void RecoverAlpha(const Bitmap32& onBlack, const Bitmap32& onWhite, Bitmap32& result);

}  // namespace glimmerbox
