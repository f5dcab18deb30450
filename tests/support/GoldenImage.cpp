/*
 * Compares a rendered bitmap with a golden PNG, or overwrites the golden PNG when
 * GLIMMERBOX_UPDATE_GOLDEN is exactly "1". Each pixel is scored by its largest channel difference.
 * The comparison counts pixels scoring above the tolerance's channel limit and fails only when
 * that count exceeds shareOff of all pixels. On failure the actual rendering, plus a diff picture
 * when pixels disagree, is written to the output folder, and the message names those paths.
 * Fixture, golden and output paths come from compile-time directory macros.
 */
#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"

namespace glimmerbox::testing {

namespace {

// Reads all four 8-bit bytes of the packed colour, alpha included, and returns the largest
// absolute difference; 0xFF102030 against 0xFF10202A gives 6.
int32_t ChannelDifference(Color32 a, Color32 b) {
    int32_t most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        most = std::max(most, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
    }
    return most;
}

}  // namespace

std::string PictureFixture(const std::string& name) {
    return std::string(GLIMMERBOX_TEST_DATA_DIR) + "/" + name;
}

std::string OutputFolder() {
    // Created on every call, so callers never need to check that it exists first.
    std::filesystem::create_directories(GLIMMERBOX_TEST_OUTPUT_DIR);
    return GLIMMERBOX_TEST_OUTPUT_DIR;
}

::testing::AssertionResult MatchesGolden(const Bitmap32& actual, const std::string& name,
                                         GoldenTolerance tolerance) {
    std::string goldenPath = std::string(GLIMMERBOX_GOLDEN_ROOT) + "/" + name + ".png";
    const char* update = std::getenv("GLIMMERBOX_UPDATE_GOLDEN");
    // Any other value, or an unset variable, falls through to comparing.
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path());
        if (!WritePngFile(actual, goldenPath)) {
            return ::testing::AssertionFailure() << "cannot write " << goldenPath;
        }
        return ::testing::AssertionSuccess();
    }
    std::string actualPath = OutputFolder() + "/" + name + ".actual.png";
    // Names may hold slashes, such as "gfx/text-aa", so the subfolder must exist before writing.
    std::filesystem::create_directories(std::filesystem::path(actualPath).parent_path());
    std::unique_ptr<PictureDecoder> golden = LoadPictureFile(goldenPath);
    if (!golden) {
        // The rendering is kept so it can be inspected and promoted to a golden picture.
        WritePngFile(actual, actualPath);
        return ::testing::AssertionFailure()
               << "no golden picture " << goldenPath << "; the rendering is in " << actualPath;
    }
    const Bitmap32& expected = golden->Picture();
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        WritePngFile(actual, actualPath);
        return ::testing::AssertionFailure()
               << name << ": size " << actual.Width() << "x" << actual.Height() << ", golden "
               << expected.Width() << "x" << expected.Height() << "; see " << actualPath;
    }
    // Black means equal. Blue shades mark differences within tolerance and red with rising green
    // marks those beyond it. With d=3 within tolerance the blue is 64+48=112; with d=10 beyond it
    // the green is 74.
    Bitmap32 diff(actual.Width(), actual.Height(), kBlack32);
    int64_t off = 0;
    int32_t worst = 0;
    for (int32_t y = 0; y < actual.Height(); ++y) {
        for (int32_t x = 0; x < actual.Width(); ++x) {
            int32_t d = ChannelDifference(actual.Pixel(x, y), expected.Pixel(x, y));
            worst = std::max(worst, d);
            if (d > tolerance.channel) {
                ++off;
                diff.SetPixel(x, y, MakeColor32(255, uint8_t(std::min(255, 64 + d)), 0));
            } else if (d > 0) {
                diff.SetPixel(x, y, MakeColor32(0, 0, uint8_t(std::min(255, 64 + 16 * d))));
            }
        }
    }
    // Truncates toward zero: shareOff 0.001 over 64x48=3072 pixels allows 3.
    int64_t allowed = int64_t(tolerance.shareOff * double(actual.Pixels().size()));
    if (off > allowed) {
        std::string diffPath = OutputFolder() + "/" + name + ".diff.png";
        WritePngFile(actual, actualPath);
        WritePngFile(diff, diffPath);
        return ::testing::AssertionFailure()
               << name << ": " << off << " pixels differ by more than " << tolerance.channel
               << " (allowed " << allowed << ", worst " << worst << "); see " << actualPath
               << " and " << diffPath;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace glimmerbox::testing
