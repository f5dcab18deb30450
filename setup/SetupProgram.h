#pragma once
// The setup program, the same on every operating system: each system's entry gathers its
// services and calls RunSetupProgram with the arguments after the program's name.

#include <functional>
#include <string>
#include <vector>

#include "setup/SetupSession.h"
#include "setup/SetupWizard.h"

namespace glimmerbox {

struct SetupEnvironment {
    SetupServices services;
    std::string programPath;
    int32_t osCode = -1;
    // Shows the wizard until its window closes and returns the exit status; without one the
    // program can only install silently.
    std::function<int(SetupWizard& wizard)> runWizard;
};

int RunSetupProgram(const std::vector<std::string>& arguments, SetupEnvironment environment);

}  // namespace glimmerbox
