#pragma once
// What the effect tests share: pictures whose every pixel encodes its own coordinates (so a
// wrong offset, a swapped axis or a missing row shows), runs of an effect on virtual time with
// their frames recorded, and golden frames under tests/golden/trans/.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"
#include "saver/devtools/TransitionRenderer.h"

namespace glimmerbox::testing {

// Old: red 4x, green 5y, blue 48. New: red 4x, green 5y, blue 208. Channels wrap past 255.
// The two differ in every pixel, and each pixel tells where it came from.
Bitmap32 OldCoordinatePicture(int32_t width, int32_t height);
Bitmap32 NewCoordinatePicture(int32_t width, int32_t height);

// A picture's pixel in a frame: its coordinates and which picture it came from.
enum class Source { Old, New, Neither };
Source SourceOf(Color32 pixel);
int32_t EncodedX(Color32 pixel);  // 4x mod 256, divided back
int32_t EncodedY(Color32 pixel);

// The frames an effect presented, with their virtual times. Every frame is timed; its picture
// is kept when asked for (frames[i] is empty otherwise), and the first and the last always.
struct Recording {
    std::vector<Bitmap32> frames;
    std::vector<uint64_t> times;
    Bitmap32 first;
    Bitmap32 beforeLast;  // the last animated frame when the final one follows it
    Bitmap32 last;
    TransitionRunSummary summary;

    size_t Count() const { return times.size(); }
};

struct RecordOptions {
    int32_t durationMs = 4000;
    // Which frames to keep besides the first and the last (copying thousands of frames would
    // make the tests slow); none unless said.
    std::function<bool(size_t index, uint64_t atMs)> keep;
    // Called after each frame (1-based count); SkipToEnd raises the skip flag.
    std::function<FrameVerdict(size_t count)> after;
};

Recording RecordEffect(int32_t effectId, const Bitmap32& oldPicture, const Bitmap32& newPicture,
                       const RecordOptions& options = {});
// Keeps every frame.
bool KeepAll(size_t index, uint64_t atMs);
// On the coordinate pictures of a size.
Recording RecordEffect(int32_t effectId, int32_t width, int32_t height,
                       const RecordOptions& options = {});

// The number of pixels in `rect` of `frame` that show `picture` in place.
int64_t CountMatching(const Bitmap32& frame, const Bitmap32& picture, const Rect& rect);
// Every pixel of `rect` in `frame` equals `picture` at the same place.
::testing::AssertionResult ShowsInPlace(const Bitmap32& frame, const Bitmap32& picture,
                                        const Rect& rect);

// Compares with tests/golden/trans/NAME.png exactly (the effects are integer geometry, so
// there is no tolerance). On a mismatch the actual frame and a difference picture go to
// trans-output/ in the test's working folder. GLIMMERBOX_UPDATE_GOLDEN=1 writes the actual
// frame as the new golden one (look at it before committing it).
::testing::AssertionResult MatchesTransGolden(const Bitmap32& actual, const std::string& name);

}  // namespace glimmerbox::testing
