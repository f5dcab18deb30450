// The run time's entry: developer runs on the headless platform, or a start in the mode the
// program's name and arguments select.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/SystemClock.h"
#include "saver/core/HeadlessRun.h"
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
    "A copy whose name ends in .exe runs a presentation.\n\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace glimmerbox;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage << kHeadlessUsage;
        return 0;
    }

    LinuxShell shell;
    if (std::find(arguments.begin(), arguments.end(), "--headless") != arguments.end()) {
        std::string error;
        std::optional<HeadlessOptions> options =
            ParseHeadlessOptions(shell.ProgramPath(), arguments, error);
        if (!options) {
            std::cerr << "saver: " << error << "\n" << kHeadlessUsage;
            return 2;
        }
        return RunHeadless(*options);
    }

    StartDecisionResult start =
        DecideRunMode(shell.ProgramPath(), arguments, [](std::string_view name) {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
    if (!start.error.empty()) {
        std::cerr << "saver: " << start.error << "\n" << kUsage;
        return 2;
    }
    if (start.decision.mode == RunMode::PasswordChange || start.decision.mode == RunMode::Preview) {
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
        start.decision.mode == RunMode::Configuration ? ReadScope::ConfigOnly : ReadScope::Show;
    if (!data.ReadData(scope, start.decision.presentation)) {
        std::cerr << kPackageReadMessage << "\n";
        return 1;
    }
    std::cout << "saver: " << data.ApplicationTitle()
              << ": this build has no display yet; try --headless (see --help)\n";
    return 0;
}
