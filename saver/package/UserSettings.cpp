#include "saver/package/UserSettings.h"

#include <algorithm>
#include <array>
#include <variant>

namespace glimmerbox {

namespace {

using Member =
    std::variant<int32_t ShowSettings::*, bool ShowSettings::*, std::string ShowSettings::*>;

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

int32_t SizeTagOf(SizeButton button) {
    switch (button) {
        case SizeButton::Resize:
            return 0;
        case SizeButton::Stretch:
            return 1;
        case SizeButton::None:
            return 2;
        case SizeButton::ResizeBig:
            return 4;
        case SizeButton::Fill:
            return 6;
    }
    return 0;
}

}  // namespace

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

std::string SettingsKeyPath(std::string_view saverName) {
    return "\\Software\\Glimmerbox\\" + std::string(saverName);
}

SettingsRead ReadUserSettings(Registry& registry, std::string_view saverName,
                              ShowSettings& settings) {
    std::unique_ptr<RegistryKey> key =
        registry.Open(RegistryRoot::CurrentUser, SettingsKeyPath(saverName), KeyAccess::ReadOnly);
    if (!key) {
        return SettingsRead::NoKey;
    }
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
        if (read.status != RegistryRead::Ok) {
            continue;
        }
        if (auto number = std::get_if<int32_t ShowSettings::*>(&value.member)) {
            settings.** number = read.value;
        } else {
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
    return key->Flush() && written;
}

void ForcePresentationExitConditions(ShowSettings& settings) {
    settings.ExitMouseMove = false;
    settings.ExitMouseButton = false;
    settings.ExitKeyboard = false;
    settings.ExitESC = true;
}

SettingsControls::SettingsControls() {
    Retag();
}

void SettingsControls::Retag() {
    sizeTag_ = SizeTagOf(sizeButton_);
    positionTag_ = positionButton_ == PositionButton::Random ? 1 : 0;
}

bool SettingsControls::PositionGroupEnabled() const {
    return sizeButton_ == SizeButton::None || sizeButton_ == SizeButton::ResizeBig;
}

void SettingsControls::ClickSize(SizeButton button) {
    sizeButton_ = button;
    Retag();
}

void SettingsControls::ClickPosition(PositionButton button) {
    positionButton_ = button;
    Retag();
}

void SettingsControls::ClickOrder(OrderButton button) {
    orderButton_ = button;
    orderTag_ = button == OrderButton::Random ? 1 : button == OrderButton::Mixed ? 2 : 0;
}

int32_t SettingsControls::SizeMode() const {
    return PositionGroupEnabled() ? sizeTag_ + positionTag_ : sizeTag_;
}

void SettingsControls::Load(const ShowSettings& settings) {
    edSeconds = settings.Seconds;
    orderTag_ = settings.DisplayOrder;
    orderButton_ = settings.DisplayOrder == 1   ? OrderButton::Random
                   : settings.DisplayOrder == 2 ? OrderButton::Mixed
                                                : OrderButton::Sequential;
    cbDesktop = settings.DesktopStart;
    switch (settings.Stretch) {
        case 0:
            sizeButton_ = SizeButton::Resize;
            break;
        case 1:
            sizeButton_ = SizeButton::Stretch;
            break;
        case 2:
        case 3:
            sizeButton_ = SizeButton::None;
            break;
        case 4:
        case 5:
            sizeButton_ = SizeButton::ResizeBig;
            break;
        case 6:
            sizeButton_ = SizeButton::Fill;
            break;
        default:
            break;  // no button changes
    }
    if (settings.Stretch == 2 || settings.Stretch == 4) {
        positionButton_ = PositionButton::Center;
    } else if (settings.Stretch == 3 || settings.Stretch == 5) {
        positionButton_ = PositionButton::Random;
    }
    Retag();
    tbEffectSpeed = std::clamp(settings.EffectSpeed, 1, 10);  // the slider's range
    lbEffects = EffectStringToList(settings.Effect);
    cbLoop = settings.Loop;
    cbShuffle = settings.ShuffleMelody;
    cbMute = settings.Mute;
    cbPlayOneRandom = settings.PlayOneRandom;
    cbExitMouseMove = settings.ExitMouseMove;
    cbExitMouseButton = settings.ExitMouseButton;
    cbExitKeyboard = settings.ExitKeyboard;
    cbExitEscape = settings.ExitESC;
    rbPlayMyOwn = settings.UseCustomPlaylist;
    cbDisableDualMonitor = settings.DisableTwoMonitors;
    cbFeatHideClock = settings.HideClock;
    cbFeatHideCalendar = settings.HideCalendar;
    cbFeatHideRss = settings.DisableRSS;
    cbFeatNoAutoUpdates = settings.DisableAutoupdate;
}

void SettingsControls::Store(ShowSettings& settings) const {
    settings.Seconds = edSeconds;
    settings.Stretch = SizeMode();
    settings.DisplayOrder = orderTag_;
    settings.DesktopStart = cbDesktop;
    settings.Loop = cbLoop;
    settings.Mute = cbMute;
    settings.ShuffleMelody = cbShuffle;
    settings.Effect = EffectListToString(lbEffects);
    settings.EffectSpeed = tbEffectSpeed;
    settings.PlayOneRandom = cbPlayOneRandom;
    settings.ExitMouseMove = cbExitMouseMove;
    settings.ExitMouseButton = cbExitMouseButton;
    settings.ExitKeyboard = cbExitKeyboard;
    settings.ExitESC = cbExitEscape;
    settings.UseCustomPlaylist = rbPlayMyOwn;
    settings.DisableTwoMonitors = cbDisableDualMonitor;
    settings.HideClock = cbFeatHideClock;
    settings.HideCalendar = cbFeatHideCalendar;
    settings.DisableRSS = cbFeatHideRss;
    settings.DisableAutoupdate = cbFeatNoAutoUpdates;
}

}  // namespace glimmerbox
