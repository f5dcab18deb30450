/*
 * Lays out the 520-byte package header and converts it to and from a PackageHeader. One table
 * lists each field's name, byte offset, kind, and whether it describes the package layout (counts
 * and section sizes) or a setting chosen by the author. Decoding, encoding and lookup by name all
 * walk that table, so a field added there is handled by all three. Encoding starts from zeroed
 * bytes and writes a fixed value at one offset that the table does not cover.
 */
#include "saver/package/PackageHeader.h"

#include <array>

namespace glimmerbox {

namespace {

using K = FieldKind;
using S = FieldSource;
using H = PackageHeader;

// Offsets count bytes from the start of the header. Runs such as 8 to 20 show that integers and
// colours take four bytes, and runs such as 108 to 111 show that flags take one. Bytes 4 to 7 and
// 64 to 67 belong to no field. The last field, DisableAutoupdate at 516, lies within the 520
// bytes. The three extensions start five bytes apart, at 142, 147 and 152.
const std::array kFields = {
    HeaderField{"PackageTotalSize", 0, K::Integer, S::Layout, &H::PackageTotalSize},
    HeaderField{"ItemCount", 8, K::Integer, S::Layout, &H::ItemCount},
    HeaderField{"MelodyCount", 12, K::Integer, S::Layout, &H::MelodyCount},
    HeaderField{"MaskCount", 16, K::Integer, S::Layout, &H::MaskCount},
    HeaderField{"Seconds", 20, K::Integer, S::Author, &H::Seconds},
    HeaderField{"DisplayOrder", 24, K::Integer, S::Author, &H::DisplayOrder},
    HeaderField{"ItemSectionSize", 28, K::Integer, S::Layout, &H::ItemSectionSize},
    HeaderField{"BackPictureStoredSize", 32, K::Integer, S::Layout, &H::BackPictureStoredSize},
    HeaderField{"BackPictureUnpackedSize", 36, K::Integer, S::Layout, &H::BackPictureUnpackedSize},
    HeaderField{"MaskSectionSize", 40, K::Integer, S::Layout, &H::MaskSectionSize},
    HeaderField{"PreviewSectionSize", 44, K::Integer, S::Layout, &H::PreviewSectionSize},
    HeaderField{"MelodySectionSize", 48, K::Integer, S::Layout, &H::MelodySectionSize},
    HeaderField{"StringSectionSize", 52, K::Integer, S::Layout, &H::StringSectionSize},
    HeaderField{"BannerSectionSize", 56, K::Integer, S::Layout, &H::BannerSectionSize},
    HeaderField{"FlashPlayerSectionSize", 60, K::Integer, S::Layout, &H::FlashPlayerSectionSize},
    HeaderField{"ExitBannerStoredSize", 68, K::Integer, S::Layout, &H::ExitBannerStoredSize},
    HeaderField{"ExitBannerUnpackedSize", 72, K::Integer, S::Layout, &H::ExitBannerUnpackedSize},
    HeaderField{"LogoUnpackedSize", 76, K::Integer, S::Layout, &H::LogoUnpackedSize},
    HeaderField{"LogoStoredSize", 80, K::Integer, S::Layout, &H::LogoStoredSize},
    HeaderField{"EnterSoundSectionSize", 84, K::Integer, S::Layout, &H::EnterSoundSectionSize},
    HeaderField{"EnterSoundCount", 88, K::Integer, S::Layout, &H::EnterSoundCount},
    HeaderField{"BackColor1", 92, K::Colour, S::Author, &H::BackColor1},
    HeaderField{"BackColor2", 96, K::Colour, S::Author, &H::BackColor2},
    HeaderField{"GradientStyle", 100, K::Integer, S::Author, &H::GradientStyle},
    HeaderField{"BackPictureMode", 104, K::Integer, S::Author, &H::BackPictureMode},
    HeaderField{"DesktopBackground", 108, K::Flag, S::Author, &H::DesktopBackground},
    HeaderField{"RandomBackColors", 109, K::Flag, S::Author, &H::RandomBackColors},
    HeaderField{"RandomGradient", 110, K::Flag, S::Author, &H::RandomGradient},
    HeaderField{"NewBackgroundPerItem", 111, K::Flag, S::Author, &H::NewBackgroundPerItem},
    HeaderField{"Stretch", 112, K::Integer, S::Author, &H::Stretch},
    HeaderField{"Loop", 116, K::Flag, S::Author, &H::Loop},
    HeaderField{"Mute", 117, K::Flag, S::Author, &H::Mute},
    HeaderField{"ShuffleMelody", 118, K::Flag, S::Author, &H::ShuffleMelody},
    HeaderField{"DesktopStart", 119, K::Flag, S::Author, &H::DesktopStart},
    HeaderField{"IntroFirstItem", 120, K::Flag, S::Author, &H::IntroFirstItem},
    HeaderField{"MuteVideo", 121, K::Flag, S::Author, &H::MuteVideo},
    HeaderField{"AllowOwnPlaylist", 122, K::Flag, S::Author, &H::AllowOwnPlaylist},
    HeaderField{"PlayOneRandom", 123, K::Flag, S::Author, &H::PlayOneRandom},
    HeaderField{"ExitMouseMove", 124, K::Flag, S::Author, &H::ExitMouseMove},
    HeaderField{"ExitMouseButton", 125, K::Flag, S::Author, &H::ExitMouseButton},
    HeaderField{"ExitKeyboard", 126, K::Flag, S::Author, &H::ExitKeyboard},
    HeaderField{"ExitESC", 127, K::Flag, S::Author, &H::ExitESC},
    HeaderField{"DisableTwoMonitors", 128, K::Flag, S::Author, &H::DisableTwoMonitors},
    HeaderField{"F2Wallpaper", 129, K::Flag, S::Author, &H::F2Wallpaper},
    HeaderField{"HideGeneralTab", 130, K::Flag, S::Author, &H::HideGeneralTab},
    HeaderField{"HidePositionTab", 131, K::Flag, S::Author, &H::HidePositionTab},
    HeaderField{"HideEffectsTab", 132, K::Flag, S::Author, &H::HideEffectsTab},
    HeaderField{"HideSoundTab", 133, K::Flag, S::Author, &H::HideSoundTab},
    HeaderField{"HideBehaviorTab", 134, K::Flag, S::Author, &H::HideBehaviorTab},
    HeaderField{"HideFeaturesTab", 135, K::Flag, S::Author, &H::HideFeaturesTab},
    HeaderField{"EffectSpeed", 136, K::Integer, S::Author, &H::EffectSpeed},
    HeaderField{"MotionRandom", 140, K::Flag, S::Author, &H::MotionRandom},
    HeaderField{"MotionTilt", 141, K::Flag, S::Author, &H::MotionTilt},
    HeaderField{"BackPictureExt", 142, K::Extension, S::Author, &H::BackPictureExt},
    HeaderField{"ExitBannerExt", 147, K::Extension, S::Author, &H::ExitBannerExt},
    HeaderField{"LogoExt", 152, K::Extension, S::Author, &H::LogoExt},
    HeaderField{"LogoPosition", 208, K::Integer, S::Author, &H::LogoPosition},
    HeaderField{"LogoOffsetX", 212, K::Integer, S::Author, &H::LogoOffsetX},
    HeaderField{"LogoOffsetY", 216, K::Integer, S::Author, &H::LogoOffsetY},
    HeaderField{"AllowPresentation", 224, K::Flag, S::Author, &H::AllowPresentation},
    HeaderField{"AutoUpdate", 225, K::Flag, S::Author, &H::AutoUpdate},
    HeaderField{"RssOrder", 228, K::Integer, S::Author, &H::RssOrder},
    HeaderField{"RssTransparent", 232, K::Integer, S::Author, &H::RssTransparent},
    HeaderField{"RssPosition", 236, K::Integer, S::Author, &H::RssPosition},
    HeaderField{"RssMargin", 240, K::Integer, S::Author, &H::RssMargin},
    HeaderField{"RssAntialias", 244, K::Flag, S::Author, &H::RssAntialias},
    HeaderField{"RssShadow", 245, K::Flag, S::Author, &H::RssShadow},
    HeaderField{"RssFontColor", 248, K::Colour, S::Author, &H::RssFontColor},
    HeaderField{"RssFontName", 252, K::ShortString, S::Author, &H::RssFontName},
    HeaderField{"RssItalic", 503, K::Flag, S::Author, &H::RssItalic},
    HeaderField{"RssBold", 504, K::Flag, S::Author, &H::RssBold},
    HeaderField{"RssFontSize", 508, K::Integer, S::Author, &H::RssFontSize},
    HeaderField{"KeepPictures", 512, K::Flag, S::Author, &H::KeepPictures},
    HeaderField{"HideClock", 513, K::Flag, S::Author, &H::HideClock},
    HeaderField{"HideCalendar", 514, K::Flag, S::Author, &H::HideCalendar},
    HeaderField{"DisableRSS", 515, K::Flag, S::Author, &H::DisableRSS},
    HeaderField{"DisableAutoupdate", 516, K::Flag, S::Author, &H::DisableAutoupdate},
};

// Bytes 64 to 67 have no field in kFields. EncodeHeader writes 4 there, and no PackageHeader
// member receives those bytes when decoding.
constexpr uint32_t kReservedFourOffset = 64;

}  // namespace

// The same table the codec uses, for callers that walk every field.
std::span<const HeaderField> HeaderFields() {
    return kFields;
}

// Searches kFields, so a field found by name reads and writes the same bytes that DecodeHeader and
// EncodeHeader use.
const HeaderField* FindHeaderField(std::string_view name) {
    return FindField<PackageHeader>(kFields, name);
}

PackageHeader DecodeHeader(std::span<const uint8_t> block) {
    // An item record may be longer than its size, but the header must be exactly kHeaderSize
    // bytes.
    if (block.size() != kHeaderSize) {
        throw FormatError("the package header must be 520 bytes");
    }
    PackageHeader header;
    DecodeFields<PackageHeader>(block, kFields, header);
    return header;
}

Bytes EncodeHeader(const PackageHeader& header) {
    // Zero-filled, so the unused gaps listed above are written as zeros.
    Bytes block(kHeaderSize, 0);
    // Written before the fields. Since no field covers offset 64, EncodeFields leaves this value
    // in place.
    StoreInt32(block, kReservedFourOffset, 4);
    EncodeFields<PackageHeader>(header, kFields, block);
    return block;
}

}  // namespace glimmerbox
