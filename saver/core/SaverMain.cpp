// The run time's entry: developer runs on the headless platform, or a start in the mode the
// program's name and arguments select.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <chrono>
#include <memory>

#include "common/Random.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/NativePlatform.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/XScreensaverConfig.h"
#include "platform/shared/MonitorLayout.h"
#include "platform/shared/RegistryTree.h"
#include "saver/core/HeadlessRun.h"
#include "saver/core/RunMode.h"
#include "saver/core/TSSWindow.h"
#include "saver/package/SaverData.h"
#include "saver/show/ShowObserver.h"
#include "saver/trans/tools/EffectGallery.h"
#include "saver/trans/tools/TransitionRenderer.h"

namespace {

// Printed with kHeadlessUsage for --help, and on standard error after a malformed switch.
constexpr const char* kUsage =
    "usage: saver [SWITCH]\n"
    "  /s, -s            run the show full screen\n"
    "  /p WINDOW         draw the preview into WINDOW\n"
    "  /c, no argument   the settings dialog\n"
    "  /a WINDOW         change the password (nothing to do on Linux)\n"
    "  -root             run under xscreensaver (into $XSCREENSAVER_WINDOW when set)\n"
    "  -window-id ID     run the show inside the window ID (decimal, or hexadecimal after 0x)\n"
    "A copy whose name ends in .exe runs a presentation.\n"
    "  --install-xscreensaver  add this screensaver to ~/.xscreensaver's programs\n"
    "  --windowed WxH    run in a normal window of that size (for trying a show)\n"
    "  --stats           print frames presented per second and missed frames at the end\n\n"
    "Transition tools (on virtual time, no display needed):\n"
    "  --render-transition EFFECT --old A.png --new B.png --duration D --at T -o OUT.png\n"
    "                    write the frame of EFFECT (0 to 120, or its name) from A to B shown\n"
    "                    at T ms of a D ms transition (T = 0: the first frame; T at or after\n"
    "                    the end: the final one); D defaults to 4000\n"
    "  --effect-gallery DIR [--size WxH]\n"
    "                    write every effect's frames at 0, 25, 50, 75 and 100 % of 4000 ms as\n"
    "                    PNG strips and an index.html into DIR (frames 160x120 by default)\n\n";

// Period, in milliseconds, of the timer that polls whether an embedding host window still exists.
constexpr uint32_t kHostWatchMs = 250;

// Registers the program in the xscreensaver configuration under the package's title, reading the
// package through a registry over a MemoryRegistryStore local to this call. Returns 1 when the
// file carries no package or registration fails, 0 otherwise.
int InstallXScreensaver(glimmerbox::Shell& shell) {
    using namespace glimmerbox;
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    Platform platform;
    platform.registry = &registry;
    platform.shell = &shell;
    SaverData data(platform);
    if (!data.ReadData(ReadScope::ConfigOnly, false)) {
        std::cerr << "saver: " << shell.ProgramPath() << " carries no screensaver package\n";
        return 1;
    }
    // Starts as Added; the message below reads it after the call to say whether the entry was
    // added or was already there.
    ProgramsEdit edit = ProgramsEdit::Added;
    std::string config = DefaultXScreensaverConfigPath();
    if (std::optional<std::string> failure =
            RegisterWithXScreensaver(config, data.ApplicationTitle(), shell.ProgramPath(), edit)) {
        std::cerr << "saver: " << *failure << "\n";
        return 1;
    }
    std::cout << (edit == ProgramsEdit::Added ? "added " : "already in ") << config << ": "
              << data.ApplicationTitle() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmerbox;
    // argv[0] is left out; the program path comes from the shell instead.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Help is recognised only as the first argument.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage << kHeadlessUsage;
        return 0;
    }

    // The transition tools are found anywhere in the arguments and run before any shell or
    // platform exists, so they need no display.
    if (std::find(arguments.begin(), arguments.end(), "--render-transition") != arguments.end()) {
        return RunRenderTransitionCommand(arguments, std::cout, std::cerr);
    }
    if (std::find(arguments.begin(), arguments.end(), "--effect-gallery") != arguments.end()) {
        return RunEffectGalleryCommand(arguments, std::cout, std::cerr);
    }

