#pragma once
// Setup files made in a test: a stand-in program part, the package sspack writes, and extra
// bytes where a test wants them.

#include <string>

#include "common/Bytes.h"
#include "tools/sspack/SetupTool.h"

namespace glimmerbox::testing {

// A small package: a screensaver of a few hundred kilobytes (more than one copy chunk), a
// read-me, a licence and a language text with a "Setup" section.
sspack::SetupSpec SampleSetupSpec();

Bytes SetupFileBytes(const Bytes& programPart, const sspack::SetupSpec& spec,
                     const Bytes& extra = {});

}  // namespace glimmerbox::testing
