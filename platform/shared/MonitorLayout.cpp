/*
 * Parses a comma-separated list of monitors, each written WIDTHxHEIGHT with an optional +X+Y
 * origin, into monitor entries. Number reads one leading decimal integer and moves the view past
 * it. The parser chains those reads and checks the separator character between them. The first bad
 * part rejects the whole layout.
 */
#include "platform/shared/MonitorLayout.h"

#include <charconv>
#include <cstdint>

namespace glimmerbox {

namespace {

std::optional<int32_t> Number(std::string_view& text) {
    int32_t value = 0;
    // from_chars accepts a leading minus sign, which is how negative offsets parse. It fails when
    // there are no digits or when the value does not fit in int32_t.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

}  // namespace

std::optional<std::vector<MonitorInfo>> ParseMonitorLayout(std::string_view text) {
    std::vector<MonitorInfo> monitors;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // A trailing comma, as in "800x600,", leaves nothing after it and is rejected rather than
        // ignored. An empty part between two commas fails later, in Number.
        if (comma != std::string_view::npos && text.empty()) {
            return std::nullopt;
        }
        MonitorInfo monitor;
        std::optional<int32_t> width = Number(part);
        if (!width || part.empty() || part.front() != 'x') {
            return std::nullopt;
        }
        part.remove_prefix(1);
        std::optional<int32_t> height = Number(part);
        // Zero or negative sizes are refused, while the offsets may be any int32_t.
        if (!height || *width <= 0 || *height <= 0) {
            return std::nullopt;
        }
        // Without an origin the monitor sits at 0,0.
        monitor.bounds = {0, 0, *width, *height};
        if (!part.empty()) {
            // "+X+Y", either of which may be negative ("+-800+0").
            if (part.front() != '+') {
                return std::nullopt;
            }
            part.remove_prefix(1);
            std::optional<int32_t> x = Number(part);
            if (!x || part.empty() || part.front() != '+') {
                return std::nullopt;
            }
            part.remove_prefix(1);
            std::optional<int32_t> y = Number(part);
            // Anything left after Y, such as a third offset, fails the part.
            if (!y || !part.empty()) {
                return std::nullopt;
            }
            monitor.bounds.left = *x;
            monitor.bounds.top = *y;
        }
        // Only the first monitor parsed is primary.
        monitor.primary = monitors.empty();
        monitors.push_back(monitor);
    }
    // An empty text yields no monitors and so fails.
    if (monitors.empty()) {
        return std::nullopt;
    }
    return monitors;
}

}  // namespace glimmerbox
