#pragma once
// Publication dates of feed items. A date is a count of days since 30 December 1899 with the
// time of day as the fraction, the classic date-time value, here always in UTC so that dates
// from feeds in different zones compare correctly.

#include <optional>
#include <string_view>

#include "platform/Clock.h"

namespace glimmerbox {

// RSS dates, "Tue, 10 Jun 2003 04:00:00 GMT": the day name, the seconds and the zone may be
// missing, month names may be written out, two-digit years are 1950 to 2049, zones are numeric
// offsets, "UT", "GMT", "Z", the North American names or military letters (taken as UTC).
std::optional<double> ParseRfc822Date(std::string_view text);

// Atom and Dublin Core dates, "2003-12-13T18:30:02Z": a year, a month or a day alone, a time
// with or without seconds and fraction, after "T" or a blank, and "Z" or a numeric offset.
// A time without a zone is taken as UTC.
std::optional<double> ParseIso8601Date(std::string_view text);

// Either form, as feeds mix them up.
std::optional<double> ParseFeedDate(std::string_view text);

// The date-time value of a moment on the clock, for items that carry no date.
double DateTimeFromLocal(const LocalDateTime& moment);

}  // namespace glimmerbox
