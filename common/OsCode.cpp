/*
 * Maps a reported platform and version to the code the header lists by testing known version pairs
 * in turn; every other pair, and every other platform, falls back to -1.
 */
#include "common/OsCode.h"

namespace glimmerbox {

int32_t OsCodeFromVersion(const std::optional<OsVersion>& version) {
    if (!version) {
        return kOsUnidentified;
    }
    const OsVersion& v = *version;
    if (v.platform == OsPlatform::Windows9x) {
        if (v.major == 4 && v.minor == 0) {
            return 0;
        }
        if (v.major == 4 && v.minor == 10) {
            // Only the second character of the service text counts: " A" gives 2, while an empty
            // or one-character text gives 1.
            return (v.serviceText.size() >= 2 && v.serviceText[1] == 'A') ? 2 : 1;
        }
        if (v.major == 4 && v.minor == 90) {
            return 3;
        }
        return kOsUnidentified;
    }
    if (v.platform == OsPlatform::WindowsNT) {
        if (v.major <= 4) {
            return 4;
        }
        if (v.major == 5 && v.minor == 0) {
            return 5;
        }
        if (v.major == 5 && v.minor == 1) {
            return 6;
        }
        if (v.major == 6) {
            return 7;
        }
        return kOsUnidentified;  // NT 5.2 and anything newer than 6
    }
    return kOsUnidentified;
}

}  // namespace glimmerbox
