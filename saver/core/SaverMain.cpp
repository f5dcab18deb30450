// The run time's entry. It decides the mode from the program's name and arguments and reads the
// package the way a start does; the show and the dialogs that follow the reading are added by
// the display frontend.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/SystemClock.h"
#include "saver/core/RunMode.h"
#include "saver/package/SaverData.h"

namespace {

constexpr const char* kUsage =
    "usage: saver [SWITCH]\n"
    "  /s, -s            run the show full screen\n"
    "  /p WINDOW         draw the preview into WINDOW\n"
    "  /c, no argument   the settings dialog\n"
    "  /a WINDOW         change the password (nothing to do on Linux)\n"
    "  -root             run under xscreensaver (into $XSCREENSAVER_WINDOW when set)\n"
    "  -window-id ID     run the show inside the window ID (decimal, or hexadecimal after 0x)\n"
    "A copy whose name ends in .exe runs a presentation.\n";

const char* ModeName(glimmerbox::RunMode mode) {
    switch (mode) {
        case glimmerbox::RunMode::Show:
            return "show";
        case glimmerbox::RunMode::Preview:
            return "preview";
        case glimmerbox::RunMode::Configuration:
            return "configuration";
        case glimmerbox::RunMode::PasswordChange:
            return "password change";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmerbox;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }

    LinuxShell shell;
    StartDecisionResult start =
        DecideRunMode(shell.ProgramPath(), arguments, [](std::string_view name) {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
    if (!start.error.empty()) {
        std::cerr << "saver: " << start.error << "\n" << kUsage;
        return 2;
    }
    const StartDecision& decision = start.decision;
    if (decision.mode == RunMode::PasswordChange || decision.mode == RunMode::Preview) {
        return 0;
    }

    SystemClock clock;
    FileRegistryStore registryStore(FileRegistryStore::DefaultFolder());
    StoredRegistry registry(registryStore);
    Platform platform;
    platform.clock = &clock;
    platform.registry = &registry;
    platform.shell = &shell;

    SaverData data(platform);
    ReadScope scope =
        decision.mode == RunMode::Configuration ? ReadScope::ConfigOnly : ReadScope::Show;
    if (!data.ReadData(scope, decision.presentation)) {
        std::cerr << kPackageReadMessage << "\n";
        return 1;
    }
    std::cout << "saver: " << data.ApplicationTitle() << ": " << ModeName(decision.mode)
              << " mode; this build reads the package but has no display yet\n";
    return 0;
}
