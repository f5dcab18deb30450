#pragma once
// Programs the display tests start: the run time, xdotool, import and the test host, each
// with its own environment, one of its output streams readable by the test if it asks.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace glimmerbox::testing {

struct Child {
    pid_t pid = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
};

enum class Capture { None, Stdout, Stderr };

// Starts the program with the test's environment, the given variables set or replaced.
Child Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            Capture capture = Capture::None);

// The exit status (128 + signal for a killed program); nothing when still running at the limit.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit);

// Runs the program to its end (at most 30 s) and returns its exit status, -1 on time-out.
int RunProgram(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env = {});

// Everything the descriptor gives until its writer closes it; closes the descriptor.
std::string ReadAll(int fd);

// Ends the program if it still runs, so that a failed test leaves nothing behind.
void EndIfRunning(pid_t pid);

// A home of the program's own inside `folder`: its settings, caches and private run folder never
// touch the user's.
std::map<std::string, std::string> PrivateHomeEnvironment(const std::filesystem::path& folder);

// What a GTK program under test needs: a fixed theme, no accessibility bus, and (under the leak
// checker) fontconfig's caches, which GTK keeps for the life of the process by design, set aside.
void AddGtkTestEnvironment(std::map<std::string, std::string>& env,
                           const std::filesystem::path& folder);

// Writes a screensaver as sspack does: the run time, then the package; returns the path.
std::string WriteScreensaver(const std::string& path, const std::string& runtimePath,
                             const std::vector<uint8_t>& package);

}  // namespace glimmerbox::testing
