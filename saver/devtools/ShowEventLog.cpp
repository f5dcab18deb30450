/*
 * Records show events in memory and, once a file is set, also as JSON lines. Each observer
 * callback builds a ShowEvent with its numbers in a, b and c. Add stamps it with the virtual time
 * from the clock function, writes and flushes a line when the file is open, then keeps it.
 * ShowEventJson names the numbers by kind.
 */
#include "saver/devtools/ShowEventLog.h"

#include <cstdio>

namespace glimmerbox {

namespace {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Field(const char* name, int64_t value) {
    // Gives a comma-led pair such as ,"screen":1 to append after the fields before it.
    return std::string(",\"") + name + "\":" + std::to_string(value);
}

}  // namespace

std::string ShowEventJson(const ShowEvent& e) {
    // Item 3 shown on screen 1 at 1500 ms gives {"t":1500,"event":"show","item":3,"screen":1}; the
    // kind goes in unescaped, and an exit carries only t and event.
    std::string body = "{\"t\":" + std::to_string(e.t) + ",\"event\":\"" + e.kind + "\"";
    if (e.kind == "show") {
        body += Field("item", e.a) + Field("screen", e.b);
    } else if (e.kind == "transition") {
        body += Field("effect", e.a) + Field("duration", e.b) + Field("screen", e.c);
    } else if (e.kind == "timer") {
        body += Field("interval", e.a);
    } else if (e.kind == "open") {
        body += ",\"url\":" + JsonString(e.url);
    }
    return body + "}";
}

void ShowEventLog::WriteTo(const std::string& path) {
    // Truncates any existing file, and events recorded before this call are not written to it.
    out_.open(path, std::ios::trunc);
}

// Copies the matching events in the order they were recorded.
std::vector<ShowEvent> ShowEventLog::Of(std::string_view kind) const {
    std::vector<ShowEvent> found;
    for (const ShowEvent& e : events_) {
        if (e.kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

void ShowEventLog::ItemShown(int32_t item, int32_t screen) {
    // The 0 is a placeholder time that Add replaces.
    Add({0, "show", item, screen});
}

void ShowEventLog::TransitionStarted(int32_t effect, int32_t durationMs, int32_t screen) {
    Add({0, "transition", effect, durationMs, screen});
}

void ShowEventLog::SlideTimerStarted(uint32_t intervalMs) {
    Add({0, "timer", intervalMs});
}

void ShowEventLog::AddressOpened(std::string_view address) {
    Add({0, "open", 0, 0, 0, std::string(address)});
}

void ShowEventLog::ShowClosed() {
    Add({0, "exit"});
}

void ShowEventLog::Add(ShowEvent event) {
    // Stamped here, so every event uses the same clock whichever callback reported it.
    event.t = now_();
    if (out_.is_open()) {
        out_ << ShowEventJson(event) << "\n";
        // Flushed per line, so the file holds every event up to the latest while the show runs.
        out_.flush();
    }
    events_.push_back(std::move(event));
}

}  // namespace glimmerbox
