// Feeds arbitrary text to the HTML-subset renderer, as a feed's headline and description reach
// it: measured, then drawn into a small picture, with the options taken from the first bytes.
// Nothing may crash, hang or touch memory outside the picture.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/overlays/HtmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    static FreeTypeTextRenderer text;
    static const Bitmap32 icon(16, 16, MakeColor32(200, 40, 40, 128));
    if (size < 2) {
        return 0;
    }
    const uint8_t flags = data[0];
    const int32_t width = 8 + data[1];
    std::string_view html(reinterpret_cast<const char*>(data + 2), size - 2);

    HtmlTextOptions options;
    options.wrap = (flags & 1) ? HtmlWrap::NoWrap : HtmlWrap::WordWrap;
    options.quality = (flags & 2) ? FontQuality::NonAntialiased : FontQuality::Antialiased;
    options.shadowOffset = (flags >> 2) & 3;
    options.lineSpacing = (flags >> 4) & 3;
    if (flags & 0x40) {
        options.systemIcon = [](std::string_view, SystemIconSize) { return &icon; };
    }
    Bitmap32 picture(width + 10, 120, kWhite32);
    HtmlCanvas canvas;
    canvas.target = &picture;
    canvas.font.face = (flags & 0x80) ? "Times New Roman" : "Verdana";
    canvas.font.size = 9;
    const Rect area{4, 2, width, 110};

    options.pass = HtmlPass::MeasureOnly;
    DrawHtmlText(text, canvas, html, area, options);
    options.pass = HtmlPass::Draw;
    DrawHtmlText(text, canvas, html, area, options);
    return 0;
}
