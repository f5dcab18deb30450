/*
 * Builds the helpers the effect tests share. Coordinate pictures mark their source in blue and
 * their position in red and green, and SourceOf, EncodedX and EncodedY read these back.
 * RecordEffect runs an effect on virtual time through a per-frame callback that fills a Recording.
 * The pixel checks compare a frame with a picture inside a rectangle clipped to the frame.
 */
#include "tests/trans/EffectTestSupport.h"

#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"

namespace glimmerbox::testing {

namespace {

// The two blues must differ, or SourceOf could not tell the pictures apart.
constexpr uint8_t kOldBlue = 48;
constexpr uint8_t kNewBlue = 208;

Bitmap32 CoordinatePicture(int32_t width, int32_t height, uint8_t blue) {
    Bitmap32 picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.SetPixel(x, y, MakeColor32(uint8_t(4 * x), uint8_t(5 * y), blue));
        }
    }
    return picture;
}

}  // namespace

Bitmap32 OldCoordinatePicture(int32_t width, int32_t height) {
    return CoordinatePicture(width, height, kOldBlue);
}

Bitmap32 NewCoordinatePicture(int32_t width, int32_t height) {
    return CoordinatePicture(width, height, kNewBlue);
}

Source SourceOf(Color32 pixel) {
    switch (BlueOf(pixel)) {
        case kOldBlue:
            return Source::Old;
        case kNewBlue:
            return Source::New;
        default:
            return Source::Neither;
    }
}

// Red holds 4x modulo 256, so only x below 64 comes back whole: x = 70 gives red 24, read back as
// 6.
int32_t EncodedX(Color32 pixel) {
    return RedOf(pixel) / 4;
}

int32_t EncodedY(Color32 pixel) {
    return GreenOf(pixel) / 5;
}

Recording RecordEffect(int32_t effectId, const Bitmap32& oldPicture, const Bitmap32& newPicture,
                       const RecordOptions& options) {
    Recording recording;
    size_t count = 0;
    recording.summary = RunTransitionOnVirtualTime(
        effectId, oldPicture, newPicture, options.durationMs,
        [&](const Bitmap32& frame, uint64_t atMs) {
            // An empty keep function keeps nothing, and a skipped frame still gets an empty slot,
            // so frames[i] stays aligned with times[i].
            if (options.keep && options.keep(count, atMs)) {
                recording.frames.push_back(frame);
            } else {
                recording.frames.emplace_back();
            }
            if (count == 0) {
                recording.first = frame;
            }
            // Swapping before assigning leaves the previous frame in beforeLast without copying it
            // a second time.
            std::swap(recording.beforeLast, recording.last);
            recording.last = frame;
            recording.times.push_back(atMs);
            ++count;
            // count is already incremented here, so the after callback sees a 1-based count.
            return options.after ? options.after(count) : FrameVerdict::Continue;
        });
    return recording;
}

bool KeepAll(size_t, uint64_t) {
    return true;
}

Recording RecordEffect(int32_t effectId, int32_t width, int32_t height,
                       const RecordOptions& options) {
    return RecordEffect(effectId, OldCoordinatePicture(width, height),
                        NewCoordinatePicture(width, height), options);
}

int64_t CountMatching(const Bitmap32& frame, const Bitmap32& picture, const Rect& rect) {
    // Only the frame's bounds clip the rectangle, so picture must be at least as large as the
    // frame.
    Rect r = Intersect(rect, frame.BoundsRect());
    int64_t count = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            count += frame.Pixel(x, y) == picture.Pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

::testing::AssertionResult ShowsInPlace(const Bitmap32& frame, const Bitmap32& picture,
                                        const Rect& rect) {
    Rect r = Intersect(rect, frame.BoundsRect());
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            // Stops at the first differing pixel in row order and reports it in hex.
            if (frame.Pixel(x, y) != picture.Pixel(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << frame.Pixel(x, y)
                       << ", expected " << picture.Pixel(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatchesTransGolden(const Bitmap32& actual, const std::string& name) {
    // Effects move whole pixels: their frames match exactly.
    return MatchesGolden(actual, "trans/" + name, GoldenTolerance{});
}

}  // namespace glimmerbox::testing
