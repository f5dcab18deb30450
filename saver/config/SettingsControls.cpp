/*
 * Keeps the panel's radio groups and the stored numbers in step: each click records the checked
 * button and recomputes its tag, Load maps stored numbers back to buttons, and Store writes the
 * tags out again. The size and position groups share one stored number, so SizeMode adds the
 * position tag only while the position group is enabled. WriteSettingsFromControls joins Store to
 * the registry write.
 */
#include "saver/config/SettingsControls.h"

#include <algorithm>

#include "saver/package/SaverData.h"

namespace glimmerbox {

namespace {

// Size tags leave 3 and 5 free. Those are "none" and "resize only if too big" with the random
// position tag added, so each size tag plus 0 or 1 still names exactly one stored mode.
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

SettingsControls::SettingsControls() {
    Retag();
}

// Both tags are derived from the checked buttons, so every change of a size or position button
// must end here or SizeMode would report the old button.
void SettingsControls::Retag() {
    sizeTag_ = SizeTagOf(sizeButton_);
    positionTag_ = positionButton_ == PositionButton::Random ? 1 : 0;
}

bool SettingsControls::PositionGroupEnabled() const {
    // Only these two size modes carry a position; for the other sizes the position tag is ignored.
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

// The order tag is set here rather than in Retag, so a tag loaded from outside 0 to 2 stays until
// an order button is clicked.
void SettingsControls::ClickOrder(OrderButton button) {
    orderButton_ = button;
    orderTag_ = button == OrderButton::Random ? 1 : button == OrderButton::Mixed ? 2 : 0;
}

int32_t SettingsControls::SizeMode() const {
    // Example: ResizeBig (4) with Random (1) gives 5, while Stretch (1) with Random gives 1, since
    // the position group is disabled and its tag is dropped.
    return PositionGroupEnabled() ? sizeTag_ + positionTag_ : sizeTag_;
}

void SettingsControls::Load(const ShowSettings& settings) {
    edSeconds = settings.Seconds;
    // The stored order is kept as it is. A value other than 1 or 2 checks Sequential, while Store
    // still writes the original number back.
    orderTag_ = settings.DisplayOrder;
    orderButton_ = settings.DisplayOrder == 1   ? OrderButton::Random
                   : settings.DisplayOrder == 2 ? OrderButton::Mixed
                                                : OrderButton::Sequential;
    cbDesktop = settings.DesktopStart;
    // Each stored size mode picks its size button, and the odd modes 3 and 5 also pick the random
    // position below. A mode outside 0 to 6 leaves the buttons as they were, so Store then writes
    // those buttons' mode instead.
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
    // The position button changes only for modes that carry one. For 0, 1 and 6 the earlier
    // position stays checked, which SizeMode ignores.
    if (settings.Stretch == 2 || settings.Stretch == 4) {
        positionButton_ = PositionButton::Center;
    } else if (settings.Stretch == 3 || settings.Stretch == 5) {
        positionButton_ = PositionButton::Random;
    }
    // Recomputes the tags from the buttons just chosen, so each mode from 0 to 6 comes back
    // unchanged: 3 becomes None (2) plus Random (1), which is 3.
    Retag();
    // Example: a stored speed of 0 loads as 1, and 15 loads as 10.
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

bool WriteSettingsFromControls(Registry& registry, SaverData& data,
                               const SettingsControls& controls) {
    // Checked first because the key's name comes from the package's strings. Without a package
    // nothing is stored, not even into the in-memory settings.
    if (!data.HasPackage()) {
        return false;
    }
    // The in-memory settings are overwritten before the write, so they hold the panel's values
    // even when the registry refuses them.
    controls.Store(data.Settings());
    return WriteUserSettings(registry, data.Package().Strings()[PackageString::SaverName],
                             data.Settings());
}

}  // namespace glimmerbox
