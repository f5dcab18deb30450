#pragma once
// What lies under every item: each screen's background (the desktop copy, or a gradient in the
// package's or random colours), the package's background picture laid over it, and the logo
// picture that every composed picture carries.

#include <cstdint>

#include "gfx/Bitmap32.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

class RandomSource;
class SaverData;

class ShowBackgrounds {
  public:
    ShowBackgrounds(const SaverData& data, ShowScreens& screens, RandomSource& random);

    // Random colours and gradient when the package asks for them.
    void ChooseBackgroundColours();
    // Gradient or desktop copy on every screen, with the background picture once it is loaded.
    void PaintBackgrounds();
    // Decodes the package's background picture and lays it on every screen's background.
    void LoadBackPicture();
    void LoadLogoPicture();
    // New colours and backgrounds for the next item, when the package asks for them.
    void RenewIfAsked();

    // Windows colour values.
    uint32_t BackColour1() const { return backColour1_; }
    uint32_t BackColour2() const { return backColour2_; }
    int32_t GradientIndex() const { return gradientIndex_; }
    const Bitmap32& Logo() const { return logo_; }

  private:
    // The pictures every screen shares are decoded for the largest.
    Size LargestScreen() const;

    const SaverData& data_;
    ShowScreens& screens_;
    RandomSource& random_;
    uint32_t backColour1_ = 0;
    uint32_t backColour2_ = 0;
    int32_t gradientIndex_ = 0;
    Bitmap32 backPicture_;
    Bitmap32 logo_;
};

}  // namespace glimmerbox
