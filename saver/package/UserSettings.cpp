/*
 * Builds the show settings from the package and overlays the ones stored for the current user in
 * the registry, and writes them back. One table, kSettingValues, pairs each registry value name
 * with a pointer to a ShowSettings member of int, bool or string type. Reading and writing both
 * walk that table in order and pick the registry call from the variant's alternative. A read stops
 * at the first value of the wrong registry type, and a missing value keeps what the settings
 * already held. A write tries every value and reports whether all of them succeeded.
 */
#include "saver/package/UserSettings.h"

#include <array>
#include <memory>
#include <variant>

namespace glimmerbox {

namespace {

using Member =
    std::variant<int32_t ShowSettings::*, bool ShowSettings::*, std::string ShowSettings::*>;

// name is the registry value's name. The alternative held by member picks both the field and how
// the value is stored: as a string, or as an integer for the int and bool fields.
struct SettingValue {
    std::string_view name;
    Member member;
};

// In the order they are read and written.
const std::array<SettingValue, 20> kSettingValues = {{
    {"Seconds", &ShowSettings::Seconds},
    {"Stretch", &ShowSettings::Stretch},
    {"DisplayOrder", &ShowSettings::DisplayOrder},
    {"DesktopStart", &ShowSettings::DesktopStart},
    {"Loop", &ShowSettings::Loop},
    {"Mute", &ShowSettings::Mute},
    {"ShuffleMelody", &ShowSettings::ShuffleMelody},
    {"Effect", &ShowSettings::Effect},
    {"EffectSpeed", &ShowSettings::EffectSpeed},
    {"PlayOneRandom", &ShowSettings::PlayOneRandom},
    {"ExitMouseMove", &ShowSettings::ExitMouseMove},
    {"ExitMouseButton", &ShowSettings::ExitMouseButton},
    {"ExitKeyboard", &ShowSettings::ExitKeyboard},
    {"ExitESC", &ShowSettings::ExitESC},
    {"UseCustomPlaylist", &ShowSettings::UseCustomPlaylist},
    {"DisableTwoMonitors", &ShowSettings::DisableTwoMonitors},
    {"HideClock", &ShowSettings::HideClock},
    {"HideCalendar", &ShowSettings::HideCalendar},
    {"DisableRSS", &ShowSettings::DisableRSS},
    {"DisableAutoupdate", &ShowSettings::DisableAutoupdate},
}};

}  // namespace

// Every field comes from the header except two: Effect comes from the string block, and
// UseCustomPlaylist is false whatever the package holds.
ShowSettings SettingsFromPackage(const PackageHeader& header, const TSCVarSizeInfo& strings) {
    ShowSettings s;
    s.Seconds = header.Seconds;
    s.Stretch = header.Stretch;
    s.DisplayOrder = header.DisplayOrder;
    s.DesktopStart = header.DesktopStart;
    s.Loop = header.Loop;
    s.Mute = header.Mute;
    s.ShuffleMelody = header.ShuffleMelody;
    s.Effect = strings[PackageString::Effect];
    s.EffectSpeed = header.EffectSpeed;
    s.PlayOneRandom = header.PlayOneRandom;
    s.ExitMouseMove = header.ExitMouseMove;
    s.ExitMouseButton = header.ExitMouseButton;
    s.ExitKeyboard = header.ExitKeyboard;
    s.ExitESC = header.ExitESC;
    s.UseCustomPlaylist = false;
    s.DisableTwoMonitors = header.DisableTwoMonitors;
    s.HideClock = header.HideClock;
    s.HideCalendar = header.HideCalendar;
    s.DisableRSS = header.DisableRSS;
    s.DisableAutoupdate = header.DisableAutoupdate;
    return s;
}

// The path begins with a backslash. For example, "Aquarium" gives "\Software\Glimmerbox\Aquarium".
std::string SettingsKeyPath(std::string_view saverName) {
    return "\\Software\\Glimmerbox\\" + std::string(saverName);
}

// settings is in/out: only the values found overwrite its fields. A WrongType return leaves the
// values read before it already applied.
SettingsRead ReadUserSettings(Registry& registry, std::string_view saverName,
                              ShowSettings& settings) {
    std::unique_ptr<RegistryKey> key =
        registry.Open(RegistryRoot::CurrentUser, SettingsKeyPath(saverName), KeyAccess::ReadOnly);
    if (!key) {
        return SettingsRead::NoKey;
    }
    // String members are read as strings. Every other member is read as an integer, since bools
    // are stored that way too.
    for (const SettingValue& value : kSettingValues) {
        if (auto text = std::get_if<std::string ShowSettings::*>(&value.member)) {
            RegistryResult<std::string> read = ReadString(*key, value.name);
            if (read.status == RegistryRead::WrongType) {
                return SettingsRead::WrongType;
            }
            if (read.status == RegistryRead::Ok) {
                settings.** text = read.value;
            }
            continue;
        }
        RegistryResult<int32_t> read = ReadInteger(*key, value.name);
        if (read.status == RegistryRead::WrongType) {
            return SettingsRead::WrongType;
        }
        // Any status other than Ok and WrongType skips the value, so the field keeps its earlier
        // value.
        if (read.status != RegistryRead::Ok) {
            continue;
        }
        if (auto number = std::get_if<int32_t ShowSettings::*>(&value.member)) {
            settings.** number = read.value;
        } else {
            // Any nonzero integer reads as true, so a stored 2 gives true.
            settings.*std::get<bool ShowSettings::*>(value.member) = read.value != 0;
        }
    }
    return SettingsRead::Read;
}

bool WriteUserSettings(Registry& registry, std::string_view saverName,
                       const ShowSettings& settings) {
    std::unique_ptr<RegistryKey> key = registry.Open(
        RegistryRoot::CurrentUser, SettingsKeyPath(saverName), KeyAccess::CreateIfMissing);
    if (!key) {
        return false;
    }
    // Each write is called before "&& written", so a failure does not stop the remaining values
    // from being attempted.
    bool written = true;
    for (const SettingValue& value : kSettingValues) {
        if (auto text = std::get_if<std::string ShowSettings::*>(&value.member)) {
            written = WriteString(*key, value.name, settings.**text) && written;
        } else if (auto number = std::get_if<int32_t ShowSettings::*>(&value.member)) {
            written = WriteInteger(*key, value.name, settings.**number) && written;
        } else {
            written = WriteBool(*key, value.name,
                                settings.*std::get<bool ShowSettings::*>(value.member)) &&
                      written;
        }
    }
    // Flush runs even after a failed write. The result is true only when every write and the flush
    // succeeded.
    return key->Flush() && written;
}

// Only the four exit flags change. It takes effect only when called after ReadUserSettings, so the
// stored values cannot restore the other exits.
void ForcePresentationExitConditions(ShowSettings& settings) {
    settings.ExitMouseMove = false;
    settings.ExitMouseButton = false;
    settings.ExitKeyboard = false;
    settings.ExitESC = true;
}

}  // namespace glimmerbox
