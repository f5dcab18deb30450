/*
 * Draws a month calendar over a configured background. The constructor reads colours, sizes,
 * margins and placement, and scales sizes and margins by the aspect entry divided by 1000. Render
 * writes the title, the weekday names and a six-week grid of dates into two bitmaps, one on black
 * and one on white, and RecoverAlpha turns the pair into the face overlay's pixels. Draw renders
 * again once the local time passes the start of the day after the last rendering. It then places
 * the background and the face at the same point and draws them in that order.
 */
#include "saver/overlays/MonthCalendar.h"

#include <algorithm>

#include "gfx/text/TextRenderer.h"
#include "saver/overlays/Caption.h"
#include "saver/overlays/ClockCalendarEntries.h"

namespace glimmerbox {

namespace {

using namespace std::chrono;

constexpr const char* kDefaultFace = "Verdana";
constexpr double kColumnPitch = 87;
constexpr double kRowPitch = 77;
constexpr double kTitleOffset = 330;
constexpr int32_t kColumns = 7;
constexpr int32_t kRows = 6;
constexpr const char* kWeekdayNames[kColumns] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

sys_days DayOf(const LocalDateTime& time) {
    return year_month_day{year{time.year}, month{static_cast<unsigned>(time.month)},
                          day{static_cast<unsigned>(time.day)}};
}

// Local fields are counted as if they were UTC. nextRefresh_ is built the same way, so comparisons
// between the two hold.
sys_time<milliseconds> TimeOf(const LocalDateTime& time) {
    return DayOf(time) + hours{time.hour} + minutes{time.minute} + seconds{time.second} +
           milliseconds{time.millisecond};
}

}  // namespace

std::array<CalendarCell, 42> CalendarGrid(const LocalDateTime& today) {
    const year_month_day date{DayOf(today)};
    const sys_days first = year_month_day{date.year(), date.month(), day{1}};
    // c_encoding gives 0 for Sunday. A 1st on a Wednesday (3) starts the grid 3 days earlier, and
    // a 1st on a Sunday starts it 7 days earlier, so that first row is all previous month.
    const unsigned weekdayOfFirst = weekday{first}.c_encoding();
    // The Sunday before the 1st, or a whole week before a 1st that is itself a Sunday.
    sys_days cell = first - days{weekdayOfFirst == 0 ? kColumns : weekdayOfFirst};
    std::array<CalendarCell, 42> grid;
    for (CalendarCell& out : grid) {
        const year_month_day shown{cell};
        out.day = static_cast<int32_t>(static_cast<unsigned>(shown.day()));
        // Comparing months alone is enough, because the 42 days reach only into the neighbouring
        // months.
        out.inMonth = shown.month() == date.month();
        out.today = shown == date;
        cell += days{1};
    }
    return grid;
}

std::string CalendarTitle(const LocalDateTime& today) {
    // Clamping keeps the index in range, so month 0 shows as January.
    const int32_t month = std::clamp(today.month, 1, 12);
    return std::string(kMonthNames[month - 1]) + " " + std::to_string(today.year);
}

TOverlayAnimationCalendar::TOverlayAnimationCalendar(TOverlayDataProvider& provider, Clock& clock,
                                                     TextRenderer* text)
    : TOverlayAnimation(provider, clock), text_(text) {
    // Without a background entry nothing is read, and active_ keeps its initial value.
    if (!HasEntry(entries::kCalendarBackground)) {
        return;
    }
    LoadOverlay(background_, entries::kCalendarBackground);
    // The face has the background's size and starts transparent, so both overlays can share one
    // position in Draw.
    face_.Bitmap.SetSize(background_.Width(), background_.Height());
    face_.Bitmap.Clear(0);
    // An aspect of 1500 gives 1.5, which makes a size of 20 into 30 and the 87-pixel column pitch
    // 130.5 before RoundScaled.
    scale_ = ReadInteger(entries::kCalendarAspect) / 1000.0;
    fontName_ = ReadString(entries::kCalendarFont);
    auto style = [this](std::string_view colour, std::string_view size) {
        return TextStyle{ReadColour(colour), RoundScaled(ReadInteger(size) * scale_)};
    };
    month_ = style(entries::kCalendarMonthColour, entries::kCalendarMonthSize);
    dayName_ = style(entries::kCalendarDayNameColour, entries::kCalendarDayNameSize);
    day7Name_ = style(entries::kCalendarDay7NameColour, entries::kCalendarDay7NameSize);
    outDate_ = style(entries::kCalendarOutDateColour, entries::kCalendarOutDateSize);
    date_ = style(entries::kCalendarDateColour, entries::kCalendarDateSize);
    date7_ = style(entries::kCalendarDate7Colour, entries::kCalendarDate7Size);
    position_ = ReadInteger(entries::kCalendarPosition);
    spacing_ = ReadInteger(entries::kCalendarSpacing);
    auto margin = [this](std::string_view name) { return RoundScaled(ReadInteger(name) * scale_); };
    margins_ = {margin(entries::kCalendarMarginLeft), margin(entries::kCalendarMarginTop),
                margin(entries::kCalendarMarginRight), margin(entries::kCalendarMarginBottom)};
    // A background that does not decode leaves nothing to draw the days on.
    active_ = !background_.Bitmap.Empty();
    if (active_) {
        Render(clock_.Now());
    }
}

int32_t TOverlayAnimationCalendar::ColumnPitch() const {
    return RoundScaled(kColumnPitch * scale_);
}

int32_t TOverlayAnimationCalendar::RowPitch() const {
    return RoundScaled(kRowPitch * scale_);
}

int32_t TOverlayAnimationCalendar::TitleOffset() const {
    return RoundScaled(kTitleOffset * scale_);
}

void TOverlayAnimationCalendar::Draw(Bitmap32& target, UseDevice useDevice, int32_t elapsed,
                                     ScreenKind screenKind) {
    TOverlayAnimation::Draw(target, useDevice, elapsed, screenKind);
    const LocalDateTime now = clock_.Now();
    // nextRefresh_ is the midnight after the day last rendered, so the grid and today's mark
    // change once a day.
    if (TimeOf(now) > nextRefresh_) {
        Render(now);
    }
    Point at = PlaceAnimatedOverlay(position_, target.Width(), target.Height(), background_.Width(),
                                    background_.Height(), spacing_, margins_);
    background_.Left = face_.Left = at.x;
    background_.Top = face_.Top = at.y;
    background_.DrawTo(target);
    face_.DrawTo(target);
}

void TOverlayAnimationCalendar::DrawCentred(Bitmap32& onBlack, Bitmap32& onWhite,
                                            const std::string& text, const TextStyle& style,
                                            bool bold, int32_t x, int32_t y) {
    LabelStyle label;
    label.textColour = style.colour;
    label.fontName = fontName_;
    label.fontSize = style.size;
    label.styleBits = bold ? static_cast<int32_t>(kFontBold) : 0;
    label.anchor = 0;
    label.boxOff = true;
    label.smoothing = true;
    label.shadow = false;
    FontDesc font;
    // The measuring font repeats the label's face, size and weight, with Verdana and 20 standing
    // in for an unset name and a size of -1. Half the measured extent is subtracted so the text is
    // centred on (x, y).
    font.face = fontName_.empty() ? kDefaultFace : fontName_;
    font.size = style.size == -1 ? 20 : style.size;
    font.style = static_cast<uint32_t>(label.styleBits);
    const Size size = text_->MeasureText(font, text);
    label.x = x - size.width / 2;
    label.y = y - size.height / 2;
    // The two drawings differ only in box colour: black for onBlack and white for onWhite.
    label.boxColour = 0x000000;
    DrawLabelText(*text_, onBlack, text, label);
    label.boxColour = 0xFFFFFF;
    DrawLabelText(*text_, onWhite, text, label);
}

void TOverlayAnimationCalendar::Render(const LocalDateTime& now) {
    ++renderCount_;
    // This is set before the size check, so an empty face is not tried again until the next day.
    nextRefresh_ = DayOf(now) + days{1};
    const int32_t W = face_.Width();
    const int32_t H = face_.Height();
    if (W == 0 || H == 0) {
        return;
    }
    Bitmap32 onBlack(W, H, kBlack32);
    Bitmap32 onWhite(W, H, kWhite32);
    if (text_) {
        const int32_t column = ColumnPitch();
        const int32_t row = RowPitch();
        DrawCentred(onBlack, onWhite, CalendarTitle(now), month_, false, W / 2,
                    H / 2 - TitleOffset());
        // Column 3 sits on the centre line. With a pitch of 87, the Sunday column is 3 × 87 = 261
        // pixels left of it.
        auto columnX = [&](int32_t c) { return W / 2 + (c - 3) * column; };
        for (int32_t c = 0; c < kColumns; ++c) {
            DrawCentred(onBlack, onWhite, kWeekdayNames[c], c == 0 ? day7Name_ : dayName_, false,
                        columnX(c), H / 2 - 3 * row);
        }
        const std::array<CalendarCell, 42> grid = CalendarGrid(now);
        // Date rows run from two pitches above the centre to three below, and the weekday row is
        // one pitch higher still.
        for (int32_t r = 0; r < kRows; ++r) {
            for (int32_t c = 0; c < kColumns; ++c) {
                const CalendarCell& cell = grid[static_cast<size_t>(r * kColumns + c)];
                // Dates outside the month take outDate_ in every column, in-month Sundays take
                // date7_, and today is drawn bold.
                const TextStyle& style = !cell.inMonth ? outDate_ : c == 0 ? date7_ : date_;
                DrawCentred(onBlack, onWhite, std::to_string(cell.day), style, cell.today,
                            columnX(c), H / 2 + (r - 2) * row);
            }
        }
    }
    // Without a text renderer, the two bitmaps stay plain black and plain white.
    RecoverAlpha(onBlack, onWhite, face_.Bitmap);
}

}  // namespace glimmerbox
