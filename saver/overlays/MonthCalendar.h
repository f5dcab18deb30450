#pragma once
// The month calendar: the month's title, the weekday names and six weeks of days, drawn over a
// background picture from the package in the package's fonts and colours. The text is rendered
// once a day; every drawing blends the finished pictures.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "saver/overlays/OverlayAnimation.h"

namespace glimmerbox {

class TextRenderer;

// One cell of the six weeks a calendar shows, Sunday first.
struct CalendarCell {
    int32_t day = 1;       // of its month
    bool inMonth = false;  // of today's month
    bool today = false;
};
// Row by row. The first row always opens with days of the previous month: when the 1st is a
// Sunday it moves down to the second row.
std::array<CalendarCell, 42> CalendarGrid(const LocalDateTime& today);

// The title: the full month name and the four-digit year.
std::string CalendarTitle(const LocalDateTime& today);

class TOverlayAnimationCalendar : public TOverlayAnimation {
  public:
    struct TextStyle {
        uint32_t colour = 0;  // Windows colour value
        int32_t size = 0;     // points, scaled
    };

    // Reads the calendar's entries when the package holds a background and renders the face;
    // Active tells whether it did. Without a text renderer the calendar shows no text.
    TOverlayAnimationCalendar(TOverlayDataProvider& provider, Clock& clock, TextRenderer* text);

    void Draw(Bitmap32& target, UseDevice useDevice, int32_t elapsed,
              ScreenKind screenKind) override;

    const TBitmapOverlay& Background() const { return background_; }
    const TBitmapOverlay& Face() const { return face_; }
    double Scale() const { return scale_; }
    int32_t ColumnPitch() const;
    int32_t RowPitch() const;
    int32_t TitleOffset() const;
    const PlacementMargins& Margins() const { return margins_; }
    const std::string& FontName() const { return fontName_; }
    const TextStyle& DateStyle() const { return date_; }
    // How often the text was rendered: once a day.
    int32_t RenderCount() const { return renderCount_; }

  private:
    using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

    void Render(const LocalDateTime& now);
    void DrawCentred(Bitmap32& onBlack, Bitmap32& onWhite, const std::string& text,
                     const TextStyle& style, bool bold, int32_t x, int32_t y);

    TextRenderer* text_;
    int32_t position_ = 0;
    int32_t spacing_ = 0;
    PlacementMargins margins_;
    TimePoint nextRefresh_{};
    TBitmapOverlay background_;
    TBitmapOverlay face_;
    std::string fontName_;
    TextStyle month_;
    TextStyle dayName_;
    TextStyle day7Name_;
    TextStyle outDate_;
    TextStyle date_;
    TextStyle date7_;
    double scale_ = 0;
    int32_t renderCount_ = 0;
};

}  // namespace glimmerbox
