#pragma once
// The headline box over the show's pictures: the next headline laid out as HTML in a box of a
// pleasant 5 : 2 shape at one of seven anchors, with a half-white or no background and an
// optional shadow, drawn into each composed picture and kept as two overlays (background and
// text) that the picture's animation draws again. The show owns the headline list; the reader
// fills it in the background.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gfx/Bitmap32.h"
#include "gfx/text/TextRenderer.h"
#include "saver/net/Headlines.h"
#include "saver/overlays/BitmapOverlay.h"
#include "saver/overlays/OverlayStack.h"

namespace glimmerbox {

struct PackageHeader;
struct Platform;
class TRssReaderThread;

// The box's options as the package header stores them.
struct TickerStyle {
    bool transparent = false;  // RssTransparent non-zero: no background
    int32_t position = 0;      // RssPosition, the anchor code below
    int32_t margin = 0;        // RssMargin, pixels from the picture's edges
    bool antialias = false;
    bool shadow = false;
    uint32_t fontColour = 0;  // a Windows colour value
    std::string fontName;
    int32_t fontSize = 0;  // points
    bool italic = false;
    bool bold = false;
};

TickerStyle TickerStyleOfHeader(const PackageHeader& header);

// The top-left corner of a w x h box on a W x H picture: 0 centre, 1 top-left, 2 top-right,
// 3 top-centre, 4 bottom-left, 5 bottom-right, 6 bottom-centre, each `margin` from the edges
// it touches; any other code is the picture's corner, without the margin.
Point PlaceTickerBox(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h, int32_t margin);

// The markup of one headline: its title bold and a size larger, a line break, its description.
std::string HeadlineMarkup(const TRssItem& item);

// Lays out the headline's box for a W x H picture and renders the two overlays: the background
// and the text with its alpha. Returns false (both overlays emptied) when the box has no room.
bool RenderTickerBox(TextRenderer& text, const TRssItem& item, const TickerStyle& style, int32_t W,
                     int32_t H, TBitmapOverlay& background, TBitmapOverlay& textLayer);

// The ticker of one show: the headline list, its reader and the two overlays. Created only
// when the package has feeds and the user has not turned them off.
class Ticker {
  public:
    // Registers the overlays with the stack, which must outlive this object.
    Ticker(Platform& platform, const std::string& rssUrls, const PackageHeader& header,
           OverlayStack& stack);
    // Releases the reader (without waiting for it) and unregisters the overlays.
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Starts reading the feeds in the background.
    void StartReader();
    // Lets the reader go: a request in progress is cancelled and nothing more is merged.
    void ReleaseReader();

    // Takes the next headline and draws its box onto the picture being composed; without a
    // headline the picture gets no box and the overlays are emptied.
    void DrawTicker(Bitmap32& target);

    Headlines& Items() { return headlines_; }
    const TRssReaderThread* Reader() const { return reader_.get(); }
    // The headline drawn on the last composed picture, if any.
    const std::optional<TRssItem>& Shown() const { return shown_; }
    const TBitmapOverlay& Background() const { return background_; }
    const TBitmapOverlay& Text() const { return text_; }

  private:
    Platform& platform_;
    OverlayStack& stack_;
    TickerStyle style_;
    Headlines headlines_;
    std::unique_ptr<TRssReaderThread> reader_;
    TBitmapOverlay background_;
    TBitmapOverlay text_;
    std::optional<TRssItem> shown_;
};

}  // namespace glimmerbox
