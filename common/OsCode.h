#pragma once
// The operating system code that the work folder, the exit address and the timer watchdog
// depend on: -1 unidentified, 0 Windows 95 ... 7 NT 6. Only the Windows platform ever reports
// anything but -1.

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerbox {

enum class OsPlatform { Windows9x, WindowsNT, Other };

struct OsVersion {
    OsPlatform platform = OsPlatform::Other;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string serviceText;  // the CSD version text the system reports
};

constexpr int32_t kOsUnidentified = -1;

// Nothing (version information unavailable) gives -1.
int32_t OsCodeFromVersion(const std::optional<OsVersion>& version);

}  // namespace glimmerbox
