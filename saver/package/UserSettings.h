#pragma once
// The twenty user settings: package defaults, overridden by the values stored under the current
// user's key "Software\Glimmerbox\<SaverName>". Every start reads them; the configuration
// dialog edits them through its controls' state (saver/config/SettingsControls.h) and writes
// them back when it closes. Reading and writing share one table of names and types here, so a
// value the dialog writes is always one a start reads.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"

namespace glimmerbox {

struct ShowSettings {
    int32_t Seconds = 0;
    int32_t Stretch = 0;
    int32_t DisplayOrder = 0;
    bool DesktopStart = false;
    bool Loop = false;
    bool Mute = false;
    bool ShuffleMelody = false;
    std::string Effect;
    int32_t EffectSpeed = 4;
    bool PlayOneRandom = false;
    bool ExitMouseMove = false;
    bool ExitMouseButton = false;
    bool ExitKeyboard = false;
    bool ExitESC = false;
    bool UseCustomPlaylist = false;
    bool DisableTwoMonitors = false;
    bool HideClock = false;
    bool HideCalendar = false;
    bool DisableRSS = false;
    bool DisableAutoupdate = false;

    bool operator==(const ShowSettings&) const = default;
};

ShowSettings SettingsFromPackage(const PackageHeader& header, const TSCVarSizeInfo& strings);

// "Software\Glimmerbox\" + the screensaver's name.
std::string SettingsKeyPath(std::string_view saverName);

enum class SettingsRead {
    Read,       // the key exists; its values replaced the defaults they name
    NoKey,      // nothing stored: the defaults stand
    WrongType,  // a value has the wrong registry type: reading the package fails
};

SettingsRead ReadUserSettings(Registry& registry, std::string_view saverName,
                              ShowSettings& settings);
// Creates the key when missing and writes all twenty values; false when the store refused.
bool WriteUserSettings(Registry& registry, std::string_view saverName,
                       const ShowSettings& settings);

// A presentation ends on ESC only, whatever is stored.
void ForcePresentationExitConditions(ShowSettings& settings);

}  // namespace glimmerbox
