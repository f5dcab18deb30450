/*
 * Tests the analog clock and month calendar overlays in two settings. First each runs alone over a
 * map-backed data provider and a settable clock, then inside whole shows built from packages.
 * FixedClock returns a local time the test sets directly and a millisecond counter that Sleep
 * advances. MapProvider answers the overlays' named-entry lookups from a map and keeps integers as
 * four bytes. The clock and calendar entries are built once and used both by the provider and as
 * named package entries, so the standalone and in-show tests draw from the same pictures. Some
 * checks compare results with stored golden images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "common/Bytes.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/overlays/AnalogClock.h"
#include "saver/overlays/ClockCalendarEntries.h"
#include "saver/overlays/ClockCalendarOverlays.h"
#include "saver/overlays/MonthCalendar.h"
#include "saver/overlays/SaverDataProvider.h"
#include "saver/package/SaverPackage.h"
#include "saver/show/Slideshow.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

constexpr Color32 kRed = MakeColor32(255, 0, 0);
constexpr Color32 kGreen = MakeColor32(0, 255, 0);
constexpr Color32 kBlue = MakeColor32(0, 0, 255);
// The face is 40 pixels square. Each hand bitmap has the same size, so a hand turns about the
// face's centre.
constexpr int32_t kFace = 40;

class FixedClock : public Clock {
  public:
    uint32_t MsClock() override { return ms; }
    LocalDateTime Now() override { return now; }
    // Sleep advances only the millisecond counter, never `now`, so the local time changes only
    // when a test assigns it.
    void Sleep(uint32_t duration) override { ms += duration; }

    uint32_t ms = 0;
    // Starts at noon on the first of January 2026.
    LocalDateTime now{2026, 1, 1, 12, 0, 0, 0, 4};
};

class MapProvider : public TOverlayDataProvider {
  public:
    // Rewinds the stream to position 0 so the reader starts at the entry's first byte.
    bool LoadStream(MemoryStream& stream, std::string_view name) override {
        auto found = entries.find(std::string(name));
        if (found == entries.end()) {
            return false;
        }
        stream.data = found->second;
        stream.position = 0;
        return true;
    }
    bool LoadString(std::string& text, std::string_view name) override {
        auto found = entries.find(std::string(name));
        if (found == entries.end()) {
            return false;
        }
        text.assign(found->second.begin(), found->second.end());
        return true;
    }
    bool LoadInteger(int32_t& value, std::string_view name) override {
        auto found = entries.find(std::string(name));
        // An entry counts as an integer only when it is exactly four bytes long; any other length
        // reads as missing, as the two-byte aspect below relies on.
        if (found == entries.end() || found->second.size() != 4) {
            return false;
        }
        value = LoadInt32(found->second, 0);
        return true;
    }
    bool HasEntry(std::string_view name) override { return entries.contains(std::string(name)); }

    // Stores through StoreInt32 so that LoadInteger, which reads with LoadInt32, round-trips the
    // value.
    void Integer(std::string_view name, int32_t value) {
        Bytes bytes(4);
        StoreInt32(bytes, 0, value);
        entries[std::string(name)] = bytes;
    }

    std::map<std::string, Bytes> entries;
};

// A hand of the face's size: a bar from the centre towards 12 o'clock.
Bitmap32 Hand(int32_t length, Color32 colour) {
    Bitmap32 hand(kFace, kFace, 0);
    // A bar 2 pixels wide (x 19 to 21) rising from the centre row 20. For example, length 18
    // covers rows 2 to 20.
    hand.FillRect({kFace / 2 - 1, kFace / 2 - length, kFace / 2 + 1, kFace / 2}, colour);
    return hand;
}

// A white face, opaque except for a transparent band at the right (x >= 30), with a red second,
// green minute and blue hour hand.
std::map<std::string, Bytes> ClockEntries() {
    Bitmap32 face(kFace, kFace, kWhite32);
    // Clears the band x 30 to 40 to transparent, so any hand part drawn there must not show.
    face.FillRect({30, 0, kFace, kFace}, 0);
    return {{std::string(entries::kClockFace), PicturePng(face)},
            {std::string(entries::kClockSecondHand), PicturePng(Hand(18, kRed))},
            {std::string(entries::kClockMinuteHand), PicturePng(Hand(14, kGreen))},
            {std::string(entries::kClockHourHand), PicturePng(Hand(9, kBlue))}};
}

// A new clock is built for each call, so the hands are composed for `at` alone. Drawing once onto
// a 100 by 100 target fills the composed face that is returned.
Bitmap32 Composed(MapProvider& provider, FixedClock& clock, LocalDateTime at) {
    clock.now = at;
    TOverlayAnimationAnalogClock analog(provider, clock);
    Bitmap32 target(100, 100, kBlack32);
    analog.Draw(target, UseDevice::No, 0, ScreenKind::First);
    return analog.Composed();
}

TEST(AnalogClock, HandAnglesFollowTheLocalTime) {
    struct Case {
        LocalDateTime time;
        double hour, minute, second;  // degrees, modulo a full turn
    } cases[] = {
        {{2026, 1, 1, 3, 30, 0}, 105, 180, 0},
        {{2026, 1, 1, 15, 0, 0}, 90, 0, 0},
        {{2026, 1, 1, 3, 0, 0}, 90, 0, 0},
        {{2026, 1, 1, 0, 0, 45}, 0, 4.5, 270},
        {{2026, 1, 1, 23, 59, 59}, 359.5, 359.9, 354},
    };
    // Hour is 30 degrees an hour, minute 6 degrees a minute, second 6 degrees a second. At 3:30
    // this gives 3.5 * 30 = 105 for the hour and 30 * 6 = 180 for the minute. At 23:59:59 the
    // minute hand is 354 + 59/60 * 6 = 359.9, and the hour hand is 330 + 29.5 = 359.5, so seconds
    // move the minute hand but not the hour hand.
    for (const Case& c : cases) {
        HandAngles angles = HandAnglesAt(c.time);
        // fmod folds a full turn back to 0, so 15:00 and 3:00 both come out as 90.
        auto degrees = [](double radians) {
            return std::fmod(radians * 180 / std::numbers::pi, 360.0);
        };
        EXPECT_NEAR(degrees(angles.hour), c.hour, 1e-9) << c.time.hour << ":" << c.time.minute;
        EXPECT_NEAR(degrees(angles.minute), c.minute, 1e-9) << c.time.minute;
        EXPECT_NEAR(degrees(angles.second), c.second, 1e-9) << c.time.second;
    }
}

TEST(AnalogClock, HandsTurnAboutTheCentreAndShowOnlyOnTheFace) {
    MapProvider provider;
    provider.entries = ClockEntries();
    FixedClock clock;

    // 3:30:00: the second hand up, the minute hand down, the hour hand between 3 and 4.
    Bitmap32 half = Composed(provider, clock, {2026, 1, 1, 3, 30, 0});
    // The red second hand of length 18 stands upright from row 20, so (20, 4) lies on it.
    EXPECT_EQ(half.Pixel(20, 4), kRed);
    // Turned 180 degrees, the green minute hand of length 14 runs down from row 20 to about row
    // 34, covering (20, 31).
    EXPECT_EQ(half.Pixel(20, 31), kGreen);
    EXPECT_EQ(half.Pixel(20, 10), kRed);  // the second hand lies over the others
    EXPECT_EQ(half.Pixel(26, 21), kBlue);
    // Left of the centre, no hand passes at 3:30, so the white face shows.
    EXPECT_EQ(half.Pixel(10, 20), kWhite32);

    // The same hour in the afternoon looks the same.
    EXPECT_EQ(Composed(provider, clock, {2026, 1, 1, 15, 0, 0}),
              Composed(provider, clock, {2026, 1, 1, 3, 0, 0}));

    // At 0:15:00 the minute hand points into the face's transparent band: it shows up to its
    // edge and not beyond.
    clock.now = {2026, 1, 1, 0, 15, 0};
    TOverlayAnimationAnalogClock analog(provider, clock);
    Bitmap32 target(kFace, kFace, kBlack32);
    analog.Draw(target, UseDevice::No, 0, ScreenKind::First);
    // At 0:15 the minute hand points right along row 20. At x 28 it is still over the opaque face.
    EXPECT_EQ(target.Pixel(28, 20), kGreen);
    // Columns from 30 onwards lie in the transparent band, so the hand is cut off there and the
    // black target shows.
    EXPECT_EQ(target.Pixel(31, 20), kBlack32);
    EXPECT_EQ(target.Pixel(33, 20), kBlack32);
}

TEST(AnalogClock, ComposesOnlyWhenTheSecondChanges) {
    MapProvider provider;
    provider.entries = ClockEntries();
    // Position 5 is the bottom right corner; spacing 7 is its distance from both edges.
    provider.Integer(entries::kClockPosition, 5);
    provider.Integer(entries::kClockSpacing, 7);
    FixedClock clock;
    TOverlayAnimationAnalogClock analog(provider, clock);
    ASSERT_TRUE(analog.Active());
    Bitmap32 target(200, 100, kBlack32);
    analog.Draw(target, UseDevice::No, 0, ScreenKind::First);
    // Bottom right, 7 pixels from both edges.
    EXPECT_EQ(analog.Face().Left, 200 - kFace - 7);
    EXPECT_EQ(analog.Face().Top, 100 - kFace - 7);
    EXPECT_EQ(target.Pixel(200 - kFace - 7, 100 - kFace - 7), kWhite32);
    clock.now.millisecond = 900;
    // Only the millisecond changed, still within second 0, so no new composition happens.
    analog.Draw(target, UseDevice::No, 16, ScreenKind::First);
    EXPECT_EQ(analog.RenderCount(), 1);
    clock.now.second = 1;
    analog.Draw(target, UseDevice::No, 17, ScreenKind::First);
    // A new second forces the second composition.
    EXPECT_EQ(analog.RenderCount(), 2);
    // RunTime is the sum of the elapsed times passed to Draw: 0 + 16 + 17 = 33.
    EXPECT_EQ(analog.RunTime(), 33);
}

TEST(AnalogClock, GoldenAtAFixedTime) {
    MapProvider provider;
    provider.entries = ClockEntries();
    FixedClock clock;
    EXPECT_TRUE(MatchesGolden(Composed(provider, clock, {2026, 1, 1, 10, 8, 42}),
                              "overlays/clock-10-08-42", {2, 0.0}));
}

TEST(AnalogClock, MissingOrDamagedFaceLeavesItInactive) {
    FixedClock clock;
    MapProvider handsOnly;
    handsOnly.entries = ClockEntries();
    handsOnly.entries.erase(std::string(entries::kClockFace));
    // Without a face the clock stays inactive, even though all three hands are present.
    EXPECT_FALSE(TOverlayAnimationAnalogClock(handsOnly, clock).Active());

    MapProvider damaged;
    damaged.entries = ClockEntries();
    // A PNG signature followed by junk does not decode, which also leaves the clock inactive.
    damaged.entries[std::string(entries::kClockFace)] = Bytes{0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(TOverlayAnimationAnalogClock(damaged, clock).Active());

    // A damaged hand only goes missing.
    MapProvider badHand;
    badHand.entries = ClockEntries();
    badHand.entries[std::string(entries::kClockSecondHand)] = Bytes{1, 2, 3};
    Bitmap32 composed = Composed(badHand, clock, {2026, 1, 1, 0, 0, 0});
    // At 0:00:00 the second hand would cover (20, 4). With that hand unreadable, the white face
    // shows there instead.
    EXPECT_EQ(composed.Pixel(20, 4), kWhite32);
    // The minute hand, of length 14, spans rows 6 to 20 and still draws.
    EXPECT_EQ(composed.Pixel(20, 8), kGreen);
}

TEST(OverlayPlacement, AnchorCodesWithSpacingAndMargins) {
    // The margins are left 10, top 20, right 30 and bottom 40, as the expected points show.
    const PlacementMargins margins{10, 20, 30, 40};
    struct Case {
        int32_t anchor;
        Point plain;        // 200 x 100 target, 40 x 20 overlay, spacing 5
        Point withMargins;  // the same inside the margins
    } cases[] = {
        {0, {80, 40}, {70, 30}}, {1, {5, 5}, {15, 25}},  {2, {155, 5}, {125, 25}},
        {3, {80, 5}, {70, 25}},  {4, {5, 75}, {15, 35}}, {5, {155, 75}, {125, 35}},
        {6, {80, 75}, {70, 35}}, {9, {0, 0}, {0, 0}},    {-1, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Point plain = PlaceAnimatedOverlay(c.anchor, 200, 100, 40, 20, 5);
        Point inside = PlaceAnimatedOverlay(c.anchor, 200, 100, 40, 20, 5, margins);
        EXPECT_EQ(plain.x, c.plain.x) << c.anchor;
        EXPECT_EQ(plain.y, c.plain.y) << c.anchor;
        EXPECT_EQ(inside.x, c.withMargins.x) << c.anchor;
        EXPECT_EQ(inside.y, c.withMargins.y) << c.anchor;
    }
    // Values no screen has stay in range instead of overflowing.
    Point far = PlaceAnimatedOverlay(5, 100, 100, 10, 10, INT32_MIN, {0, 0, INT32_MIN, 0});
    EXPECT_GT(far.x, 0);
}

TEST(MonthCalendar, GridOpensWithThePreviousMonth) {
    // The grid is six weeks of seven days, 42 cells in all. The lambda reads one row of day
    // numbers.
    auto days = [](const std::array<CalendarCell, 42>& grid, int32_t row) {
        std::vector<int32_t> out;
        for (int32_t c = 0; c < 7; ++c) {
            out.push_back(grid[static_cast<size_t>(row * 7 + c)].day);
        }
        return out;
    };
    // February 2026 begins on a Sunday and has 28 days: the last week of January, four
    // weeks of February, the first week of March.
    auto february = CalendarGrid({2026, 2, 14, 9, 0, 0});
    EXPECT_EQ(days(february, 0), (std::vector<int32_t>{25, 26, 27, 28, 29, 30, 31}));
    EXPECT_EQ(days(february, 1), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(days(february, 4), (std::vector<int32_t>{22, 23, 24, 25, 26, 27, 28}));
    EXPECT_EQ(days(february, 5), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    for (size_t i = 0; i < 42; ++i) {
        // Cells 7 to 34 are February's 28 days. February 1 sits at index 7, so the 14th is at 7 +
        // 13.
        EXPECT_EQ(february[i].inMonth, i >= 7 && i < 35) << i;
        EXPECT_EQ(february[i].today, i == 7 + 13) << i;
    }
    // April 2026 begins on a Wednesday: the grid shows March's 30th and 31st as well, and on
    // the 30th only April's is today.
    auto april = CalendarGrid({2026, 4, 30, 9, 0, 0});
    EXPECT_EQ(days(april, 0), (std::vector<int32_t>{29, 30, 31, 1, 2, 3, 4}));
    // Cell 1 is March 30th. Its day number matches the date, but it is neither in the month nor
    // today.
    EXPECT_FALSE(april[1].today);
    EXPECT_FALSE(april[1].inMonth);
    // April 1 is at index 3, so the 30th is at 3 + 29 = 32, which is row 4, column 4.
    EXPECT_TRUE(april[7 * 4 + 4].today);
    EXPECT_EQ(april[7 * 4 + 4].day, 30);
    EXPECT_EQ(std::count_if(april.begin(), april.end(), [](auto& c) { return c.today; }), 1);
    EXPECT_EQ(CalendarTitle({2026, 4, 30}), "April 2026");
}

// Builds a 200 by 240 semi-transparent background, the given aspect, and six colour and size
// pairs. The month title gets size 36 and every other style gets 30.
MapProvider CalendarProvider(int32_t aspect) {
    MapProvider provider;
    provider.entries[std::string(entries::kCalendarBackground)] =
        PicturePng(Bitmap32(200, 240, MakeColor32(20, 30, 60, 200)));
    provider.Integer(entries::kCalendarAspect, aspect);
    const std::pair<std::string_view, std::string_view> styles[] = {
        {entries::kCalendarMonthColour, entries::kCalendarMonthSize},
        {entries::kCalendarDayNameColour, entries::kCalendarDayNameSize},
        {entries::kCalendarDay7NameColour, entries::kCalendarDay7NameSize},
        {entries::kCalendarOutDateColour, entries::kCalendarOutDateSize},
        {entries::kCalendarDateColour, entries::kCalendarDateSize},
        {entries::kCalendarDate7Colour, entries::kCalendarDate7Size},
    };
    const int32_t colours[] = {0xFFFFFF, 0x9CC8E6, 0xFF8A80, 0x6E7B8A, 0xF0F0F0, 0xFF8A80};
    for (size_t i = 0; i < 6; ++i) {
        provider.Integer(styles[i].first, colours[i]);
        provider.Integer(styles[i].second, i == 0 ? 36 : 30);
    }
    return provider;
}

TEST(MonthCalendar, ScaleRoundsPitchesSizesAndMargins) {
    // Aspect 500 halves every value: the date size 21 becomes 10.5 and the margins 5, 7, 8 and 3
    // become 2.5, 3.5, 4 and 1.5. The expected values show halves rounding to the even neighbour:
    // 43.5 to 44, 38.5 to 38, 10.5 to 10, 2.5 to 2, 3.5 to 4 and 1.5 to 2.
    MapProvider provider = CalendarProvider(500);
    provider.Integer(entries::kCalendarDateColour, 0x112233);
    provider.Integer(entries::kCalendarDateSize, 21);
    provider.Integer(entries::kCalendarMarginLeft, 5);
    provider.Integer(entries::kCalendarMarginTop, 7);
    provider.Integer(entries::kCalendarMarginRight, 8);
    provider.Integer(entries::kCalendarMarginBottom, 3);
    FixedClock clock;
    TOverlayAnimationCalendar calendar(provider, clock, nullptr);
    ASSERT_TRUE(calendar.Active());
    EXPECT_EQ(calendar.ColumnPitch(), 44);  // 43.5
    EXPECT_EQ(calendar.RowPitch(), 38);     // 38.5
    EXPECT_EQ(calendar.TitleOffset(), 165);
    EXPECT_EQ(calendar.DateStyle().size, 10);  // 10.5
    // The colour 0x112233 is expected back with its bytes reversed as 0x332211.
    EXPECT_EQ(calendar.DateStyle().colour, 0x332211u);
    EXPECT_EQ(calendar.Margins().left, 2);  // 2.5
    EXPECT_EQ(calendar.Margins().top, 4);   // 3.5
    EXPECT_EQ(calendar.Margins().right, 4);
    EXPECT_EQ(calendar.Margins().bottom, 2);  // 1.5
    // No font entry exists, so the font name stays empty.
    EXPECT_EQ(calendar.FontName(), "");

    // Without an aspect every pitch is 0; a damaged aspect reads as missing.
    MapProvider flat = CalendarProvider(500);
    // A two-byte aspect fails the four-byte check and reads as missing. The calendar stays active,
    // but every pitch and size scales to 0.
    flat.entries[std::string(entries::kCalendarAspect)] = Bytes{0xF4, 0x01};
    TOverlayAnimationCalendar unscaled(flat, clock, nullptr);
    EXPECT_TRUE(unscaled.Active());
    EXPECT_EQ(unscaled.ColumnPitch(), 0);
    EXPECT_EQ(unscaled.DateStyle().size, 0);
}

// The rectangle a grid cell's text is centred in.
Rect CellRect(const TOverlayAnimationCalendar& calendar, int32_t row, int32_t column) {
    // Column 3 and row 2 lie on the face's centre, and other cells step away by one pitch each.
    // The rectangle spans half a pitch either side of that point.
    const int32_t x = calendar.Face().Width() / 2 + (column - 3) * calendar.ColumnPitch();
    const int32_t y = calendar.Face().Height() / 2 + (row - 2) * calendar.RowPitch();
    return {x - calendar.ColumnPitch() / 2, y - calendar.RowPitch() / 2,
            x + calendar.ColumnPitch() / 2, y + calendar.RowPitch() / 2};
}

// Compares only the pixels inside `area`, which must lie within both bitmaps.
bool SameArea(const Bitmap32& a, const Bitmap32& b, const Rect& area) {
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

TEST(MonthCalendar, TodayIsBoldAndTheTextKeepsItsAlpha) {
    MapProvider provider = CalendarProvider(300);
    FixedClock clock;
    FreeTypeTextRenderer renderer;
    TextRenderer* text = &renderer;
    clock.now = {2026, 4, 30, 9, 0, 0};
    TOverlayAnimationCalendar on30th(provider, clock, text);
    clock.now = {2026, 4, 29, 9, 0, 0};
    TOverlayAnimationCalendar on29th(provider, clock, text);
    const Bitmap32& a = on30th.Face().Bitmap;
    const Bitmap32& b = on29th.Face().Bitmap;
    // April's 30th (row 4, column 4) is bold only on the 30th; March's 30th (row 0, column 1)
    // looks the same on both days.
    EXPECT_FALSE(SameArea(a, b, CellRect(on30th, 4, 4)));
    EXPECT_FALSE(SameArea(a, b, CellRect(on30th, 4, 3)));
    EXPECT_TRUE(SameArea(a, b, CellRect(on30th, 0, 1)));
    // Row 3, column 2 is April 21st, which is today on neither day and must match.
    EXPECT_TRUE(SameArea(a, b, CellRect(on30th, 3, 2)));
    // Text drawn in opaque white comes out opaque white where it covers the pixel fully, and
    // transparent where nothing is drawn.
    bool opaqueWhite = false;
    for (Color32 pixel : a.Pixels()) {
        opaqueWhite |= pixel == kWhite32;
    }
    EXPECT_TRUE(opaqueWhite);
    EXPECT_EQ(a.Pixel(0, 0), 0u);
    EXPECT_TRUE(MatchesGolden(a, "overlays/calendar-2026-04-30", {8, 0.01}));
}

TEST(MonthCalendar, MidnightRollsTheMonthOver) {
    MapProvider provider = CalendarProvider(300);
    FixedClock clock;
    FreeTypeTextRenderer renderer;
    TextRenderer* text = &renderer;
    // Half a second before midnight at the end of January, so the face is built for January.
    clock.now = {2026, 1, 31, 23, 59, 59, 500};
    TOverlayAnimationCalendar calendar(provider, clock, text);
    const Bitmap32 january = calendar.Face().Bitmap;
    Bitmap32 target(400, 300, kBlack32);
    calendar.Draw(target, UseDevice::No, 0, ScreenKind::First);
    clock.now = {2026, 2, 1, 0, 0, 0, 0};
    calendar.Draw(target, UseDevice::No, 500, ScreenKind::First);
    // At exactly 0:00:00.000 the face is expected to stay January's. The constructor's render is
    // the only one so far.
    EXPECT_EQ(calendar.RenderCount(), 1);
    EXPECT_EQ(calendar.Face().Bitmap, january);
    clock.now = {2026, 2, 1, 0, 0, 0, 1};
    // One millisecond later the second render happens, and the face must equal a calendar built
    // fresh for February.
    calendar.Draw(target, UseDevice::No, 1, ScreenKind::First);
    EXPECT_EQ(calendar.RenderCount(), 2);
    TOverlayAnimationCalendar february(provider, clock, text);
    EXPECT_EQ(calendar.Face().Bitmap, february.Face().Bitmap);
    EXPECT_NE(calendar.Face().Bitmap, january);
}

// ---- the provider over a real package, and whole shows ----

sspack::PackageSpec::Named NamedEntry(std::string_view name, Bytes bytes) {
    return {std::string(name), std::move(bytes)};
}

sspack::PackageSpec::Named NamedInteger(std::string_view name, int32_t value) {
    // Packs the integer as four bytes, the same way MapProvider::Integer does.
    Bytes bytes(4);
    StoreInt32(bytes, 0, value);
    return NamedEntry(name, bytes);
}

TEST(SaverDataProvider, ReadsNamedEntriesByTheirFirstSixteenCharacters) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    spec.named.push_back(NamedInteger(entries::kCalendarMarginRight, 12));
    spec.named.push_back(NamedInteger(entries::kCalendarMarginBottom, -3));
    spec.named.push_back(NamedEntry(entries::kCalendarAspect, Bytes{1, 2, 3}));
    spec.named.push_back(NamedEntry(entries::kCalendarFont, Bytes{'T', 'a', 'h', 'o', 'm', 'a'}));
    run.Package(spec);
    SaverPackage package = SaverPackage::Read(run.programPath, ReadScope::Show);
    TSaverDataProvider provider(package);
    int32_t value = 99;
    // These names run past sixteen characters yet still find the entries stored under the
    // constants, and a negative value survives the read.
    EXPECT_TRUE(provider.LoadInteger(value, "o:cld:marginright"));
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(provider.LoadInteger(value, "o:cld:marginbottom"));
    EXPECT_EQ(value, -3);
    // Three bytes fail the integer read, and an entry that is missing fails as well.
    EXPECT_FALSE(provider.LoadInteger(value, entries::kCalendarAspect));
    EXPECT_FALSE(provider.LoadInteger(value, entries::kCalendarSpacing));
    std::string font;
    EXPECT_TRUE(provider.LoadString(font, entries::kCalendarFont));
    EXPECT_EQ(font, "Tahoma");
    EXPECT_TRUE(provider.HasEntry(entries::kCalendarFont));
    EXPECT_FALSE(provider.HasEntry(entries::kClockFace));
    MemoryStream stream;
    EXPECT_FALSE(provider.LoadStream(stream, entries::kClockFace));
}

void AddClock(sspack::PackageSpec& spec, int32_t position = 1, int32_t spacing = 10) {
    for (auto& [name, bytes] : ClockEntries()) {
        spec.named.push_back(NamedEntry(name, bytes));
    }
    // A face opaque all over, so that the clock's square shows nothing of the pictures below.
    Bitmap32 face(kFace, kFace, kWhite32);
    // Replaces the face entry so that the clock square shows only white and the hands.
    spec.named.front().bytes = PicturePng(face);
    spec.named.push_back(NamedInteger(entries::kClockPosition, position));
    spec.named.push_back(NamedInteger(entries::kClockSpacing, spacing));
}

void AddCalendar(sspack::PackageSpec& spec, int32_t position = 5, int32_t spacing = 10) {
    MapProvider provider = CalendarProvider(300);
    for (auto& [name, bytes] : provider.entries) {
        spec.named.push_back(NamedEntry(name, bytes));
    }
    spec.named.push_back(NamedInteger(entries::kCalendarPosition, position));
    spec.named.push_back(NamedInteger(entries::kCalendarSpacing, spacing));
}

Bitmap32 ScreenArea(const ShowRun& run, const Rect& area) {
    Bitmap32 out(area.Width(), area.Height());
    // Copies `area` of the first window's surface into a bitmap of the area's size.
    out.CopyRect(0, 0, run.display.Windows().at(0)->Surface(), area);
    return out;
}

// Position 1 with spacing 10 puts the 40-pixel clock at the top left, 10 pixels in.
const Rect kClockArea{10, 10, 10 + kFace, 10 + kFace};

TEST(ClockInTheShow, KeepsTickingOverAStillPictureAndThroughATransition) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.strings[PackageString::Effect] = "\x73";  // the crossfade, 4 s at speed 4
    AddClock(spec);
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    ASSERT_NE(run.window->ClockAndCalendar(), nullptr);
    ASSERT_NE(run.window->ClockAndCalendar()->AnalogClock(), nullptr);
    EXPECT_EQ(run.window->ClockAndCalendar()->Calendar(), nullptr);

    // The first picture stands still; the clock over it moves on.
    run.RunUntil(500);
    Bitmap32 at0 = ScreenArea(run, kClockArea);
    // (30, 14) is the face's (20, 4) shifted by 10, which lies on the upright second hand at
    // 12:00:00.
    EXPECT_EQ(run.ScreenPixel(0, 30, 14), kRed);  // 12:00:00, the second hand up
    run.RunUntil(1500);
    EXPECT_NE(ScreenArea(run, kClockArea), at0);
    // Outside the clock square the still first picture shows.
    EXPECT_EQ(run.ScreenPixel(0, 100, 100), ItemColour(0));

    // Two frames of one transition show different seconds.
    run.RunUntil(2500);
    std::vector<ShowEvent> transitions = run.recorder.Of("transition");
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].t, 2000u);
    Bitmap32 at2 = ScreenArea(run, kClockArea);
    // The old picture of the transition holds no clock: every frame draws it afresh.
    EXPECT_EQ(run.window->Screens()[0].LastFrame.Pixel(20, 20) | 0xFF000000u, ItemColour(0));
    run.RunUntil(4500);
    Bitmap32 at4 = ScreenArea(run, kClockArea);
    EXPECT_NE(at2, at4);
    EXPECT_NE(at4, at0);
    // The transition still ran at the second frame: its end restarts the slide timer later.
    std::vector<ShowEvent> timers = run.recorder.Of("timer");
    ASSERT_FALSE(timers.empty());
    // The last timer event starts no later than the transition at 2000, so none is started while
    // it runs. A later one follows once the transition ends.
    EXPECT_LE(timers.back().t, 2000u);
    run.RunUntil(6500);
    EXPECT_GT(run.recorder.Of("timer").back().t, 4500u);
    // The clock stands only on the first screen's picture; the second picture fills the rest.
    EXPECT_EQ(run.ScreenPixel(0, 100, 100), ItemColour(1));
}

TEST(ClockInTheShow, HiddenClockLeavesTheCalendar) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    // HideClock drops the clock while the calendar is still built from its entries.
    spec.header.HideClock = true;
    AddClock(spec);
    AddCalendar(spec);
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(1000);
    ClockCalendarOverlays* overlays = run.window->ClockAndCalendar();
    ASSERT_NE(overlays, nullptr);
    EXPECT_EQ(overlays->AnalogClock(), nullptr);
    ASSERT_NE(overlays->Calendar(), nullptr);
    // With no clock, the top left shows the picture.
    EXPECT_EQ(run.ScreenPixel(0, 20, 20), ItemColour(0));
    // The calendar's sheet at the bottom right, 10 pixels from the edges.
    EXPECT_NE(run.ScreenPixel(0, 320 - 10 - 5, 240 - 10 - 5), ItemColour(0));
    EXPECT_EQ(run.ScreenPixel(0, 320 - 10 - 200 - 2, 240 - 5), ItemColour(0));
}

TEST(ClockInTheShow, MissingOrDamagedEntriesLeaveTheShowAsItWas) {
    struct Case {
        const char* what;
        void (*change)(sspack::PackageSpec&);
    } cases[] = {
        {"no entries", [](sspack::PackageSpec&) {}},
        {"hands without face",
         [](sspack::PackageSpec& spec) {
             AddClock(spec);
             spec.named.erase(spec.named.begin());
         }},
        {"damaged face",
         [](sspack::PackageSpec& spec) {
             AddClock(spec);
             spec.named.front().bytes = Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'};
         }},
        {"damaged background",
         [](sspack::PackageSpec& spec) {
             // Fifty bytes of 7 are no picture, so even a calendar background alone must be
             // rejected.
             spec.named.push_back(NamedEntry(entries::kCalendarBackground, Bytes(50, 7)));
         }},
    };
    for (const Case& c : cases) {
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(2);
        c.change(spec);
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run) << c.what;
        EXPECT_EQ(run.window->ClockAndCalendar(), nullptr) << c.what;
        EXPECT_FALSE(run.window->Show()->Overlays().DrawsOnTransitionFrames()) << c.what;
        run.RunUntil(5000);
        EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1, 0})) << c.what;
        EXPECT_EQ(run.ScreenPixel(0, 20, 20), ItemColour(0)) << c.what;
    }
}

TEST(ClockInTheShow, GoldenScreenAtAFixedTime) {
    ShowRun run("480x360");
    sspack::PackageSpec spec = SolidPictures(1);
    // The clock goes at position 2 with spacing 16 and the calendar at position 1 with spacing 12,
    // both on a 480 by 360 display.
    AddClock(spec, 2, 16);
    AddCalendar(spec, 1, 12);
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(1300);  // 12:00:01 on the first of January 2026
    EXPECT_TRUE(MatchesGolden(run.display.Windows().at(0)->Surface(),
                              "overlays/show-clock-calendar", {8, 0.01}));
}

}  // namespace
}  // namespace glimmerbox::testing
