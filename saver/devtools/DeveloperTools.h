#pragma once
// The developer tools a program can carry: shows on virtual time without a display
// (--headless), one transition frame (--render-transition) and the effect gallery
// (--effect-gallery). The Linux program carries them; the production core does not need them.

#include "saver/core/SaverProgram.h"

namespace glimmerbox {

const DeveloperTools& SaverDeveloperTools();

}  // namespace glimmerbox
