#pragma once
// The configuration panel's editing copy of the settings, with the radio groups' tags. The
// dialog binds its widgets to this state; reading and writing go through it so that the stored
// values follow the panel's rules (a size mode outside 0 to 6 changes no button, an order
// outside 0 to 2 is kept until an order button is clicked).
//
// Only the configuration start has this state: a show reads the settings and never writes them.

#include <cstdint>

#include "platform/Registry.h"
#include "saver/package/EffectSelection.h"
#include "saver/package/UserSettings.h"

namespace glimmerbox {

class SaverData;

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

// The configuration dialog's close: the process-wide settings take the controls' values and
// are written under the screensaver's key. False when no package was read (there is no name to
// write under) or the store refused.
bool WriteSettingsFromControls(Registry& registry, SaverData& data,
                               const SettingsControls& controls);

}  // namespace glimmerbox
