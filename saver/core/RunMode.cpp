/*
 * Turns the program's name, its arguments and an environment lookup into a StartDecision, and
 * ParseWindowHandle reads the host window numbers. DecideRunMode checks in a fixed order. A file
 * name ending in .exe, in any case, wins outright. Next comes -root or -window-id anywhere in the
 * arguments, and last the screensaver switch in the first argument. Only the -root and -window-id
 * paths ever set an error.
 */
#include "saver/core/RunMode.h"

#include <charconv>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

// Cuts after the last slash or backslash, so C:\x\Show.EXE and /opt/x/Show.EXE both give Show.EXE;
// a path with neither is returned whole.
std::string_view FileNameOf(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// One or two leading hyphens match, so "-root" and "--root" are accepted but "/root" is not.
bool IsOption(std::string_view argument, std::string_view name) {
    return argument == "-" + std::string(name) || argument == "--" + std::string(name);
}

}  // namespace

std::optional<uint64_t> ParseWindowHandle(std::string_view text) {
    int base = 10;
    // Needs at least one character after the prefix: "0x1A" parses as 26 in base 16, while a bare
    // "0x" stays base 10 and fails because parsing stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, overflow and trailing characters all give nothing, so "12ab" or "-5" never yield
    // a partial number.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

StartDecisionResult DecideRunMode(std::string_view programPath,
                                  const std::vector<std::string>& arguments,
                                  const EnvironmentLookup& environment) {
    StartDecisionResult result;
    StartDecision& d = result.decision;

    if (EndsWithIgnoreCase(FileNameOf(programPath), ".EXE")) {
        d.mode = RunMode::Show;
        d.presentation = true;
        return result;
    }

    // The first -root or -window-id, at any position, decides and returns; switches before or
    // after it are ignored.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (IsOption(arguments[i], "root")) {
            d.mode = RunMode::Show;
            d.startedByHost = true;
            // Without the variable, -root runs full screen with no host; with it, a value that
            // does not parse sets the error.
            if (std::optional<std::string> window = environment("XSCREENSAVER_WINDOW")) {
                d.hostWindow = ParseWindowHandle(*window);
                if (!d.hostWindow) {
                    result.error = "XSCREENSAVER_WINDOW is not a window id: " + *window;
                }
                d.embedded = true;
            }
            return result;
        }
        if (IsOption(arguments[i], "window-id")) {
            d.mode = RunMode::Show;
            d.embedded = true;
            d.startedByHost = true;
            // The id is the next argument; a missing or non-numeric one leaves hostWindow empty
            // and sets the error.
            if (i + 1 < arguments.size()) {
                d.hostWindow = ParseWindowHandle(arguments[i + 1]);
            }
            if (!d.hostWindow) {
                result.error = "--window-id needs a window id (decimal, or hexadecimal after 0x)";
            }
            return result;
        }
    }

    std::string switchText = arguments.empty() ? std::string() : AsciiUpper(arguments[0]);
    // Only the second character counts after uppercasing: "/s", "-S" and "/scr" all give S; no
    // arguments or a one-character argument give '\0' and so Configuration.
    char letter = switchText.size() >= 2 ? switchText[1] : '\0';
    switch (letter) {
        case 'S':
            d.mode = RunMode::Show;
            break;
        case 'P':
            d.mode = RunMode::Preview;
            d.embedded = true;
            d.startedByHost = true;
            // A handle that is not a number leaves the preview without a host.
            if (arguments.size() >= 2) {
                d.hostWindow = ParseWindowHandle(arguments[1]);
            }
            break;
        case 'A':
            d.mode = RunMode::PasswordChange;
            if (arguments.size() >= 2) {
                d.hostWindow = ParseWindowHandle(arguments[1]);
            }
            break;
        default:
            d.mode = RunMode::Configuration;
            break;
    }
    return result;
}

}  // namespace glimmerbox
