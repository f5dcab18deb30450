#pragma once
// Golden pictures: small PNGs under tests/golden/ (a folder per area: "gfx/text-aa" is
// tests/golden/gfx/text-aa.png) that a rendering must match within a stated tolerance. On a
// mismatch the actual picture and a difference picture are written into the build's
// golden-output folder. GLIMMERBOX_UPDATE_GOLDEN=1 writes the actual picture as the new golden
// one (look at it before committing it).

#include <gtest/gtest.h>

#include <string>

#include "gfx/Bitmap32.h"

namespace glimmerbox::testing {

struct GoldenTolerance {
    int32_t channel = 0;    // largest difference of a channel that still counts as equal
    double shareOff = 0.0;  // share of pixels allowed to differ by more
};

::testing::AssertionResult MatchesGolden(const Bitmap32& actual, const std::string& name,
                                         GoldenTolerance tolerance);

// The path of a fixture under tests/data/pictures/.
std::string PictureFixture(const std::string& name);
// The folder for pictures the tests write for people to look at.
std::string OutputFolder();

}  // namespace glimmerbox::testing
