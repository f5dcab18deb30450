#pragma once
// The 520-byte package header at the end of a screensaver file, followed by the 10-byte marker.
// The field table below is the one description of the header: decoding, encoding, the
// authoring tool's manifest and its inspection all walk it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/Bytes.h"
#include "saver/package/RecordFields.h"

namespace glimmerbox {

constexpr size_t kHeaderSize = 520;
constexpr size_t kMarkerSize = 10;
constexpr size_t kTrailerSize = kHeaderSize + kMarkerSize;
constexpr std::string_view kPackageMarker = "RERUzu.sig";

struct PackageHeader {
    int32_t PackageTotalSize = 0;
    int64_t FileSize = 0;  // kept in memory in place of the reserved field at offset 4
    int32_t ItemCount = 0;
    int32_t MelodyCount = 0;
    int32_t MaskCount = 0;
    int32_t Seconds = 0;
    int32_t DisplayOrder = 0;
    int32_t ItemSectionSize = 0;
    int32_t BackPictureStoredSize = 0;
    int32_t BackPictureUnpackedSize = 0;
    int32_t MaskSectionSize = 0;
    int32_t PreviewSectionSize = 0;
    int32_t MelodySectionSize = 0;
    int32_t StringSectionSize = 0;
    int32_t BannerSectionSize = 0;
    int32_t FlashPlayerSectionSize = 0;
    int32_t ExitBannerStoredSize = 0;
    int32_t ExitBannerUnpackedSize = 0;
    int32_t LogoUnpackedSize = 0;
    int32_t LogoStoredSize = 0;
    int32_t EnterSoundSectionSize = 0;
    int32_t EnterSoundCount = 0;
    uint32_t BackColor1 = 0;  // Windows colour values: red in bits 0-7
    uint32_t BackColor2 = 0;
    int32_t GradientStyle = 0;
    int32_t BackPictureMode = 0;
    bool DesktopBackground = false;
    bool RandomBackColors = false;
    bool RandomGradient = false;
    bool NewBackgroundPerItem = false;
    int32_t Stretch = 0;
    bool Loop = false;
    bool Mute = false;
    bool ShuffleMelody = false;
    bool DesktopStart = false;
    bool IntroFirstItem = false;
    bool MuteVideo = false;
    bool AllowOwnPlaylist = false;
    bool PlayOneRandom = false;
    bool ExitMouseMove = false;
    bool ExitMouseButton = false;
    bool ExitKeyboard = false;
    bool ExitESC = false;
    bool DisableTwoMonitors = false;
    bool F2Wallpaper = false;
    bool HideGeneralTab = false;
    bool HidePositionTab = false;
    bool HideEffectsTab = false;
    bool HideSoundTab = false;
    bool HideBehaviorTab = false;
    bool HideFeaturesTab = false;
    int32_t EffectSpeed = 0;
    bool MotionRandom = false;
    bool MotionTilt = false;
    std::string BackPictureExt;
    std::string ExitBannerExt;
    std::string LogoExt;
    int32_t LogoPosition = 0;
    int32_t LogoOffsetX = 0;
    int32_t LogoOffsetY = 0;
    bool AllowPresentation = false;
    bool AutoUpdate = false;
    int32_t RssOrder = 0;
    int32_t RssTransparent = 0;
    int32_t RssPosition = 0;
    int32_t RssMargin = 0;
    bool RssAntialias = false;
    bool RssShadow = false;
    uint32_t RssFontColor = 0;
    std::string RssFontName;
    bool RssItalic = false;
    bool RssBold = false;
    int32_t RssFontSize = 0;
    bool KeepPictures = false;
    bool HideClock = false;
    bool HideCalendar = false;
    bool DisableRSS = false;
    bool DisableAutoupdate = false;

    bool operator==(const PackageHeader&) const = default;
};

using HeaderField = RecordField<PackageHeader>;

std::span<const HeaderField> HeaderFields();
const HeaderField* FindHeaderField(std::string_view name);

// Reads the named fields of a 520-byte block; FileSize stays 0 for the caller to fill.
PackageHeader DecodeHeader(std::span<const uint8_t> block);
// Writes the named fields; reserved bytes are zero except offset 64, which holds 4 as the
// authoring tool has always written it.
Bytes EncodeHeader(const PackageHeader& header);

}  // namespace glimmerbox
