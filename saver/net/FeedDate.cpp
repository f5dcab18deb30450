/*
 * Parses feed dates in the RFC 822 style ("Tue, 10 Jun 2003 04:00:00 GMT") or as ISO 8601
 * ("2003-06-10T04:00:00Z") into a count of days in UTC, with the time of day as a fraction. Both
 * parsers walk the text with a Cursor, fill a Moment field by field and hand it to DateTimeOf.
 * DateTimeOf checks the ranges and subtracts the zone offset. ParseFeedDate tries the RFC form
 * first and falls back to ISO. DateTimeFromLocal converts calendar fields with no offset and gives
 * 0.0 when they do not form a valid date.
 */
#include "saver/net/FeedDate.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Reads a date string from left to right; every step fails without moving on bad input.
class Cursor {
  public:
    // Holds only a view, so the text must outlive the cursor.
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                            text_[pos_] == '\n')) {
            ++pos_;
        }
    }
    bool Take(char c) {
        if (Peek() != c) {
            return false;
        }
        ++pos_;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    std::optional<int32_t> Number(size_t minDigits, size_t maxDigits) {
        size_t start = pos_;
        int32_t value = 0;
        while (!AtEnd() && pos_ - start < maxDigits && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        // On "0319x", Number(4, 4) reads "0319"; on "03 Jun" it reads "03", falls short of four
        // and rewinds, so a retry with Number(2, 2) starts at the same place.
        if (pos_ - start < minDigits) {
            pos_ = start;
            return std::nullopt;
        }
        return value;
    }
    // Letters only; an empty view means the cursor did not move.
    std::string_view Word() {
        size_t start = pos_;
        while (!AtEnd() && IsLetter(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // The digits after a decimal point as a fraction; nothing without a digit.
    std::optional<double> Fraction() {
        // "5" gives 0.5 and "250" gives 0.25.
        double value = 0;
        double scale = 1;
        size_t start = pos_;
        while (!AtEnd() && IsDigit(text_[pos_])) {
            scale /= 10;
            value += (text_[pos_] - '0') * scale;
            ++pos_;
        }
        return pos_ == start ? std::nullopt : std::optional<double>(value);
    }

  private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    std::string_view text_;
    size_t pos_ = 0;
};

// The defaults fill whatever the text leaves out, midnight of January 1 in UTC, as when an ISO
// date gives only a year.
struct Moment {
    int32_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    double fraction = 0;
    int32_t offsetMinutes = 0;  // east of UTC
};

std::optional<double> DateTimeOf(const Moment& m) {
    using namespace std::chrono;
    // No field can be negative, since numbers are read from digits only; month and day are checked
    // by the calendar below, including 29 February in leap years only.
    if (m.year < 1 || m.year > 9999 || m.hour > 23 || m.minute > 59 || m.second > 60) {
        return std::nullopt;
    }
    year_month_day date{year{m.year}, month{static_cast<unsigned>(m.month)},
                        day{static_cast<unsigned>(m.day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    constexpr sys_days kEpoch = 1899y / December / 30;
    double days = static_cast<double>((sys_days{date} - kEpoch).count());
    // A leap second is folded onto the second before it.
    int32_t second = m.second == 60 ? 59 : m.second;
    // 2000-01-01 12:00 at +01:00 lies 36526 days after the epoch, plus 43200 - 3600 = 39600
    // seconds, 0.458333 of a day, giving 36526.458333.
    double seconds =
        m.hour * 3600.0 + m.minute * 60.0 + second + m.fraction - m.offsetMinutes * 60.0;
    return days + seconds / kSecondsPerDay;
}

std::optional<int32_t> MonthOfName(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    static constexpr std::array<std::string_view, 12> kFull = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    std::string lower = AsciiLower(name);
    for (size_t i = 0; i < kMonths.size(); ++i) {
        // Index 8 is September, the only month also accepted as "sept".
        if (lower == kMonths[i] || lower == kFull[i] || (i == 8 && lower == "sept")) {
            return static_cast<int32_t>(i + 1);
        }
    }
    return std::nullopt;
}

// "+hhmm", "-hh:mm" or "+hh"; false on anything else.
bool NumericOffset(Cursor& cursor, int32_t& offsetMinutes) {
    // A sign is required; text starting with neither is no numeric offset.
    int32_t sign = cursor.Take('+') ? 1 : (cursor.Take('-') ? -1 : 0);
    if (sign == 0) {
        return false;
    }
    std::optional<int32_t> hours = cursor.Number(2, 2);
    if (!hours) {
        return false;
    }
    cursor.Take(':');
    // Minutes are optional, as is the colon: "+0530" gives 330, "-08:00" gives -480 and "+05"
    // gives 300.
    std::optional<int32_t> minutes = cursor.Number(2, 2);
    if (*hours > 23 || (minutes && *minutes > 59)) {
        return false;
    }
    offsetMinutes = sign * (*hours * 60 + minutes.value_or(0));
    return true;
}

std::optional<int32_t> NamedZoneOffset(std::string_view zone) {
    struct Named {
        std::string_view name;
        int32_t hours;
    };
    // Hours east of UTC, returned as minutes: "EST" gives -300.
    static constexpr std::array<Named, 12> kZones = {{
        {"ut", 0},
        {"utc", 0},
        {"gmt", 0},
        {"z", 0},
        {"est", -5},
        {"edt", -4},
        {"cst", -6},
        {"cdt", -5},
        {"mst", -7},
        {"mdt", -6},
        {"pst", -8},
        {"pdt", -7},
    }};
    std::string lower = AsciiLower(zone);
    for (const Named& named : kZones) {
        if (lower == named.name) {
            return named.hours * 60;
        }
    }
    // Military letters have had their signs mixed up so often that RFC 1123 says to take them
    // as UTC.
    if (lower.size() == 1 && lower[0] != 'j') {
        return 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> ParseRfc822Date(std::string_view text) {
    Cursor cursor(text);
    Moment m;
    cursor.SkipBlanks();
    // The day name, when there is one, carries nothing the date does not.
    if (!cursor.Word().empty()) {
        cursor.SkipBlanks();
        cursor.Take(',');
        cursor.SkipBlanks();
    }
    // For "Tue, 10 Jun 2003 04:00:00 GMT" the day name is skipped, then come day 10, month 6, year
    // 2003, 04:00:00 and offset 0.
    std::optional<int32_t> day = cursor.Number(1, 2);
    if (!day) {
        return std::nullopt;
    }
    m.day = *day;
    cursor.SkipBlanks();
    cursor.Take('-');  // "10-Jun-2003" appears now and then
    std::optional<int32_t> month = MonthOfName(cursor.Word());
    if (!month) {
        return std::nullopt;
    }
    m.month = *month;
    cursor.SkipBlanks();
    cursor.Take('-');
    cursor.Take(',');
    cursor.SkipBlanks();
    // Four digits first; with two, years below 50 fall in the 2000s and the rest in the 1900s, so
    // "03" is 2003 and "99" is 1999.
    std::optional<int32_t> year = cursor.Number(4, 4);
    if (!year) {
        year = cursor.Number(2, 2);
        if (!year) {
            return std::nullopt;
        }
        *year += *year < 50 ? 2000 : 1900;
    }
    m.year = *year;
    cursor.SkipBlanks();
    // The time is optional; without it the date stands at midnight UTC and no zone is read.
    if (std::optional<int32_t> hour = cursor.Number(1, 2)) {
        m.hour = *hour;
        std::optional<int32_t> minute;
        // Minutes need two digits; seconds are optional.
        if (!cursor.Take(':') || !(minute = cursor.Number(2, 2))) {
            return std::nullopt;
        }
        m.minute = *minute;
        if (cursor.Take(':')) {
            std::optional<int32_t> second = cursor.Number(2, 2);
            if (!second) {
                return std::nullopt;
            }
            m.second = *second;
        }
        cursor.SkipBlanks();
        if (cursor.Peek() == '+' || cursor.Peek() == '-') {
            if (!NumericOffset(cursor, m.offsetMinutes)) {
                return std::nullopt;
            }
        } else {
            // The zone may be missing too, which leaves the time in UTC.
            std::string_view zone = cursor.Word();
            if (!zone.empty()) {
                std::optional<int32_t> offset = NamedZoneOffset(zone);
                if (!offset) {
                    return std::nullopt;
                }
                m.offsetMinutes = *offset;
            }
        }
    }
    // A comment such as "(PST)" may follow; anything else means this was not such a date.
    cursor.SkipBlanks();
    // Once a '(' is reached, the rest of the text is not read.
    if (!cursor.AtEnd() && cursor.Peek() != '(') {
        return std::nullopt;
    }
    return DateTimeOf(m);
}

// The parts after the year are optional in order: "2003", "2003-06", "2003-06-10" and a full date
// and time are all read, with missing fields keeping Moment's defaults.
std::optional<double> ParseIso8601Date(std::string_view text) {
    Cursor cursor(text);
    Moment m;
    cursor.SkipBlanks();
    std::optional<int32_t> year = cursor.Number(4, 4);
    if (!year) {
        return std::nullopt;
    }
    m.year = *year;
    if (cursor.Take('-')) {
        std::optional<int32_t> month = cursor.Number(2, 2);
        if (!month) {
            return std::nullopt;
        }
        m.month = *month;
        if (cursor.Take('-')) {
            std::optional<int32_t> day = cursor.Number(2, 2);
            if (!day) {
                return std::nullopt;
            }
            m.day = *day;
            // Accepts T, t or a space between date and time; a time needs hours and minutes, and
            // seconds are optional.
            if (cursor.Take('T') || cursor.Take('t') || cursor.Take(' ')) {
                std::optional<int32_t> hour = cursor.Number(2, 2);
                std::optional<int32_t> minute;
                if (!hour || !cursor.Take(':') || !(minute = cursor.Number(2, 2))) {
                    return std::nullopt;
                }
                m.hour = *hour;
                m.minute = *minute;
                if (cursor.Take(':')) {
                    std::optional<int32_t> second = cursor.Number(2, 2);
                    if (!second) {
                        return std::nullopt;
                    }
                    m.second = *second;
                    // A comma is accepted as the decimal mark as well as a point.
                    if (cursor.Take('.') || cursor.Take(',')) {
                        std::optional<double> fraction = cursor.Fraction();
                        if (!fraction) {
                            return std::nullopt;
                        }
                        m.fraction = *fraction;
                    }
                }
                // With no zone at all, the offset stays 0 and the time is read as UTC.
                if (cursor.Take('Z') || cursor.Take('z')) {
                    m.offsetMinutes = 0;
                } else if (cursor.Peek() == '+' || cursor.Peek() == '-') {
                    if (!NumericOffset(cursor, m.offsetMinutes)) {
                        return std::nullopt;
                    }
                }
            }
        }
    }
    cursor.SkipBlanks();
    // Trailing blanks are allowed, but nothing else.
    if (!cursor.AtEnd()) {
        return std::nullopt;
    }
    return DateTimeOf(m);
}

std::optional<double> ParseFeedDate(std::string_view text) {
    // An ISO date fails the RFC parse at the month name, which must be letters, and is then read
    // by the ISO parser.
    if (std::optional<double> rfc = ParseRfc822Date(text)) {
        return rfc;
    }
    return ParseIso8601Date(text);
}

double DateTimeFromLocal(const LocalDateTime& moment) {
    Moment m;
    m.year = moment.year;
    m.month = moment.month;
    m.day = moment.day;
    m.hour = moment.hour;
    m.minute = moment.minute;
    m.second = moment.second;
    // 500 ms gives half a second.
    m.fraction = moment.millisecond / 1000.0;
    // An invalid date gives 0.0, the epoch itself, rather than nothing.
    return DateTimeOf(m).value_or(0.0);
}

}  // namespace glimmerbox
