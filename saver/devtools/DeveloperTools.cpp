/*
 * Routes a developer command line to the tool it names and gives the program a single
 * DeveloperTools value holding that router and the combined help text. RunTool scans the whole
 * argument list for a tool's flag and hands the full list on, so the flag may sit anywhere. It
 * checks the flags in a fixed order: a transition frame, then the gallery, then a headless run. An
 * empty result tells the caller that no tool was asked for.
 */
#include "saver/devtools/DeveloperTools.h"

#include <algorithm>
#include <string>

#include "platform/NativePlatform.h"
#include "saver/devtools/EffectGallery.h"
#include "saver/devtools/HeadlessRun.h"
#include "saver/devtools/TransitionRenderer.h"

namespace glimmerbox {

namespace {

constexpr const char* kTransitionToolsUsage =
    "Transition tools (on virtual time, no display needed):\n"
    "  --render-transition EFFECT --old A.png --new B.png --duration D --at T -o OUT.png\n"
    "                    write the frame of EFFECT (0 to 120, or its name) from A to B shown\n"
    "                    at T ms of a D ms transition (T = 0: the first frame; T at or after\n"
    "                    the end: the final one); D defaults to 4000\n"
    "  --effect-gallery DIR [--size WxH]\n"
    "                    write every effect's frames at 0, 25, 50, 75 and 100 % of 4000 ms as\n"
    "                    PNG strips and an index.html into DIR (frames 160x120 by default)\n\n";

// Matches whole arguments exactly, so a form such as "--headless=1" is not recognised.
bool Has(const std::vector<std::string>& arguments, const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

// If several tool flags are present, the first one in this order wins. Bad headless options give
// exit status 2, the same status the other tools use for a bad command.
std::optional<int> RunTool(const std::string& programPath,
                           const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err) {
    if (Has(arguments, "--render-transition")) {
        return RunRenderTransitionCommand(arguments, out, err);
    }
    if (Has(arguments, "--effect-gallery")) {
        return RunEffectGalleryCommand(arguments, out, err);
    }
    if (Has(arguments, "--headless")) {
        std::string error;
        std::optional<HeadlessOptions> options =
            ParseHeadlessOptions(programPath, arguments, error);
        if (!options) {
            err << "saver: " << error << "\n" << kHeadlessUsage;
            return 2;
        }
        // The run's folder is one that the next run removes if this one is killed.
        options->folder = NativeProcessFolder("headless");
        return RunHeadless(*options);
    }
    return std::nullopt;
}

}  // namespace

// Both objects are function-local statics, so the usage string lives as long as the program and
// the pointer from c_str() that the tools value holds never dangles.
const DeveloperTools& SaverDeveloperTools() {
    static const std::string usage = std::string(kTransitionToolsUsage) + kHeadlessUsage;
    static const DeveloperTools tools{RunTool, usage.c_str()};
    return tools;
}

}  // namespace glimmerbox
