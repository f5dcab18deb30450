#pragma once
// The twenty user settings: package defaults, overridden by the values stored under the current
// user's key "Software\Glimmerbox\<SaverName>", edited in the configuration dialog through the
// controls' state and written back when the dialog closes.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"
#include "saver/package/EffectSelection.h"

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

// The configuration panel's editing copy of the settings, with the radio groups' tags. The
// dialog binds its widgets to this state; reading and writing go through it so that the
// stored values follow the panel's rules (a size mode outside 0 to 6 changes no button, an
// order outside 0 to 2 is kept until an order button is clicked).
enum class SizeButton { Resize, Stretch, None, ResizeBig, Fill };
enum class PositionButton { Center, Random };
enum class OrderButton { Sequential, Random, Mixed };

class SettingsControls {
  public:
    // The buttons the dialog's design checks before any setting is shown.
    SettingsControls();

    void ClickSize(SizeButton button);
    void ClickPosition(PositionButton button);
    void ClickOrder(OrderButton button);

    SizeButton CheckedSize() const { return sizeButton_; }
    PositionButton CheckedPosition() const { return positionButton_; }
    OrderButton CheckedOrder() const { return orderButton_; }
    bool PositionGroupEnabled() const;
    int32_t OrderTag() const { return orderTag_; }
    // The stored size mode: the size tag, plus the position tag for "none" and "resize only if
    // too big".
    int32_t SizeMode() const;

    // Puts the settings into the controls, as the panel shows them.
    void Load(const ShowSettings& settings);
    // The settings as the panel's controls now say.
    void Store(ShowSettings& settings) const;

    int32_t edSeconds = 0;
    int32_t tbEffectSpeed = 4;
    EffectTicks lbEffects{};
    bool cbDesktop = false;
    bool cbLoop = false;
    bool cbMute = false;
    bool cbShuffle = false;
    bool cbPlayOneRandom = false;
    bool cbExitMouseMove = false;
    bool cbExitMouseButton = false;
    bool cbExitKeyboard = false;
    bool cbExitEscape = false;
    bool rbPlayMyOwn = false;
    bool cbDisableDualMonitor = false;
    bool cbFeatHideClock = false;
    bool cbFeatHideCalendar = false;
    bool cbFeatHideRss = false;
    bool cbFeatNoAutoUpdates = false;

  private:
    void Retag();

    SizeButton sizeButton_ = SizeButton::Resize;
    PositionButton positionButton_ = PositionButton::Center;
    OrderButton orderButton_ = OrderButton::Sequential;
    int32_t sizeTag_ = 0;
    int32_t positionTag_ = 0;
    int32_t orderTag_ = 0;
};

}  // namespace glimmerbox
