#pragma once
// The monitors of an X display, the primary first: from RandR, or Xinerama where RandR knows
// only one, or the whole screen.

#include <vector>

#include "platform/Display.h"
#include "platform/linux/X11Connection.h"

namespace glimmerbox {

std::vector<MonitorInfo> QueryX11Monitors(X11Connection& connection);

}  // namespace glimmerbox
