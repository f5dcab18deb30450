/*
 * Turns the headless command line into HeadlessOptions and holds the help text for it.
 * ParseHeadlessOptions walks the arguments once. Each known option consumes the next argument as
 * its value and sends it to a small parser: Integer, ParseMonitorLayout, ParseLocalDateTime, or
 * ParseInputList for scheduled input. Any argument it does not know goes to modeArguments in its
 * original order, for mode selection. ParseInputList splits the --input text into items, and
 * ParseOneInput turns each item into a ScheduledInput, using KeyCode for key names. Every parser
 * reports failure with an empty optional, and the first failure ends the parse.
 */
#include "saver/devtools/HeadlessOptions.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>

#include "common/TextUtil.h"
#include "platform/shared/MonitorLayout.h"

namespace glimmerbox {

// Also appended to the transition tools' help, and printed after a headless parse error.
const char* const kHeadlessUsage =
    "headless runs (virtual time, no display):\n"
    "  FILE.scr --headless [OPTIONS] [ARGS]\n"
    "  saver --package FILE --headless [OPTIONS] [ARGS]\n"
    "    runs the show in the mode FILE's name and ARGS select (as a real start would)\n"
    "  --monitors WxH[+X+Y][,...]  virtual monitors, the primary first (default 1024x768)\n"
    "  --seconds N                 virtual seconds to run (default 60), unless the show ends\n"
    "  --frames DIR --fps F        write what each screen shows as DIR/s<screen>_<ms>.png,\n"
    "                              F times per virtual second\n"
    "  --events FILE               write one JSON object per line: show, transition, timer,\n"
    "                              open, exit\n"
    "  --seed S                    seed of the random choices (default 1)\n"
    "  --now YYYY-MM-DDTHH:MM:SS   the local time the show starts at\n"
    "  --input \"T:EVENT[,...]\"     input at virtual times T (ms): mousemove+DX+DY,\n"
    "                              key=NAME (ESC, F1, F2, SPACE, A...), keydown=NAME,\n"
    "                              keyup=NAME, click=left|right|middle[@X,Y]\n"
    "  --sample-resources FILE     write resident memory, open descriptors and threads as\n"
    "                              one JSON object per line every virtual minute\n"
    "  --serve URL=FILE            answer requests for URL with FILE's bytes (the last =\n"
    "                              ends the address); may be repeated\n";

namespace {

// The whole text must be a decimal integer, with an optional leading minus and no '+', spaces or
// trailing characters. An empty text is rejected explicitly.
std::optional<int64_t> Integer(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> KeyCode(std::string_view name) {
    // Fixed names for keys that have no single printable character; ESC/ESCAPE and ENTER/RETURN
    // each map to one code.
    static const std::map<std::string, uint32_t> kNames = {
        {"ESC", key::kEscape}, {"ESCAPE", key::kEscape}, {"SPACE", key::kSpace},
        {"ENTER", 0x0D},       {"RETURN", 0x0D},         {"TAB", 0x09},
        {"LEFT", key::kLeft},  {"RIGHT", key::kRight},   {"UP", 0x26},
        {"DOWN", 0x28},        {"SHIFT", 0x10},          {"CTRL", 0x11},
        {"ALT", 0x12},
    };
    // Names are matched without regard to case, so "esc", "Esc" and "ESC" are the same key.
    std::string upper = AsciiUpper(name);
    if (auto found = kNames.find(upper); found != kNames.end()) {
        return found->second;
    }
    // F1 to F24 map to consecutive codes: F1 gives 0x70, F5 gives 0x74 and F24 gives 0x87. "F25"
    // falls through and is rejected, while a lone "F" is left for the single-letter rule below.
    if (upper.size() >= 2 && upper[0] == 'F') {
        if (std::optional<int64_t> n = Integer(upper.substr(1)); n && *n >= 1 && *n <= 24) {
            return static_cast<uint32_t>(0x70 + *n - 1);
        }
    }
    // A single letter or digit maps to its upper-case ASCII code, so "a" and "A" both give 65.
    if (upper.size() == 1 &&
        ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return static_cast<uint32_t>(upper[0]);
    }
    return std::nullopt;
}

// An item is "T:EVENT", where T is a non-negative number of milliseconds. The event part picks the
// kind, and only the fields that kind uses are set.
std::optional<ScheduledInput> ParseOneInput(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int64_t> at = Integer(text.substr(0, colon));
    if (!at || *at < 0) {
        return std::nullopt;
    }
    ScheduledInput input;
    input.atMs = static_cast<uint64_t>(*at);
    std::string_view event = text.substr(colon + 1);
    if (event.starts_with("mousemove")) {
        // "+DX+DY", each with its sign.
        std::string_view rest = event.substr(9);
        size_t second = rest.find_first_of("+-", 1);
        if (rest.empty() || second == std::string_view::npos) {
            return std::nullopt;
        }
        // Drops a leading '+' because Integer does not accept one; a '-' is kept and parsed.
        auto signedNumber = [](std::string_view s) -> std::optional<int64_t> {
            if (!s.empty() && s.front() == '+') {
                s.remove_prefix(1);
            }
            return Integer(s);
        };
        std::optional<int64_t> dx = signedNumber(rest.substr(0, second));
        std::optional<int64_t> dy = signedNumber(rest.substr(second));
        if (!dx || !dy) {
            return std::nullopt;
        }
        input.kind = ScheduledInput::Kind::MoveBy;
        input.dx = static_cast<int32_t>(*dx);
        input.dy = static_cast<int32_t>(*dy);
        return input;
    }
    size_t equals = event.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view verb = event.substr(0, equals);
    std::string_view value = event.substr(equals + 1);
    // key, keydown and keyup share KeyCode, so they accept the same names.
    if (verb == "key" || verb == "keydown" || verb == "keyup") {
        std::optional<uint32_t> code = KeyCode(value);
        if (!code) {
            return std::nullopt;
        }
        input.kind = verb == "key"       ? ScheduledInput::Kind::Key
                     : verb == "keydown" ? ScheduledInput::Kind::KeyDown
                                         : ScheduledInput::Kind::KeyUp;
        input.key = *code;
        return input;
    }
    if (verb == "click") {
        // The button name is everything before '@', or the whole value when there is no position:
        // "left@10,20" gives "left", and "middle" gives "middle".
        std::string_view button = value.substr(0, value.find('@'));
        if (button == "left") {
            input.button = MouseButton::Left;
        } else if (button == "right") {
            input.button = MouseButton::Right;
        } else if (button == "middle") {
            input.button = MouseButton::Middle;
        } else {
            return std::nullopt;
        }
        // The position is optional and must be "X,Y" integers; without it, `at` stays empty.
        if (size_t at_ = value.find('@'); at_ != std::string_view::npos) {
            std::string_view where = value.substr(at_ + 1);
            size_t comma = where.find(',');
            if (comma == std::string_view::npos) {
                return std::nullopt;
            }
            std::optional<int64_t> x = Integer(where.substr(0, comma));
            std::optional<int64_t> y = Integer(where.substr(comma + 1));
            if (!x || !y) {
                return std::nullopt;
            }
            input.at = ScreenPoint{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
        }
        input.kind = ScheduledInput::Kind::Click;
        return input;
    }
    return std::nullopt;
}

}  // namespace

// Example: "500:click=left@10,20,900:key=ESC" splits into "500:click=left@10", "20" and
// "900:key=ESC". The "20" piece has no time prefix, so it is joined back onto the click, and the
// click gets its full position. An empty text gives one empty item, which ParseOneInput rejects.
std::optional<std::vector<ScheduledInput>> ParseInputList(std::string_view text) {
    // Items are separated by commas, but a click's position has one too: a piece that does not
    // start with "T:" belongs to the item before it.
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        size_t colon = piece.find(':');
        // A piece starts a new item only if it begins with one or more digits followed directly by
        // ':'. The first non-digit must be that colon.
        bool startsItem = colon != std::string::npos && colon > 0 &&
                          piece.find_first_not_of("0123456789") == colon;
        // The first piece is always kept as an item, even without a time, so that ParseOneInput
        // can reject it.
        if (startsItem || items.empty()) {
            items.push_back(piece);
        } else {
            items.back() += "," + piece;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    std::vector<ScheduledInput> inputs;
    for (const std::string& item : items) {
        std::optional<ScheduledInput> input = ParseOneInput(item);
        if (!input) {
            return std::nullopt;
        }
        inputs.push_back(*input);
    }
    return inputs;
}

std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    auto part = [&](size_t at, size_t length) { return Integer(text.substr(at, length)); };
    auto year = part(0, 4), month = part(5, 2), day = part(8, 2);
    auto hour = part(11, 2), minute = part(14, 2), second = part(17, 2);
    // Range checks here cover only the time of day; the calendar check below catches bad months
    // and days, including 31 April or 29 February outside leap years.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    year_month_day date{std::chrono::year{static_cast<int>(*year)},
                        std::chrono::month{static_cast<unsigned>(*month)},
                        std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    LocalDateTime result;
    result.year = static_cast<int32_t>(*year);
    result.month = static_cast<int32_t>(*month);
    result.day = static_cast<int32_t>(*day);
    result.hour = static_cast<int32_t>(*hour);
    result.minute = static_cast<int32_t>(*minute);
    result.second = static_cast<int32_t>(*second);
    // c_encoding numbers Sunday 0 through Saturday 6.
    result.dayOfWeek = static_cast<int32_t>(weekday{sys_days{date}}.c_encoding());
    return result;
}

// Options may appear in any order and mixed with mode arguments. Every option except --input and
// --serve overwrites its earlier value when repeated.
std::optional<HeadlessOptions> ParseHeadlessOptions(const std::string& ownPath,
                                                    const std::vector<std::string>& arguments,
                                                    std::string& error) {
    HeadlessOptions options;
    options.programPath = ownPath;
    // The default single-monitor layout; a --monitors option replaces it whole.
    options.monitors = *ParseMonitorLayout("1024x768");
    // Consumes the next argument by advancing the caller's index, so the main loop skips that
    // value. If the option is the last argument, this sets the error instead.
    auto value = [&](size_t& i) -> std::optional<std::string> {
        if (i + 1 >= arguments.size()) {
            error = arguments[i] + " needs a value";
            return std::nullopt;
        }
        return arguments[++i];
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--headless") {
            continue;
        }
        std::optional<std::string> v;
        // Only these options take a value; anything else, including a flag written with a typo, is
        // passed through as a mode argument.
        if (a == "--package" || a == "--monitors" || a == "--seconds" || a == "--frames" ||
            a == "--fps" || a == "--events" || a == "--seed" || a == "--now" || a == "--input" ||
            a == "--sample-resources" || a == "--serve") {
            v = value(i);
            if (!v) {
                return std::nullopt;
            }
        }
        if (a == "--package") {
            options.programPath = *v;
        } else if (a == "--monitors") {
            auto monitors = ParseMonitorLayout(*v);
            if (!monitors) {
                error = "--monitors: not a layout: " + *v;
                return std::nullopt;
            }
            options.monitors = *monitors;
        } else if (a == "--seconds") {
            auto n = Integer(*v);
            if (!n || *n < 0) {
                error = "--seconds: not a number of seconds: " + *v;
                return std::nullopt;
            }
            options.seconds = static_cast<uint64_t>(*n);
        } else if (a == "--frames") {
            options.framesFolder = *v;
        } else if (a == "--fps") {
            char* end = nullptr;
            double fps = std::strtod(v->c_str(), &end);
            // Rejects empty text, trailing characters, zero, negatives, NaN (through the negated
            // comparison) and rates above 1000.
            if (end == v->c_str() || *end != '\0' || !(fps > 0) || fps > 1000) {
                error = "--fps: not a rate between 0 and 1000: " + *v;
                return std::nullopt;
            }
            options.fps = fps;
        } else if (a == "--events") {
            options.eventsFile = *v;
        } else if (a == "--seed") {
            // Any integer is taken, and a negative seed is converted to an unsigned 64-bit value.
            auto n = Integer(*v);
            if (!n) {
                error = "--seed: not a number: " + *v;
                return std::nullopt;
            }
            options.seed = static_cast<uint64_t>(*n);
        } else if (a == "--now") {
            auto now = ParseLocalDateTime(*v);
            if (!now) {
                error = "--now: not YYYY-MM-DDTHH:MM:SS: " + *v;
                return std::nullopt;
            }
            options.now = *now;
        } else if (a == "--input") {
            auto inputs = ParseInputList(*v);
            if (!inputs) {
                error = "--input: not understood: " + *v;
                return std::nullopt;
            }
            // Repeated --input options add to one schedule in the order they appear.
            options.inputs.insert(options.inputs.end(), inputs->begin(), inputs->end());
        } else if (a == "--sample-resources") {
            options.resourcesFile = *v;
        } else if (a == "--serve") {
            // Splits at the last '=', so the address may itself contain '=': "a?b=1=feed.xml"
            // gives the address "a?b=1" and the file "feed.xml". An empty address or an empty file
            // is rejected.
            size_t equals = v->rfind('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == v->size()) {
                error = "--serve: not URL=FILE: " + *v;
                return std::nullopt;
            }
            options.servedFiles.emplace_back(v->substr(0, equals), v->substr(equals + 1));
        } else {
            options.modeArguments.push_back(a);
        }
    }
    // fps is greater than zero only when --fps was given and valid, so this rejects --frames
    // without --fps and --fps without --frames.
    if (options.framesFolder.has_value() != (options.fps > 0)) {
        error = "--frames and --fps go together";
        return std::nullopt;
    }
    return options;
}

}  // namespace glimmerbox