    // The headless run needs the program path, so the shell is made before its options are parsed.
    LinuxShell shell;
    if (std::find(arguments.begin(), arguments.end(), "--headless") != arguments.end()) {
        std::string error;
        std::optional<HeadlessOptions> options =
            ParseHeadlessOptions(shell.ProgramPath(), arguments, error);
        // A bad headless option exits with 2, the same code as other usage errors.
        if (!options) {
            std::cerr << "saver: " << error << "\n" << kHeadlessUsage;
            return 2;
        }
        return RunHeadless(*options);
    }

    // Developer options of a real start.
    NativePlatformOptions native;
    bool stats = false;
    bool installXScreensaver = false;
    std::vector<std::string> modeArguments;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // --windowed consumes the next argument as its size; a trailing --windowed with nothing
        // after it falls to the else branch and becomes a mode argument.
        if (arguments[i] == "--windowed" && i + 1 < arguments.size()) {
            std::optional<std::vector<MonitorInfo>> size = ParseMonitorLayout(arguments[++i]);
            // The size is parsed as a monitor layout and must describe exactly one monitor, e.g.
            // "1280x720".
            if (!size || size->size() != 1) {
                std::cerr << "saver: --windowed needs a size like 1280x720\n";
                return 2;
            }
            native.windowed = Size{(*size)[0].bounds.width, (*size)[0].bounds.height};
        } else if (arguments[i] == "--stats") {
            stats = true;
        } else if (arguments[i] == "--install-xscreensaver") {
            installXScreensaver = true;
        } else {
            // Everything not consumed here goes to DecideRunMode.
            modeArguments.push_back(arguments[i]);
        }
    }
    // Installing takes precedence over any mode switch given with it.
    if (installXScreensaver) {
        return InstallXScreensaver(shell);
    }

    StartDecisionResult start =
        DecideRunMode(shell.ProgramPath(), modeArguments, [](std::string_view name) {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
    if (!start.error.empty()) {
        std::cerr << "saver: " << start.error << "\n" << kUsage;
        return 2;
    }
    // Returns before a platform is created, so this mode needs no display.
    if (start.decision.mode == RunMode::PasswordChange) {
        return 0;  // the screen locker owns passwords on Linux
    }
    std::string error;
    std::unique_ptr<NativePlatform> platform = CreateNativePlatform(native, error);
    if (!platform) {
        std::cerr << "saver: " << error << "\n";
        return 1;
    }
    Platform& services = platform->Services();
    ShowObserver observer;
    // Seeded from the clock's ticks, so separate starts get different sequences.
    RandomSource random(
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    int status = 0;
    {
        TSSWindow window(services, start.decision, observer, random);
        StartOutcome outcome = window.FormCreate();
        // In Configuration mode with a package only this notice is shown; FormCreate's outcome
        // still decides below whether a show runs.
        if (start.decision.mode == RunMode::Configuration && window.Data().HasPackage()) {
            services.dialogs->ShowMessage(window.Data().ApplicationTitle(),
                                          "The settings dialog is not available in this version "
                                          "yet.",
                                          MessageIcon::Information, MessageButtons::Ok);
        }
        if (outcome == StartOutcome::Run) {
            // A termination request from the system closes the window as ended by the host.
            platform->SetTerminationHandler([&window] { window.FormClose(EndedBy::Host); });
            // A preview or a hack ends with the window it draws into.
            std::unique_ptr<WindowTimer> hostWatch;
            // Only an embedded start whose first screen draws into a host window gets the watch.
            if (start.decision.embedded && window.Screens()[0].window) {
                ShowWindow* host = window.Screens()[0].window;
                // Every 250 ms the timer asks the host window whether it is gone and, if so,
                // closes the window; the timer is destroyed at the end of this branch, before the
                // window it refers to.
                hostWatch = services.loop->CreateTimer("HostWatch", kHostWatchMs, [&window, host] {
                    if (host->HostGone()) {
                        window.FormClose(EndedBy::Host);
                    }
                });
                hostWatch->SetEnabled(true);
            }
            window.FormShow();
            // Blocks while the show runs; the handlers above call FormClose from inside this loop.
            services.loop->Run();
        } else if (!window.Data().HasPackage() && start.decision.mode != RunMode::Preview) {
            status = 1;
        }
    }
    // Printed after the window is gone, so the report covers the whole run.
    if (stats) {
        std::cerr << platform->PresentReport();
    }
    return status;
}
