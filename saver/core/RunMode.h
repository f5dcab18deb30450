#pragma once
// How a start decides what the program does: a copy named "*.exe" runs a presentation; otherwise
// the screensaver switches (/s, /p <window>, /c, /a <window>, with a slash or a hyphen; only the
// character after the first one counts) or the xscreensaver conventions (-root, -window-id).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

enum class RunMode {
    Show,            // full screen, or into a host window
    Preview,         // the small preview inside a host window
    Configuration,   // the settings dialog
    PasswordChange,  // the system's password dialog, then the end
};

struct StartDecision {
    RunMode mode = RunMode::Configuration;
    bool presentation = false;  // PresentationMode: started under a name ending in ".EXE"
    // The window to draw into: the preview host, the hack's window, or none (own windows).
    std::optional<uint64_t> hostWindow;
    // The input is not grabbed when drawing into someone else's window.
    bool embedded = false;
    // Another program started the show and owns the screen (xscreensaver, a settings panel's
    // preview): messages go to standard error, never into a dialog nobody asked for.
    bool startedByHost = false;

    bool SaverRunning() const { return mode == RunMode::Show || mode == RunMode::Preview; }
    bool PreviewMode() const { return mode == RunMode::Preview; }
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

struct StartDecisionResult {
    StartDecision decision;
    std::string error;  // not empty: the arguments are malformed; `decision` is not to be used
};

// `programPath` is the program's own file name; `arguments` excludes it.
StartDecisionResult DecideRunMode(std::string_view programPath,
                                  const std::vector<std::string>& arguments,
                                  const EnvironmentLookup& environment);

// A window handle as the hosts write it: decimal, or hexadecimal after "0x".
std::optional<uint64_t> ParseWindowHandle(std::string_view text);

}  // namespace glimmerbox
