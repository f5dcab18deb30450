#pragma once
// Runs a show on the headless platform, on virtual time, from the command line.

#include "saver/devtools/HeadlessOptions.h"

namespace glimmerbox {

// Runs the show; returns the process exit status.
int RunHeadless(const HeadlessOptions& options);

}  // namespace glimmerbox
