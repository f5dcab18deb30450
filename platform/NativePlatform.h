#pragma once
// The platform a real start runs on, with the few controls the program's entry needs beyond
// the services themselves. Each operating system provides CreateNativePlatform.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "platform/Platform.h"

namespace glimmerbox {

struct NativePlatformOptions {
    // The show in a normal window of this size instead of full screen (for developers).
    std::optional<Size> windowed;
    std::string windowTitle = "Glimmerbox";
};

class NativePlatform {
  public:
    virtual ~NativePlatform() = default;
    virtual Platform& Services() = 0;
    // What a termination request from outside (a signal, the window's close box) does.
    virtual void SetTerminationHandler(std::function<void()> handler) = 0;
    // Frames presented per second and missed frames, one line per window.
    virtual std::string PresentReport() const = 0;
    // When each of the first pictures put on screen was there, on the system clock, in order;
    // empty where the platform does not record it.
    virtual std::vector<std::chrono::system_clock::time_point> PresentTimes() const = 0;
};

// Nothing, with the reason in `error`, when the system offers no display.
std::unique_ptr<NativePlatform> CreateNativePlatform(const NativePlatformOptions& options,
                                                     std::string& error);

// The running program's own file, whose package the show reads.
std::string NativeProgramPath();

// A private folder of this process for `purpose`, with a trailing slash. Folders of the same
// purpose that processes no longer running left behind (killed, crashed) are removed first.
std::optional<std::string> NativeProcessFolder(const std::string& purpose);

// A command-line switch that only one operating system has, such as registering with its
// screensaver daemon. It runs instead of a show and needs no display.
struct NativeSwitch {
    std::string name;  // as typed, with its dashes
    std::string help;  // one line of the usage text
    // Gets the program's file and its package's title; returns the exit status.
    std::function<int(const std::string& programPath, const std::string& title,
                      std::ostream& out, std::ostream& err)>
        run;
};
std::vector<NativeSwitch> NativeSwitches();

}  // namespace glimmerbox
