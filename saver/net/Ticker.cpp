/*
 * Lays out the next headline as an HTML box and draws it onto each composed picture. The header's
 * Rss fields become a TickerStyle; RenderTickerBox measures the markup, reshapes the box toward 5
 * : 2, places it with PlaceTickerBox and fills the two overlays. The Ticker owns the headline
 * list, the reader that fills it and both overlays, which it registers with the stack on
 * construction and removes on destruction. DrawTicker runs once per picture and takes a fresh
 * headline each time.
 */
#include "saver/net/Ticker.h"

#include <algorithm>
#include <cmath>

#include "common/Trace.h"
#include "platform/Platform.h"
#include "saver/net/RssReaderThread.h"
#include "saver/overlays/Caption.h"
#include "saver/overlays/HtmlText.h"
#include "saver/package/PackageHeader.h"

namespace glimmerbox {

namespace {

// Room right of the text, and what the padding adds to a blank's width.
constexpr int32_t kRightPad = 7;
// A white at half alpha lets the picture show through the box.
constexpr Color32 kHalfWhite = 0x7FFFFFFFu;
constexpr Color32 kLinkBlue = MakeColor32(0, 0, 255);
// The box's base font stays in the sizes the HTML renderer draws, so a hostile size cannot make
// the padding (a blank's width) larger than the picture.
constexpr int32_t kMinPoints = 1;
constexpr int32_t kMaxPoints = 200;

FontDesc BaseFont(const TickerStyle& style) {
    FontDesc font;
    font.face = style.fontName;
    // Clamped to 1..200 points, so a stored size of 0 draws at 1 and one of 500 at 200.
    font.size = std::clamp(style.fontSize, kMinPoints, kMaxPoints);
    font.style = (style.bold ? kFontBold : 0u) | (style.italic ? kFontItalic : 0u);
    font.colour = Color32FromWindows(style.fontColour);
    font.quality = style.antialias ? FontQuality::Antialiased : FontQuality::NonAntialiased;
    return font;
}

bool IsBlankOrControl(char c) {
    // The cast keeps bytes 0x80 and up, such as UTF-8 continuation bytes, from being trimmed as if
    // negative.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

TickerStyle TickerStyleOfHeader(const PackageHeader& header) {
    TickerStyle style;
    style.transparent = header.RssTransparent != 0;
    style.position = header.RssPosition;
    style.margin = header.RssMargin;
    style.antialias = header.RssAntialias;
    style.shadow = header.RssShadow;
    style.fontColour = header.RssFontColor;
    style.fontName = header.RssFontName;
    style.fontSize = header.RssFontSize;
    style.italic = header.RssItalic;
    style.bold = header.RssBold;
    return style;
}

// Works in 64 bits so W - margin - w cannot overflow. For example, anchor 5 with W 800, w 200 and
// margin 10 gives left 590.
Point PlaceTickerBox(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h, int32_t margin) {
    const int64_t m = margin;
    const int64_t centreX = (int64_t{W} - w) / 2;
    const int64_t centreY = (int64_t{H} - h) / 2;
    const int64_t right = int64_t{W} - m - w;
    const int64_t bottom = int64_t{H} - m - h;
    int64_t left = 0;
    int64_t top = 0;
    switch (anchor) {
        case 0:
            left = centreX;
            top = centreY;
            break;
        case 1:
            left = m;
            top = m;
            break;
        case 2:
            left = right;
            top = m;
            break;
        case 3:
            left = centreX;
            top = m;
            break;
        case 4:
            left = m;
            top = bottom;
            break;
        case 5:
            left = right;
            top = bottom;
            break;
        case 6:
            left = centreX;
            top = bottom;
            break;
        default:
            break;
    }
    // The clamp keeps the result inside int32 for any inputs.
    constexpr int64_t kFarAway = int64_t{1} << 28;
    return {static_cast<int32_t>(std::clamp(left, -kFarAway, kFarAway)),
            static_cast<int32_t>(std::clamp(top, -kFarAway, kFarAway))};
}

std::string HeadlineMarkup(const TRssItem& item) {
    std::string html = "<b><big>" + item.Title + "</big></b><br />" + item.Description;
    auto first = std::find_if_not(html.begin(), html.end(), IsBlankOrControl);
    auto last = std::find_if_not(html.rbegin(), html.rend(), IsBlankOrControl).base();
    // When every byte is blank, first reaches end and last reaches begin; the comparison yields an
    // empty string then.
    return first < last ? std::string(first, last) : std::string();
}

bool RenderTickerBox(TextRenderer& text, const TRssItem& item, const TickerStyle& style, int32_t W,
                     int32_t H, TBitmapOverlay& background, TBitmapOverlay& textLayer) {
    auto noBox = [&] {
        background.SetBounds({});
        textLayer.SetBounds({});
        return false;
    };
    const std::string html = HeadlineMarkup(item);
    FontDesc font = BaseFont(style);
    // A margin past the picture leaves no room, which the checks below find; a negative one
    // would widen the box past the picture, so it counts as none.
    const int32_t m = std::clamp(style.margin, 0, std::max({W, H, 0}));
    // Padding is one blank's width plus kRightPad. It pads the left, top and bottom; the right
    // gets only kRightPad.
    const int32_t p = text.MeasureLine(font, " ").width + kRightPad;
    // With W 800, H 600, margin 10 and padding 12, this is {22, 22, 783, 578}.
    const Rect available{m + p, m + p, W - m - kRightPad, H - m - p};
    if (available.Empty()) {
        return noBox();
    }

    HtmlCanvas canvas;
    canvas.font = font;
    HtmlTextOptions options;
    options.wrap = HtmlWrap::WordWrap;
    options.quality = font.quality;
    options.resolutionFactor = 1.0;
    HtmlTextOptions measuring = options;
    measuring.pass = HtmlPass::MeasureOnly;

    const HtmlTextResult full = DrawHtmlText(text, canvas, html, available, measuring);
    const int32_t tw = full.XSize;
    // The height is at least 1, so the product under the square root is not zero merely because
    // the text has no height.
    int32_t th = std::max(full.YSize, 1);
    Rect area = available;
    // The width of a box of the same area whose sides are 5 : 2.
    const double d = tw > 0 ? std::nearbyint(std::sqrt(2.5 * tw * th)) : 0.0;
    if (d < available.Width()) {
        Rect narrow = available;
        narrow.right = available.left + static_cast<int32_t>(d);
        const HtmlTextResult shaped = DrawHtmlText(text, canvas, html, narrow, measuring);
        // If the narrow layout would be taller than the room, the full width is kept and the
        // height is capped at the room instead.
        if (shaped.YSize > available.Height()) {
            th = available.Height();
        } else {
            area = narrow;
            th = shaped.YSize;
        }
    }
    area.bottom = std::min(area.top + th, available.bottom);

    // These add the padding back around the text area: p on the left, kRightPad on the right, and
    // p at the top and the bottom.
    const int32_t w = area.Width() + p + kRightPad;
    const int32_t h = area.Height() + 2 * p;
    const Point at = PlaceTickerBox(style.position, W, H, w, h, m);
    const Rect box{at.x, at.y, at.x + w, at.y + h};

    background.SetBounds(box);
    // A transparent style clears to 0, so only the text shows.
    background.Bitmap.Clear(style.transparent ? 0 : kHalfWhite);

    // The same text is drawn over black and over white, and RecoverAlpha is given both scratches
    // to fill the text layer.
    Bitmap32 onBlack(w, h, kBlack32);
    Bitmap32 onWhite(w, h, kWhite32);
    const Rect inside{p, p, w - kRightPad, h};
    auto drawOnBoth = [&](const HtmlCanvas& pen, const Rect& where) {
        for (Bitmap32* scratch : {&onBlack, &onWhite}) {
            HtmlCanvas on = pen;
            on.target = scratch;
            DrawHtmlText(text, on, html, where, options);
        }
    };
    // The shadow goes first, one pixel right and down, with links in black too, so the real text
    // covers it.
    if (style.shadow) {
        HtmlCanvas shadow = canvas;
        shadow.font.colour = kBlack32;
        options.linkColour = kBlack32;
        drawOnBoth(shadow, inside.Offset(1, 1));
    }
    // This is reset because the shadow pass set the link colour to black in the shared options.
    options.linkColour = kLinkBlue;
    drawOnBoth(canvas, inside);
    RecoverAlpha(onBlack, onWhite, textLayer.Bitmap);
    textLayer.Left = box.left;
    textLayer.Top = box.top;
    return true;
}

Ticker::Ticker(Platform& platform, const std::string& rssUrls, const PackageHeader& header,
               OverlayStack& stack)
    : platform_(platform),
      stack_(stack),
      style_(TickerStyleOfHeader(header)),
      headlines_(HeadlineOrderOf(header.RssOrder)) {
    // Without all three services there is no reader, and StartReader and ReleaseReader do nothing.
    if (platform_.loop != nullptr && platform_.http != nullptr && platform_.clock != nullptr) {
        reader_ = std::make_unique<TRssReaderThread>(*platform_.loop, *platform_.http,
                                                     *platform_.clock, rssUrls, headlines_);
    }
    // The background under the text, both above the caption.
    stack_.Add(OverlayLayer::Ticker, background_, TransitionFrames::Skip);
    // If the second Add throws, the background already registered is taken off the stack before
    // the exception leaves the constructor.
    try {
        stack_.Add(OverlayLayer::Ticker, text_, TransitionFrames::Skip);
    } catch (...) {
        stack_.Remove(background_);
        throw;
    }
}

Ticker::~Ticker() {
    // The reader is released first, so the worker has no list to merge into once headlines_ is
    // destroyed.
    ReleaseReader();
    stack_.Remove(text_);
    stack_.Remove(background_);
}

void Ticker::StartReader() {
    if (reader_) {
        reader_->Start();
    }
}

void Ticker::ReleaseReader() {
    if (reader_) {
        reader_->Release();
    }
}

void Ticker::DrawTicker(Bitmap32& target) {
    // Every picture consumes one headline, and shown_ is replaced even when no box can be drawn.
    shown_ = headlines_.TakeNext();
    // A box left over from an earlier picture must not stay on this one.
    if (!shown_ || platform_.text == nullptr ||
        !RenderTickerBox(*platform_.text, *shown_, style_, target.Width(), target.Height(),
                         background_, text_)) {
        // Both overlays are also emptied when there is no text renderer.
        background_.SetBounds({});
        text_.SetBounds({});
        return;
    }
    background_.DrawTo(target);
    text_.DrawTo(target);
}

}  // namespace glimmerbox
