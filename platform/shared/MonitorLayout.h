#pragma once
// A monitor layout written as text, for virtual monitors and for splitting one X screen in
// tests: "1024x768", "800x600+1024+0,1024x768+0+0". The first monitor is the primary one.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/Display.h"

namespace glimmerbox {

// Nothing when the text does not parse.
std::optional<std::vector<MonitorInfo>> ParseMonitorLayout(std::string_view text);

}  // namespace glimmerbox
