/*
 * Keeps and paints what lies under each item. The constructor takes the colours and gradient from
 * the package header, and ChooseBackgroundColours may replace them with draws from the show's
 * shared random source. PaintBackgrounds repaints every screen's ScreenBackground from the desktop
 * copy or a gradient and lays backPicture_ over it; until LoadBackPicture has run, backPicture_ is
 * empty. LoadBackPicture decodes once for the largest screen and lays the result over the
 * backgrounds already painted. LoadLogoPicture decodes the logo within the same budget.
 * RenewIfAsked repeats the colour choice and the painting for each item.
 */
#include "saver/show/ShowBackgrounds.h"

#include "common/Random.h"
#include "gfx/codecs/PictureDecoder.h"
#include "saver/overlays/GradientPainter.h"
#include "saver/overlays/Logo.h"
#include "saver/package/SaverData.h"
#include "saver/package/WorkBudget.h"
#include "saver/show/Composition.h"
#include "saver/show/PictureDecoding.h"

namespace glimmerbox {

ShowBackgrounds::ShowBackgrounds(const SaverData& data, ShowScreens& screens, RandomSource& random)
    : data_(data), screens_(screens), random_(random) {
    const PackageHeader& header = data_.Package().Header();
    backColour1_ = header.BackColor1;
    backColour2_ = header.BackColor2;
    gradientIndex_ = header.GradientStyle;
}

void ShowBackgrounds::ChooseBackgroundColours() {
    const PackageHeader& header = data_.Package().Header();
    auto randomColour = [this] {
        // Three draws in the order red, green, blue, packed with red in the low byte as the
        // Windows colour layout has it.
        uint32_t r = static_cast<uint32_t>(random_.Random(256));
        uint32_t g = static_cast<uint32_t>(random_.Random(256));
        uint32_t b = static_cast<uint32_t>(random_.Random(256));
        return r | g << 8 | b << 16;
    };
    // The draws happen only when the package asks for them, so the show's later random numbers
    // depend on these settings.
    if (header.RandomBackColors) {
        backColour1_ = randomColour();
        backColour2_ = randomColour();
    }
    if (header.RandomGradient) {
        gradientIndex_ = 1 + random_.Random(8);
    }
}

void ShowBackgrounds::PaintBackgrounds() {
    const PackageHeader& header = data_.Package().Header();
    for (int32_t i = 0; i < screens_.ScreenCount; ++i) {
        ShowScreen& screen = screens_[i];
        if (header.DesktopBackground) {
            // With a desktop background, the copy of the monitor's picture at the start is the
            // base, and no gradient is painted.
            screen.ScreenBackground.AssignOpaque(screen.Desktop);
        } else {
            screen.ScreenBackground.SetSize(screen.Width(), screen.Height());
            PaintGradient(screen.ScreenBackground, GradientStyleOfIndex(gradientIndex_),
                          backColour1_, backColour2_, screen.Width(), screen.Height());
        }
        // Laid again on each repaint, so a new gradient does not lose the background picture.
        LayBackPicture(screen.ScreenBackground, backPicture_, header.BackPictureMode);
        // A screen's background is opaque: the animation redraws straight from it.
        screen.ScreenBackground.ResetAlpha();
    }
}

void ShowBackgrounds::LoadBackPicture() {
    const SaverPackage& package = data_.Package();
    // A stored size of zero or less means the package has no background picture; backPicture_ then
    // stays empty.
    if (package.Header().BackPictureStoredSize <= 0) {
        return;
    }
    MemoryStream stream;
    // Only a Failed result ends the loading; the extraction is limited to an in-memory entry's
    // size.
    if (ExtractToStream(stream, package.ProgramPath(), package.BackPictureEntry(),
                        kMaxInMemoryEntryBytes) == ExtractResult::Failed) {
        return;
    }
    // Decoded once for every screen, near the size the largest screen draws it at.
    if (auto decoder =
            DecodeForScreen(package.Header().BackPictureExt, stream.Remaining(), LargestScreen(),
                            BackPictureSizeMode(package.Header().BackPictureMode))) {
        backPicture_ = decoder->TakePicture();
    }
    // Lays the picture over whatever PaintBackgrounds last painted, then keeps each background
    // opaque.
    for (int32_t i = 0; i < screens_.ScreenCount; ++i) {
        LayBackPicture(screens_[i].ScreenBackground, backPicture_,
                       package.Header().BackPictureMode);
        screens_[i].ScreenBackground.ResetAlpha();
    }
}

void ShowBackgrounds::LoadLogoPicture() {
    const SaverPackage& package = data_.Package();
    if (package.Header().LogoStoredSize <= 0) {
        return;
    }
    MemoryStream stream;
    if (ExtractToStream(stream, package.ProgramPath(), package.LogoEntry(),
                        kMaxInMemoryEntryBytes) != ExtractResult::Failed) {
        // The logo gets the budget of the largest screen; a failed decode leaves logo_ as it was.
        logo_ =
            DecodeLogo(stream, package.Header().LogoExt, BudgetedDecodeOptions(LargestScreen()));
    }
}

Size ShowBackgrounds::LargestScreen() const {
    Size largest;
    for (int32_t i = 0; i < screens_.ScreenCount; ++i) {
        const ShowScreen& screen = screens_[i];
        // Compares areas in 64 bits; a tie keeps the earlier screen.
        if (int64_t(screen.Width()) * screen.Height() > int64_t(largest.width) * largest.height) {
            largest = {screen.Width(), screen.Height()};
        }
    }
    return largest;
}

void ShowBackgrounds::RenewIfAsked() {
    const PackageHeader& header = data_.Package().Header();
    // A desktop background looks the same for every item, so there is nothing to renew for it.
    if (header.NewBackgroundPerItem && !header.DesktopBackground) {
        ChooseBackgroundColours();
        PaintBackgrounds();
    }
}

}  // namespace glimmerbox
