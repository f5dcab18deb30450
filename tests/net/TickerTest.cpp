/*
 * Tests the headline ticker from feed to screen. A show run fetches RSS feeds through a headless
 * HTTP stub, and the test records which headline each composed picture carried by wrapping the
 * show's DrawTicker hook. Whole recordings of frames and events check that disabled or failing
 * feeds leave the show unchanged. Other tests check that a silent server does not hold up the
 * exit, and that a batch reaching a reader already let go is dropped. The TickerBox fixture then
 * drives HeadlineMarkup, PlaceTickerBox and RenderTickerBox directly with a FreeType renderer,
 * checking layout, colours and shadow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/net/RssReaderThread.h"
#include "saver/net/Ticker.h"
#include "saver/show/Slideshow.h"
#include "tests/core/ShowHarness.h"

namespace glimmerbox::testing {
namespace {

// Background for DrawnOnGreen; any pixel that is no longer exactly this colour was changed by the
// box.
constexpr Color32 kGreen = MakeColor32(0, 160, 0);

// An RSS 2.0 document; each item is a title and a day of January 2026 (0: no date).
std::string Rss(const std::vector<std::pair<std::string, int>>& items) {
    // Only the items vary; the channel title is fixed.
    std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
    for (const auto& [title, day] : items) {
        // Titles are inserted without escaping, so they must be plain XML text; the description
        // and link repeat the title, which keeps each item's fields distinct.
        xml += "<item><title>" + title + "</title><description>About " + title +
               "</description><link>http://example.org/" + title + "</link>";
        // A day of 0 leaves out pubDate, which gives an undated item such as "C1" in the
        // failing-feed test.
        if (day > 0) {
            // Every item has the same hour, so the day alone orders them: day 5 gives "5 Jan 2026
            // 08:00:00 GMT".
            xml += "<pubDate>" + std::to_string(day) + " Jan 2026 08:00:00 GMT</pubDate>";
        }
        xml += "</item>";
    }
    return xml + "</channel></rss>";
}

// The feed list is stored as given, one URL per line. Callers override RssOrder, RssPosition and
// RssMargin.
sspack::PackageSpec TickerPackage(const std::string& feeds) {
    sspack::PackageSpec spec = SolidPictures(2);
    spec.strings[PackageString::RssUrls] = feeds;
    // In the first test's cases, 1 alternates the feeds in list order and 0 shows items newest
    // date first.
    spec.header.RssOrder = 1;
    // Anchor 6 is bottom centre, as the PlaceTickerBox cases show.
    spec.header.RssPosition = 6;
    spec.header.RssMargin = 10;
    spec.header.RssAntialias = true;
    spec.header.RssFontColor = 0xFFFFFF;
    spec.header.RssFontName = "Verdana";
    spec.header.RssFontSize = 12;
    return spec;
}

// The headline drawn on each picture composed, "" for a picture without a box. The first picture
// is composed before any headline has arrived and has none.
std::vector<std::string> RecordHeadlines(ShowRun& run) {
    // Held by shared pointer because the recording lambda stays installed in the show after this
    // function returns.
    auto shown = std::make_shared<std::vector<std::string>>();
    Slideshow& show = *run.window->Show();
    Ticker* ticker = run.window->HeadlineTicker();
    EXPECT_NE(ticker, nullptr);
    if (ticker == nullptr) {
        return {};
    }
    // Nothing is shown and no box is rendered before the run, which is why the first entry is "".
    EXPECT_FALSE(ticker->Shown().has_value());
    EXPECT_TRUE(ticker->Background().Bitmap.Empty());
    // The old hook is kept and called first, so the picture is still drawn, and the title is read
    // after the draw has chosen it.
    std::function<void(Bitmap32&)> draw = show.DrawTicker;
    show.DrawTicker = [draw, ticker, shown](Bitmap32& picture) {
        draw(picture);
        shown->push_back(ticker->Shown() ? ticker->Shown()->Title : "");
    };
    // Eight compositions give exactly the eight entries in each expected list.
    run.RunUntil(15000);  // compositions at 0, 2, 4, ... 14 seconds
    return *shown;
}

TEST(Ticker, TwoFeedsTakeTurnsInEitherOrderAndStartAgainAfterTheLast) {
    struct Case {
        int32_t rssOrder;
        std::vector<std::string> expected;
    };
    // Feed A's dates fall between feed B's, so the two orders differ everywhere.
    const Case cases[] = {
        {1, {"", "A1", "B1", "A2", "B2", "A3", "B3", "A1"}},
        {0, {"", "B1", "A1", "B2", "A2", "B3", "A3", "B1"}},
    };
    // Each case uses a fresh run, so the requests and items of one order never mix with the other.
    for (const Case& c : cases) {
        ShowRun run;
        // Empty and blank lines are feeds that cannot be read; the lines keep their numbers.
        sspack::PackageSpec spec =
            TickerPackage("http://a.example/feed\r\n\r\n   \nhttp://b.example/feed\n");
        spec.header.RssOrder = c.rssOrder;
        run.Package(spec);
        HeadlessHttp& http = run.headless.Http();
        // A's days (5, 3, 1) fall between B's (6, 4, 2). Newest first therefore gives B1, A1, B2,
        // A2, B3, A3, and after six headlines the turn starts again at the first.
        http.ServeBody("http://a.example/feed", Rss({{"A1", 5}, {"A2", 3}, {"A3", 1}}));
        http.ServeBody("http://b.example/feed", Rss({{"B1", 6}, {"B2", 4}, {"B3", 2}}));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        EXPECT_EQ(RecordHeadlines(run), c.expected) << "RssOrder " << c.rssOrder;

        std::vector<HttpRequest> requests = http.Requests();
        // Only two requests are made, because empty and blank lines are never fetched.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].url, "http://a.example/feed");
        EXPECT_EQ(requests[1].url, "http://b.example/feed");
        EXPECT_EQ(requests[0].userAgent, "Glimmerbox 5.0; RSS reader");
        EXPECT_EQ(requests[0].maxRedirects, 5);
        EXPECT_EQ(requests[0].timeoutMs, 10000u);
        const TRssItems& items = run.window->HeadlineTicker()->Items().Items();
        ASSERT_EQ(items.size(), 6u);
        for (const TRssItem& item : items) {
            // FeedIndex is the line number in the URL list, so B items carry 3, not 1.
            EXPECT_EQ(item.FeedIndex, item.Title[0] == 'A' ? 0 : 3) << item.Title;
            // ItemIndex is the 0-based position in its feed: "A1" gives '1' - '1' = 0.
            EXPECT_EQ(item.ItemIndex, item.Title[1] - '1') << item.Title;
        }
        EXPECT_TRUE(run.window->HeadlineTicker()->Reader()->Finished());
    }
}

// gone.example is never served, and bad.example answers HTML; both fail, and the reader still goes
// on to ok.example.
TEST(Ticker, AFeedThatFailsIsSkippedAndTheNextStillRead) {
    ShowRun run;
    run.Package(
        TickerPackage("http://gone.example/feed\nhttp://bad.example/feed\n"
                      "http://ok.example/feed"));
    HeadlessHttp& http = run.headless.Http();
    http.ServeBody("http://bad.example/feed", "<html>not a feed</html>");
    http.ServeBody("http://ok.example/feed", Rss({{"C1", 0}}));
    run.Start();
    std::vector<std::string> shown = RecordHeadlines(run);
    // The only headline is shown again at every turn after it arrives.
    EXPECT_EQ(shown, (std::vector<std::string>{"", "C1", "C1", "C1", "C1", "C1", "C1", "C1"}));
    EXPECT_EQ(http.Requests().size(), 3u);
}

// Every frame a show puts on screen, with the events, so that two runs can be compared.
struct Recording {
    std::vector<std::string> events;
    std::vector<std::vector<Color32>> frames;
};

// Runs a show for 9 s, presses Escape, and runs to 9.5 s. Each present is copied once, because the
// idle handler compares PresentCount with the last count it saw.
Recording Record(const sspack::PackageSpec& spec, const std::function<void(ShowRun&)>& prepare) {
    ShowRun run;
    run.Package(spec);
    prepare(run);
    Recording recording;
    uint64_t presents = 0;
    run.loop.AddIdleHandler([&](uint64_t, uint64_t) {
        // Only the first window is recorded.
        const HeadlessWindow& window = *run.display.Windows()[0];
        if (window.PresentCount() != presents) {
            presents = window.PresentCount();
            std::span<const Color32> pixels = window.Surface().Pixels();
            recording.frames.emplace_back(pixels.begin(), pixels.end());
        }
    });
    run.Start();
    run.RunUntil(9000);
    run.Key(9000, key::kEscape);
    run.RunUntil(9500);
    // Events are turned into JSON strings so that two runs compare with plain equality.
    for (const ShowEvent& event : run.recorder.Events()) {
        recording.events.push_back(ShowEventJson(event));
    }
    return recording;
}

TEST(Ticker, AShowWithoutHeadlinesIsTheShowWithoutFeeds) {
    sspack::PackageSpec plain = SolidPictures(3);
    plain.strings[PackageString::Effect] = "\x73";  // a crossfade: many frames per change
    const Recording without = Record(plain, [](ShowRun&) {});
    // A crossfade yields many frames, so equal recordings compare more than a few frames.
    ASSERT_GT(without.frames.size(), 10u);
    ASSERT_FALSE(without.events.empty());

    // Here the feed is served and readable, so only DisableRSS can keep the box away.
    sspack::PackageSpec disabled = plain;
    disabled.strings[PackageString::RssUrls] = "http://a.example/feed";
    disabled.header.DisableRSS = true;
    sspack::PackageSpec failing = plain;
    // a answers 404 and b is never served, so no feed yields a headline.
    failing.strings[PackageString::RssUrls] = "http://a.example/feed\nhttp://b.example/feed";
    auto serveFeed = [](ShowRun& run) {
        run.headless.Http().ServeBody("http://a.example/feed", Rss({{"A1", 1}}));
    };
    auto serveErrors = [](ShowRun& run) {
        run.headless.Http().ServeBody("http://a.example/feed", "gone", 404);
    };
    struct Case {
        const char* name;
        // A reference to the local specs above, which outlive the cases.
        const sspack::PackageSpec& spec;
        std::function<void(ShowRun&)> prepare;
    };
    const Case cases[] = {
        {"turned off by the user", disabled, serveFeed},
        {"every feed fails", failing, serveErrors},
    };
    for (const Case& c : cases) {
        const Recording run = Record(c.spec, c.prepare);
        EXPECT_EQ(run.events, without.events) << c.name;
        // EXPECT_TRUE on == keeps a mismatch from printing every pixel of every frame.
        EXPECT_TRUE(run.frames == without.frames) << c.name;
    }
}

TEST(Ticker, AServerThatNeverAnswersDoesNotHoldTheEndOfTheShow) {
    // Held by pointer so that the window, the workers and the run can be torn down in this order.
    auto run = std::make_unique<ShowRun>();
    run->Package(TickerPackage("http://silent.example/feed\nhttp://later.example/feed"));
    // ServeNothing leaves the request unanswered, so only the 10 s time-out or the reader's
    // release could end it.
    run->headless.Http().ServeNothing("http://silent.example/feed");
    run->headless.Http().ServeBody("http://later.example/feed", Rss({{"L1", 1}}));
    run->Start();
    run->Key(3000, key::kEscape);
    run->RunUntil(60000);
    EXPECT_TRUE(run->Exited());
    const std::vector<ShowEvent> exits = run->recorder.Of("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].t, 3000u);
    // Releasing the window releases the reader; draining the workers then lets its thread end.
    run->window.reset();
    run->loop.DrainWorkers();
    // The request ended when the show let the reader go, long before its time-out, and the
    // reader stopped without reading the next feed.
    EXPECT_LT(run->clock.ElapsedMs(), 3000u + 1000u);
    // The second feed is never requested.
    EXPECT_EQ(run->headless.Http().Requests().size(), 1u);
    run.reset();
}

TEST(Ticker, ABatchArrivingAfterTheReaderWasLetGoIsDropped) {
    ShowRun run;
    HeadlessHttp& http = run.headless.Http();
    http.ServeBody("http://a.example/feed", Rss({{"A1", 1}}));
    http.ServeBody("http://b.example/feed", Rss({{"B1", 1}}));
    // The reader is built on its own, without a show, with the Headlines object it delivers into.
    Headlines headlines(HeadlineOrder::FeedOrder);
    auto reader = std::make_unique<TRssReaderThread>(
        run.loop, http, run.clock, "http://a.example/feed\nhttp://b.example/feed", headlines);
    reader->Start();
    // The worker has fetched the first feed and waits for the main thread to take the batch.
    run.clock.WaitUntilWorkersIdle();
    // Destroying the reader before the main loop takes the batch must discard that batch.
    reader.reset();
    run.loop.DrainWorkers();
    EXPECT_TRUE(headlines.Empty());
    // The reader stopped after its first feed.
    EXPECT_EQ(http.Requests().size(), 1u);

    // The same Headlines object is reused; a reader that is kept alive does deliver, so the empty
    // result above came from the release.
    TRssReaderThread whole(run.loop, http, run.clock, "http://a.example/feed", headlines);
    whole.Start();
    run.loop.DrainWorkers();
    EXPECT_TRUE(whole.Finished());
    ASSERT_EQ(headlines.Items().size(), 1u);
    EXPECT_EQ(headlines.Items()[0].Title, "A1");
}

// ---- the box ----

class TickerBox : public ::testing::Test {
  protected:
    // The same settings as TickerPackage writes into the package header.
    TickerStyle Style() const {
        TickerStyle style;
        style.position = 6;
        style.margin = 10;
        style.antialias = true;
        style.fontColour = 0xFFFFFF;
        style.fontName = "Verdana";
        style.fontSize = 12;
        return style;
    }
    static TRssItem Item(std::string title, std::string description) {
        TRssItem item;
        item.Title = std::move(title);
        item.Description = std::move(description);
        return item;
    }
    // The width of one space in the style's font, plus 7. The tests use it to recover the text
    // area from the box bounds: width is text + p + 7 and height is text + 2p.
    int32_t Padding(const TickerStyle& style) {
        FontDesc font;
        font.face = style.fontName;
        font.size = style.fontSize;
        font.style = style.bold ? kFontBold : 0u;
        font.quality = style.antialias ? FontQuality::Antialiased : FontQuality::NonAntialiased;
        return text.MeasureLine(font, " ").width + 7;
    }

    // RenderTickerBox fills background with the box and layer with the text; each test gets fresh
    // overlays.
    FreeTypeTextRenderer text;
    TBitmapOverlay background;
    TBitmapOverlay layer;
};

TEST_F(TickerBox, TheMarkupPutsTheTitleOverTheDescriptionAndDropsOuterBlanks) {
    // The title becomes bold and big, then a line break; the empty description adds nothing.
    EXPECT_EQ(HeadlineMarkup(Item("Title", "")), "<b><big>Title</big></b><br />");
    // The title's leading space is kept, while the description loses its trailing whitespace.
    EXPECT_EQ(HeadlineMarkup(Item(" Title", "Body \r\n\t")), "<b><big> Title</big></b><br />Body");
}

TEST_F(TickerBox, TheAnchorsAndTheCornerForAnyOtherCode) {
    struct Case {
        int32_t anchor;
        Point expected;
    };
    // 400 x 300 picture, 100 x 40 box, margin 10.
    const Case cases[] = {
        {0, {150, 130}}, {1, {10, 10}},   {2, {290, 10}}, {3, {150, 10}}, {4, {10, 250}},
        {5, {290, 250}}, {6, {150, 250}}, {9, {0, 0}},    {-1, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceTickerBox(c.anchor, 400, 300, 100, 40, 10), c.expected) << c.anchor;
    }
    // Odd differences halve toward zero.
    EXPECT_EQ(PlaceTickerBox(0, 101, 51, 200, 100, 0), (Point{-49, -24}));
}

TEST_F(TickerBox, AShortHeadlineGetsABoxOfFiveToTwo) {
    TickerStyle style = Style();
    ASSERT_TRUE(RenderTickerBox(text,
                                Item("Harbour news",
                                     "The ferry runs again from Monday, the "
                                     "first boat leaves at seven in the morning "
                                     "and the last one at ten at night."),
                                style, 800, 600, background, layer));
    const int32_t p = Padding(style);
    const Rect box = background.GetBounds();
    // From the padding rule: text width is box width minus p minus 7, and text height is box
    // height minus 2p.
    const int32_t textWidth = box.Width() - p - 7;
    const int32_t textHeight = box.Height() - 2 * p;
    // Narrower than the picture allows, and near the 5 : 2 shape (word wrap rounds it).
    EXPECT_LT(box.Width(), 800 - 2 * 10);
    const double ratio = static_cast<double>(textWidth) / textHeight;
    // The bounds are loose around 2.5, because line breaks fall on whole words.
    EXPECT_GT(ratio, 1.2);
    EXPECT_LT(ratio, 5.0);
    // Bottom centre, the margin from the bottom.
    EXPECT_EQ(box.bottom, 600 - 10);
    // Centred: left = (800 - width) / 2.
    EXPECT_EQ(box.left, (800 - box.Width()) / 2);
    EXPECT_EQ(layer.GetBounds(), box);
    // The whole box background is one uniform value.
    for (Color32 pixel : background.Bitmap.Pixels()) {
        ASSERT_EQ(pixel, 0x7FFFFFFFu);
    }
}

TEST_F(TickerBox, ALongDescriptionTakesTheWholeHeightAndIsCut) {
    std::string words;
    // Four hundred words are far more than fit, so the box must take the full height.
    for (int32_t i = 0; i < 400; ++i) {
        words += "word" + std::to_string(i) + " ";
    }
    TickerStyle style = Style();
    style.position = 1;
    ASSERT_TRUE(RenderTickerBox(text, Item("Long", words), style, 320, 240, background, layer));
    // Anchor 1 at margin 10 in a 320 x 240 picture: the box spans 10..310 by 10..230 and the text
    // is cut at the bottom.
    EXPECT_EQ(background.GetBounds(), (Rect{10, 10, 310, 230}));
}

TEST_F(TickerBox, AnItemWithoutDescriptionShowsItsTitle) {
    TickerStyle style = Style();
    ASSERT_TRUE(
        RenderTickerBox(text, Item("Only a title", ""), style, 400, 300, background, layer));
    int32_t covered = 0;
    for (Color32 pixel : layer.Bitmap.Pixels()) {
        // Counts layer pixels with any alpha; more than 20 shows the title was drawn.
        covered += AlphaOf(pixel) != 0;
    }
    EXPECT_GT(covered, 20);
    // Without any text at all there is still a box, and nothing breaks.
    EXPECT_TRUE(RenderTickerBox(text, Item("", ""), style, 400, 300, background, layer));
    EXPECT_FALSE(background.Bitmap.Empty());
}

TEST_F(TickerBox, NoRoomMeansNoBox) {
    TickerStyle style = Style();
    // A margin of 500 leaves no room in a 400 x 300 picture, so nothing is rendered.
    style.margin = 500;
    EXPECT_FALSE(RenderTickerBox(text, Item("T", "D"), style, 400, 300, background, layer));
    EXPECT_TRUE(background.Bitmap.Empty());
    EXPECT_TRUE(layer.Bitmap.Empty());
}

// Draws the box over a green picture, as the show does.
Bitmap32 DrawnOnGreen(const TBitmapOverlay& background, const TBitmapOverlay& layer) {
    Bitmap32 picture(400, 300, kGreen);
    background.DrawTo(picture);
    layer.DrawTo(picture);
    return picture;
}

TEST_F(TickerBox, TransparentWithoutShadowShowsOnlyTheText) {
    TickerStyle style = Style();
    style.transparent = true;
    ASSERT_TRUE(
        RenderTickerBox(text, Item("Title", "Plain words"), style, 400, 300, background, layer));
    for (Color32 pixel : background.Bitmap.Pixels()) {
        // A transparent box without shadow has an all-zero background, so drawing it changes
        // nothing.
        ASSERT_EQ(pixel, 0u);
    }
    const Bitmap32 picture = DrawnOnGreen(background, layer);
    int32_t changed = 0;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const bool inText = layer.GetBounds().Contains(x, y) &&
                                AlphaOf(layer.Bitmap.Pixel(x - layer.Left, y - layer.Top)) != 0;
            if (!inText) {
                ASSERT_EQ(picture.Pixel(x, y), kGreen) << x << "," << y;
            } else {
                changed += picture.Pixel(x, y) != kGreen;
            }
        }
    }
    EXPECT_GT(changed, 20);
}

TEST_F(TickerBox, LinksAreBlueAndTheShadowIsBlackAndOffset) {
    TickerStyle style = Style();
    style.transparent = true;
    // Without antialiasing, link pixels are exactly blue and shadow pixels exactly black, so they
    // can be counted by equality.
    style.antialias = false;
    const TRssItem item = Item("T", "<a href=\"http://x\">LINK LINK</a>");
    auto count = [](const Bitmap32& picture, auto predicate) {
        int32_t n = 0;
        for (Color32 pixel : picture.Pixels()) {
            n += predicate(pixel);
        }
        return n;
    };
    auto blue = [](Color32 c) { return c == MakeColor32(0, 0, 255); };
    auto black = [](Color32 c) { return c == kBlack32; };

    ASSERT_TRUE(RenderTickerBox(text, item, style, 400, 300, background, layer));
    Bitmap32 plain = DrawnOnGreen(background, layer);
    EXPECT_GT(count(plain, blue), 20);
    EXPECT_EQ(count(plain, black), 0);

    // Rendering again into the same overlays replaces the plain box.
    style.shadow = true;
    ASSERT_TRUE(RenderTickerBox(text, item, style, 400, 300, background, layer));
    Bitmap32 shadowed = DrawnOnGreen(background, layer);
    EXPECT_GT(count(shadowed, black), 20);
    // The text itself is drawn over its shadow: every blue pixel of the plain box is still blue,
    // and each has a black or blue pixel below-right of it.
    for (int32_t y = 0; y + 1 < plain.Height(); ++y) {
        for (int32_t x = 0; x + 1 < plain.Width(); ++x) {
            if (blue(plain.Pixel(x, y))) {
                ASSERT_TRUE(blue(shadowed.Pixel(x, y))) << x << "," << y;
                const Color32 below = shadowed.Pixel(x + 1, y + 1);
                ASSERT_TRUE(black(below) || blue(below)) << x << "," << y;
            }
        }
    }
}

TEST(Ticker, PositionNineSitsInTheCornerOverEveryFrame) {
    ShowRun run("400x300");
    sspack::PackageSpec spec = TickerPackage("http://a.example/feed");
    // Anchor 9 with margin 25 still lands at (0, 0), because that code ignores the margin.
    spec.header.RssPosition = 9;
    spec.header.RssMargin = 25;
    run.Package(spec);
    run.headless.Http().ServeBody("http://a.example/feed", Rss({{"Corner", 1}}));
    run.Start();
    // By 3.5 s the headline has arrived and a picture has been composed with its box.
    run.RunUntil(3500);
    const TBitmapOverlay& box = run.window->HeadlineTicker()->Background();
    ASSERT_FALSE(box.Bitmap.Empty());
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Top, 0);
    // Half-white over the picture at the corner, the picture itself beyond the box, after the
    // animation has drawn the picture again with its overlays.
    const Color32 corner = run.ScreenPixel(0, 0, 0);
    const Color32 item = ItemColour(1);
    // Blending to half white lands midway between the item colour and 255; the tolerance of 2
    // covers rounding.
    EXPECT_NEAR(RedOf(corner), (RedOf(item) + 255) / 2, 2);
    EXPECT_NEAR(GreenOf(corner), (GreenOf(item) + 255) / 2, 2);
    // The picture centre lies outside the box, since the box is under 200 px wide, and keeps the
    // item colour.
    EXPECT_EQ(run.ScreenPixel(0, 200, 150), item);
    EXPECT_LT(box.Width(), 200);
}

}  // namespace
}  // namespace glimmerbox::testing
