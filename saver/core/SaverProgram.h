#pragma once
// The run time's program, the same on every operating system: each system's entry calls
// RunSaverProgram with its arguments; the platform comes from CreateNativePlatform and the
// system's own switches from NativeSwitches.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace glimmerbox {

// The developer tools (runs on virtual time, frame rendering), when the program carries them:
// a status when the arguments asked for a tool, nothing otherwise.
struct DeveloperTools {
    std::function<std::optional<int>(const std::string& programPath,
                                      const std::vector<std::string>& arguments,
                                      std::ostream& out, std::ostream& err)>
        run;
    const char* usage = "";
};

// `arguments` are those after the program's name. Returns the process exit status.
int RunSaverProgram(const std::vector<std::string>& arguments, const DeveloperTools* tools,
                    std::ostream& out, std::ostream& err);

}  // namespace glimmerbox
