#pragma once
// The names of the package entries the clock and the calendar read. The run time and the
// packing tool share them, so the two cannot drift apart.

#include <string_view>

namespace glimmerbox::entries {

// PNG pictures; the face's presence enables the clock. The hands have the face's size and
// point at 12.
constexpr std::string_view kClockFace = "o:clock:face";
constexpr std::string_view kClockSecondHand = "o:clock:hand sec";
constexpr std::string_view kClockMinuteHand = "o:clock:hand min";
constexpr std::string_view kClockHourHand = "o:clock:hand h";
// 4-byte integers.
constexpr std::string_view kClockPosition = "o:clock:position";
constexpr std::string_view kClockSpacing = "o:clock:spacing";

// A PNG picture; its presence enables the calendar.
constexpr std::string_view kCalendarBackground = "o:cld:bg";
// Scale in thousandths.
constexpr std::string_view kCalendarAspect = "o:cld:aspect";
constexpr std::string_view kCalendarFont = "o:cld:font";
// Colours (red in bits 16-23) and sizes in points, one pair per text style.
constexpr std::string_view kCalendarMonthColour = "o:cld:monthc";
constexpr std::string_view kCalendarMonthSize = "o:cld:months";
constexpr std::string_view kCalendarDayNameColour = "o:cld:daynamec";
constexpr std::string_view kCalendarDayNameSize = "o:cld:daynames";
constexpr std::string_view kCalendarDay7NameColour = "o:cld:day7namec";
constexpr std::string_view kCalendarDay7NameSize = "o:cld:day7names";
constexpr std::string_view kCalendarOutDateColour = "o:cld:outdatec";
constexpr std::string_view kCalendarOutDateSize = "o:cld:outdates";
constexpr std::string_view kCalendarDateColour = "o:cld:datec";
constexpr std::string_view kCalendarDateSize = "o:cld:dates";
constexpr std::string_view kCalendarDate7Colour = "o:cld:date7c";
constexpr std::string_view kCalendarDate7Size = "o:cld:date7s";
constexpr std::string_view kCalendarPosition = "o:cld:position";
constexpr std::string_view kCalendarSpacing = "o:cld:spacing";
// Longer than the 16 characters a name keeps: they are found under their first 16.
constexpr std::string_view kCalendarMarginLeft = "o:cld:marginleft";
constexpr std::string_view kCalendarMarginTop = "o:cld:margintop";
constexpr std::string_view kCalendarMarginRight = "o:cld:marginright";
constexpr std::string_view kCalendarMarginBottom = "o:cld:marginbottom";

}  // namespace glimmerbox::entries
