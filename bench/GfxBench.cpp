// The picture platform's speed, each operation beside a memcpy of the bytes it writes and
// beside pixman doing the same job, all measured in the same run. Prints a table and writes
// bench/results/gfx.json. The goals (M = memcpy of one 1920 x 1080 frame):
//   crossfade of two frames <= 2 M; blend with master alpha <= 2 M and no slower than pixman's
//   OVER with a solid mask; axis-aligned bilinear no slower than pixman; rotation + scale at
//   least 4x faster than pixman and <= 8 M; JPEG decode within 1.2x of tjbench on the same file,
//   DCT-scaled decode faster than the full one. The motion of a still picture (the background,
//   then the picture enlarged, tilted or blended over it), one tick: <= 8 M at 1920 x 1080, and a
//   p99 under 8 ms at 3840 x 2160, so that a 4K screen keeps 60 frames a second.

#include <pixman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/Affine.h"
#include "gfx/Bitmap32.h"
#include "gfx/LinearFilter.h"
#include "gfx/PixelKernels.h"
#include "gfx/codecs/JpegDecoder.h"

namespace {

using namespace glimmerbox;
using Clock = std::chrono::steady_clock;

// The frame every goal in M is measured against: 1920 × 1080 × 4 = 8,294,400 bytes.
constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;

// Milliseconds of one operation's timed runs, taken from the sorted times by Measure.
struct Stats {
    double min = 0;
    double median = 0;
    double p99 = 0;
};

// The empty asm takes p as an input and clobbers memory, so the compiler must assume the bytes
// behind p are read and cannot drop the stores a timed run makes into them.
void KeepAlive(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

// Runs `run` once untimed, then `iterations` timed times, sorts the durations and picks each
// statistic by rounding q·(n−1) to the nearest index. With 40 iterations the median is times[20]
// (0.5·39+0.5 = 20) and the p99 is times[39], the slowest run (0.99·39+0.5 = 39.11). iterations
// must be at least 1, or size()−1 wraps; every caller passes at least 5.
Stats Measure(const std::function<void()>& run, int iterations) {
    run();  // warm the caches and the page tables
    std::vector<double> times;
    times.reserve(size_t(iterations));
    for (int i = 0; i < iterations; ++i) {
        Clock::time_point start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // The std::min keeps the rounded index inside the vector when q is 1.
    auto at = [&](double q) {
        return times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))];
    };
    return {times.front(), at(0.5), at(0.99)};
}

// Times a memcpy of exactly `bytes`, the yardstick each row reports beside its own time. Both
// buffers are written at construction (with 1 and 2), so their pages exist before the warm-up run.
Stats MeasureMemcpy(size_t bytes, int iterations) {
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    return Measure(
        [&] {
            std::memcpy(to.data(), from.data(), bytes);
            KeepAlive(to.data());
        },
        iterations);
}

// A picture with the texture of a photograph: smooth shapes and a little sensor grain.
Bitmap32 PhotoLike(int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
    // A fixed seed gives the same picture on every run, so runs compare like with like.
    std::mt19937 random(seed);
    Bitmap32 picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        Color32* row = picture.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            double fx = double(x) / width, fy = double(y) / height;
            // v stays within 0.05..0.95 (0.5 ± 0.25 ± 0.2) before the per-channel factor, so most
            // channels stay below 255 before the grain is added.
            double v = 0.5 + 0.25 * std::sin(fx * 17 + fy * 5) + 0.2 * std::cos(fy * 23 - fx * 3);
            // random() % 9 gives 0..8, so the grain is −4..4.
            int32_t grain = int32_t(random() % 9) - 4;
            auto channel = [&](double k) {
                return uint8_t(std::clamp(int32_t(255 * v * k) + grain, 0, 255));
            };
            // With alpha, each pixel gets its own random byte, so opaque and transparent pixels
            // are scattered through the picture instead of forming runs.
            uint8_t alpha = withAlpha ? uint8_t(random()) : 255;
            row[x] =
                MakeColor32(channel(0.9), channel(0.7 + 0.3 * fx), channel(1.0 - 0.5 * fy), alpha);
        }
    }
    return picture;
}

// pixman_image_create_bits with a non-null buffer draws into the bitmap's own pixels, stride width
// × 4 bytes, without copying; the bitmap must outlive the image and keep its buffer where it is.
// Each image is released with pixman_image_unref.
pixman_image_t* Wrap(Bitmap32& picture) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.Width(), picture.Height(),
                                    picture.Pixels().data(), picture.Width() * 4);
}

// Pixman's transformation maps target pixels to source pixels: our inverse.
void SetPixmanTransform(pixman_image_t* image, const AffineTransform& transform) {
    // Rows 0 and 1 take the inverse's coefficients, so pixman computes the source point as (a·x +
    // c·y + e, b·x + d·y + f) from a target point; the {} zeroes the bottom row, and m[2][2] = 1
    // keeps the matrix affine.
    AffineTransform inverse;
    transform.Inverse(inverse);
    pixman_f_transform f{};
    f.m[0][0] = inverse.a;
    f.m[0][1] = inverse.c;
    f.m[0][2] = inverse.e;
    f.m[1][0] = inverse.b;
    f.m[1][1] = inverse.d;
    f.m[1][2] = inverse.f;
    f.m[2][2] = 1;
    pixman_transform t;
    // pixman_transform holds 16.16 fixed-point values, so the conversion rounds each coefficient.
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(image, &t);
}

// What an operation must reach: at most so many M, and against its peer.
enum class PeerGoal { None, NoSlower, FourTimesFaster };

// One line of the table and one entry of the JSON; main fills it per operation, then decides `met`
// once M is known.
struct Row {
    std::string name;
    std::string goal;
    // The bytes the operation writes: it sizes the memcpy measured beside it, and rows with
    // exactly one frame's bytes also feed M.
    size_t bytes = 0;
    double limitInM = 0;  // 0: no limit in M
    PeerGoal peerGoal = PeerGoal::None;
    double p99LimitMs = 0;  // 0: no limit on the p99
    Stats ours;
    Stats memcpyOfBytes;
    std::optional<Stats> peer;
    std::string peerName;
    // Starts true, so a row with no goal prints "yes"; the goal loop in main and the JPEG rows
    // overwrite it.
    bool met = true;
};

// tjbench's decode time for the file, in milliseconds per picture (0 when it is missing). It
// writes no pictures of its own beside the file.
double TjbenchMs(const std::string& file, const std::string& scale) {
    // stderr is joined to the pipe, so the frame-rate line is found whichever stream tjbench
    // prints it on.
    std::string command = "tjbench '" + file + "' -bgrx -nowrite -benchtime 2 -warmup 1" +
                          (scale.empty() ? "" : " -scale " + scale) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    pclose(pipe);
    // Takes the first "Frame rate:" in the output and converts it: 25 fps becomes 1000 / 25 = 40
    // ms per picture. A missing line or a rate of 0 yields 0, which callers read as no peer.
    size_t at = output.find("Frame rate:");
    if (at == std::string::npos) {
        return 0;
    }
    double fps = std::strtod(output.c_str() + at + std::strlen("Frame rate:"), nullptr);
    return fps > 0 ? 1000.0 / fps : 0;
}

// The stream's default precision prints six significant digits.
std::string Json(const Stats& s) {
    std::ostringstream out;
    out << "{\"min\": " << s.min << ", \"median\": " << s.median << ", \"p99\": " << s.p99 << "}";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // A value below 5 or one that is not a number (atoi gives 0) becomes 5; a trailing
    // --iterations without a value is skipped by the i + 1 < argc bound.
    int iterations = 40;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0) {
            iterations = std::max(5, std::atoi(argv[i + 1]));
        }
    }
    const size_t frameBytes = size_t(kFrameWidth) * kFrameHeight * 4;
    std::vector<Row> rows;
    // The first candidate for M; more frame-sized memcpys come from the rows, and M is their
    // median, taken below.
    Stats frameMemcpy = MeasureMemcpy(frameBytes, iterations);

    Bitmap32 back = PhotoLike(kFrameWidth, kFrameHeight, 1, false);
    Bitmap32 front = PhotoLike(kFrameWidth, kFrameHeight, 2, false);
    Bitmap32 overlay = PhotoLike(kFrameWidth, kFrameHeight, 3, true);
    Bitmap32 target(kFrameWidth, kFrameHeight);
    // Wrapped once and shared by several rows; every row that draws into target changes the same
    // pixels pmTarget shows.
    pixman_image_t* pmBack = Wrap(back);
    pixman_image_t* pmFront = Wrap(front);
    pixman_image_t* pmOverlay = Wrap(overlay);
    pixman_image_t* pmTarget = Wrap(target);
    // Pixman colors have 16 bits per channel: 0x8080 is alpha 128 of 255 for the crossfade's half,
    // and 0xC8C8 is alpha 200, the master alpha given to SetMasterAlpha below. Only alpha matters,
    // as both solid images serve as masks.
    pixman_color_t half{0, 0, 0, 0x8080};
    pixman_color_t master{0, 0, 0, 0xC8C8};
    pixman_image_t* pmHalf = pixman_image_create_solid_fill(&half);
    pixman_image_t* pmMaster = pixman_image_create_solid_fill(&master);

    {
        // Aggregate order: name, goal, bytes; limitInM and peerGoal stay at 0 and None, so the row
        // has no goal.
        Row row{"copy 1920x1080 rectangle", "(reference)", frameBytes};
        // 64 pixels larger on each axis, so the rectangle offset by 32 lies wholly inside the
        // source and each copied row starts partway into a source row.
        Bitmap32 source = PhotoLike(kFrameWidth + 64, kFrameHeight + 64, 4, false);
        pixman_image_t* pmSource = Wrap(source);
        row.ours = Measure(
            [&] {
                target.CopyRect(0, 0, source, {32, 32, 32 + kFrameWidth, 32 + kFrameHeight});
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peer = Measure(
            [&] {
                // Source origin (32, 32) and destination origin (0, 0) match the CopyRect above.
                pixman_image_composite32(PIXMAN_OP_SRC, pmSource, nullptr, pmTarget, 32, 32, 0, 0,
                                         0, 0, kFrameWidth, kFrameHeight);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "pixman SRC";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        pixman_image_unref(pmSource);
        rows.push_back(row);
    }
    {
        // Limit 2.0: met when the median is at most twice M.
        Row row{"crossfade of two frames (BlendFrames)", "<= 2 M", frameBytes, 2.0};
        row.ours = Measure(
            [&] {
                // The 128 pairs with the peer's half-alpha mask.
                BlendFrames(target, back, front, 128);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        // Pixman has no three-picture blend: a copy of the back frame, then OVER with a mask.
        row.peer = Measure(
            [&] {
                pixman_image_composite32(PIXMAN_OP_SRC, pmBack, nullptr, pmTarget, 0, 0, 0, 0, 0, 0,
                                         kFrameWidth, kFrameHeight);
                pixman_image_composite32(PIXMAN_OP_OVER, pmFront, pmHalf, pmTarget, 0, 0, 0, 0, 0,
                                         0, kFrameWidth, kFrameHeight);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "pixman SRC + OVER solid mask";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        rows.push_back(row);
    }
    {
        Row row{"blend with master alpha, 1920x1080", "<= 2 M and <= pixman", frameBytes, 2.0,
                PeerGoal::NoSlower};
        // The target starts as the back frame; every timed run then blends the overlay over what
        // the run before left.
        target.Assign(back);
        overlay.SetDrawMode(DrawMode::Blend);
        overlay.SetMasterAlpha(200);
        row.ours = Measure(
            [&] {
                target.Draw(0, 0, overlay);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peer = Measure(
            [&] {
                pixman_image_composite32(PIXMAN_OP_OVER, pmOverlay, pmMaster, pmTarget, 0, 0, 0, 0,
                                         0, 0, kFrameWidth, kFrameHeight);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "pixman OVER solid mask";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        rows.push_back(row);
    }
    {
        // No M limit; met only if our median is at most pixman's.
        Row row{"bilinear stretch 4000x3000 -> 1920x1080", "<= pixman", frameBytes, 0,
                PeerGoal::NoSlower};
        Bitmap32 large = PhotoLike(4000, 3000, 5, false);
        pixman_image_t* pmLarge = Wrap(large);
        row.ours = Measure(
            [&] {
                StretchLinear(target, target.BoundsRect(), large, large.BoundsRect());
                KeepAlive(target.Pixels().data());
            },
            iterations);
        AffineTransform scale;
        // The forward scale, target per source pixel: 1920/4000 = 0.48 and 1080/3000 = 0.36;
        // SetPixmanTransform inverts it for pixman.
        scale.Scale(double(kFrameWidth) / 4000, double(kFrameHeight) / 3000);
        SetPixmanTransform(pmLarge, scale);
        pixman_image_set_filter(pmLarge, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // PAD extends the edge pixels outward, so samples taken just past the source border use
        // the border colour instead of transparent.
        pixman_image_set_repeat(pmLarge, PIXMAN_REPEAT_PAD);
        row.peer = Measure(
            [&] {
                pixman_image_composite32(PIXMAN_OP_SRC, pmLarge, nullptr, pmTarget, 0, 0, 0, 0, 0,
                                         0, kFrameWidth, kFrameHeight);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "pixman SRC bilinear";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        pixman_image_unref(pmLarge);
        rows.push_back(row);
    }
    {
        // Photos shown smaller: every source pixel counts (area averaging) where the linear
        // filter's two taps skipped most of them. Its peer is that linear filter.
        Row row{"smooth (area) stretch 4000x3000 -> 1920x1080", "vs linear filter", frameBytes, 0,
                PeerGoal::None};
        // Same size and seed 5 as the bilinear row's source, so both filters work on identical
        // pixels.
        Bitmap32 large = PhotoLike(4000, 3000, 5, false);
        row.ours = Measure(
            [&] {
                StretchSmooth(target, target.BoundsRect(), large, large.BoundsRect(),
                              DrawMode::Opaque);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        // The peer is our own StretchLinear, not pixman; with PeerGoal::None and no limits the row
        // is only reported and `met` keeps true.
        row.peer = Measure(
            [&] {
                StretchLinear(target, target.BoundsRect(), large, large.BoundsRect());
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "linear filter (before)";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        rows.push_back(row);
    }
    {
        Row row{"tilt: 3 deg + scale 1778x1000 -> 1920x1080, blended", ">= 4x pixman and <= 8 M",
                frameBytes, 8.0, PeerGoal::FourTimesFaster};
        // 1778 × 1000 enlarged by 1.06 is about 1885 × 1060, a little smaller than the 1920 × 1080
        // target.
        Bitmap32 frame = PhotoLike(1778, 1000, 6, false);
        frame.SetDrawMode(DrawMode::Blend);
        pixman_image_t* pmFrame = Wrap(frame);
        AffineTransform tilt;
        // (889, 500) is the picture's center; 960 − 889·1.06 = 17.66 and 540 − 500·1.06 = 10 place
        // that center, enlarged, on the screen's center (960, 540).
        tilt.Rotate(889, 500, 3).Scale(1.06, 1.06).Translate(960 - 889 * 1.06, 540 - 500 * 1.06);
        // The back frame sits under the blended tilt; timed runs draw again and again over the
        // same target.
        target.Assign(back);
        row.ours = Measure(
            [&] {
                DrawTransformed(target, frame, tilt);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        SetPixmanTransform(pmFrame, tilt);
        pixman_image_set_filter(pmFrame, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // NONE makes target pixels outside the source's footprint transparent, so OVER leaves the
        // background there.
        pixman_image_set_repeat(pmFrame, PIXMAN_REPEAT_NONE);
        row.peer = Measure(
            [&] {
                pixman_image_composite32(PIXMAN_OP_OVER, pmFrame, nullptr, pmTarget, 0, 0, 0, 0, 0,
                                         0, kFrameWidth, kFrameHeight);
                KeepAlive(target.Pixels().data());
            },
            iterations);
        row.peerName = "pixman OVER bilinear affine";
        row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
        pixman_image_unref(pmFrame);
        rows.push_back(row);
    }
    {
        // One tick of a still picture's motion as the show draws it: the picture (a 16:9 photo
        // a little smaller than the screen, as placed) enlarged by 6 %, turned by 3 degrees or
        // not, opaque or blended, over the screen's background.
        struct MotionCase {
            const char* what;
            double angle;
            DrawMode mode;
        };
        // Three cases per screen size: the cost of rotation shows as the gap between the first
        // two, that of blending as the gap between the last two.
        const MotionCase cases[] = {{"zoom only", 0, DrawMode::Opaque},
                                    {"tilt 3 deg", 3, DrawMode::Opaque},
                                    {"tilt 3 deg, blended", 3, DrawMode::Blend}};
        // 1920 × 1080 rows get a limit of 8 M; 3840 × 2160 rows get an 8 ms p99 limit and no limit
        // in M.
        for (Size screen : {Size{kFrameWidth, kFrameHeight}, Size{3840, 2160}}) {
            const bool uhd = screen.width > kFrameWidth;
            // At 3840 × 2160 this is 33,177,600 bytes, not frameBytes, so those rows don't feed M.
            const size_t screenBytes = size_t(screen.width) * size_t(screen.height) * 4;
            Bitmap32 background = PhotoLike(screen.width, screen.height, 8, false);
            // Scaled with the screen by integer division: 1778 × 1000 at 1920 × 1080, 3556 × 2000
            // at 3840 × 2160.
            Bitmap32 picture =
                PhotoLike(screen.width * 1778 / 1920, screen.height * 1000 / 1080, 9, false);
            Bitmap32 buffer(screen.width, screen.height);
            for (const MotionCase& c : cases) {
                picture.SetDrawMode(c.mode);
                // Set for every case, the opaque ones included.
                picture.SetMasterAlpha(200);
                const double cx = picture.Width() / 2.0;
                const double cy = picture.Height() / 2.0;
                AffineTransform motion;
                // Built as in the tilt row, with the center taken from the picture's size: at 1920
                // × 1080, cx = 889 and cy = 500, so the offsets are again 17.66 and 10.
                motion.Rotate(cx, cy, c.angle)
                    .Scale(1.06, 1.06)
                    .Translate(screen.width / 2.0 - cx * 1.06, screen.height / 2.0 - cy * 1.06);
                Row row{std::string("motion tick ") + std::to_string(screen.width) + "x" +
                            std::to_string(screen.height) + ": " + c.what,
                        uhd ? "p99 < 8 ms" : "<= 8 M", screenBytes, uhd ? 0.0 : 8.0};
                row.p99LimitMs = uhd ? 8.0 : 0.0;
                row.ours = Measure(
                    [&] {
                        // Composes background and picture into a separate buffer, so each run
                        // starts from the same background, unlike the rows above.
                        DrawTransformedOver(buffer, background, picture, motion);
                        KeepAlive(buffer.Pixels().data());
                    },
                    iterations);
                // Motion rows have no peer; the memcpy is of the screen's own bytes.
                row.memcpyOfBytes = MeasureMemcpy(row.bytes, iterations);
                rows.push_back(row);
            }
        }
    }
    {
        // A 12-megapixel JPEG as a camera writes it (4:2:0, quality 90), decoded whole and at
        // the DCT scale that still covers 1920 x 1080; tjbench decodes the same file.
        Bitmap32 photo = PhotoLike(4000, 3000, 7, false);
        // tjCompress2 is given BGRA pixels: 4000 wide, 16,000 bytes per row, 3000 rows, 4:2:0
        // subsampling, quality 90. TurboJPEG allocates `jpeg`; it is copied into `file` and
        // released with tjFree.
        tjhandle handle = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        tjCompress2(handle, reinterpret_cast<const unsigned char*>(photo.Pixels().data()), 4000,
                    4000 * 4, 3000, TJPF_BGRA, &jpeg, &jpegSize, TJSAMP_420, 90, 0);
        tjDestroy(handle);
        std::vector<uint8_t> file(jpeg, jpeg + jpegSize);
        tjFree(jpeg);
        // The process id in the name keeps simultaneous runs from sharing a file; tjbench reads
        // the file from disk, while our decoder decodes `file` in memory.
        std::string path = (std::filesystem::temp_directory_path() /
                            ("glimmerbox-bench-" + std::to_string(::getpid()) + ".jpg"))
                               .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // Decodes take far longer than the frame operations: 40 iterations give 10 decodes, and
        // never fewer than 5 run.
        int jpegIterations = std::max(5, iterations / 4);
        JpegDecoder decoder;
        Row full{"JPEG decode 4000x3000 (12 MP), full size", "<= 1.2x tjbench",
                 size_t(4000) * 3000 * 4};
        full.ours = Measure(
            [&] {
                decoder.Decode(file);
                KeepAlive(decoder.Picture().Pixels().data());
            },
            jpegIterations);
        // tjbench reports a mean, so min, median and p99 all carry it. When tjbench gives 0, the
        // row keeps no peer and `met` stays true.
        double tj = TjbenchMs(path, "");
        if (tj > 0) {
            full.peer = Stats{tj, tj, tj};
            full.peerName = "tjbench -bgrx (mean)";
            // Set here because the row has no limit in M, no p99 limit and no peer goal, so the
            // goal loop below leaves it untouched.
            full.met = full.ours.median <= 1.2 * tj;
        }
        full.memcpyOfBytes = MeasureMemcpy(full.bytes, jpegIterations);
        rows.push_back(full);
        // Half of 4000 × 3000 is 2000 × 1500, the smallest DCT scale that still covers 1920 ×
        // 1080; a quarter, 1000 × 750, would not. The bytes are sized for that output.
        Row scaled{"JPEG decode 12 MP to fit 1920x1080 (DCT 1/2)", "< full decode",
                   size_t(2000) * 1500 * 4};
        DecodeOptions options;
        // The decoder is given the frame's size as a target; the row's name expects the 1/2 scale
        // to follow from it.
        options.targetSize = {kFrameWidth, kFrameHeight};
        scaled.ours = Measure(
            [&] {
                decoder.Decode(file, options);
                KeepAlive(decoder.Picture().Pixels().data());
            },
            jpegIterations);
        double tjScaled = TjbenchMs(path, "1/2");
        if (tjScaled > 0) {
            scaled.peer = Stats{tjScaled, tjScaled, tjScaled};
            scaled.peerName = "tjbench -bgrx -scale 1/2 (mean)";
        }
        scaled.memcpyOfBytes = MeasureMemcpy(scaled.bytes, jpegIterations);
        // Compared with our own full decode, not with tjbench's scaled one, which is shown only as
        // the peer.
        scaled.met = scaled.ours.median < full.ours.median;
        rows.push_back(scaled);
        // Removed after both tjbench runs, which read the file by its path.
        std::filesystem::remove(path);
    }
    // Released after every measurement; the Bitmap32 buffers these images use are still alive
    // here.
    for (pixman_image_t* image : {pmBack, pmFront, pmOverlay, pmTarget, pmHalf, pmMaster}) {
        pixman_image_unref(image);
    }

    // M is the median of every frame-sized memcpy of the run, which moves with the machine's
    // load and clock less than a single measurement.
    std::vector<double> frameCopies = {frameMemcpy.median};
    // The frame-sized rows are the copy, crossfade, master alpha, bilinear, area, tilt and three
    // 1920 × 1080 motion ticks; with the plain frame memcpy, that makes ten values.
    for (const Row& row : rows) {
        if (row.bytes == frameBytes) {
            frameCopies.push_back(row.memcpyOfBytes.median);
        }
    }
    std::sort(frameCopies.begin(), frameCopies.end());
    // size() / 2 picks the upper of the two middle values when the count is even: of ten sorted
    // values, the sixth.
    const double M = frameCopies[frameCopies.size() / 2];
    for (Row& row : rows) {
        // Rows with no goal (the copy, the area stretch and both JPEG rows) keep the `met` they
        // already have.
        if (row.limitInM > 0 || row.p99LimitMs > 0 || row.peerGoal != PeerGoal::None) {
            // With M = 1 ms, for example, a crossfade median of 1.8 ms passes the 2 M limit and
            // one of 2.1 ms fails.
            row.met = row.limitInM <= 0 || row.ours.median <= row.limitInM * M;
            row.met = row.met && (row.p99LimitMs <= 0 || row.ours.p99 < row.p99LimitMs);
            if (row.peer && row.peerGoal == PeerGoal::NoSlower) {
                row.met = row.met && row.ours.median <= row.peer->median;
            } else if (row.peer && row.peerGoal == PeerGoal::FourTimesFaster) {
                // A row without a peer measurement skips the peer test and is judged by its limits
                // alone.
                row.met = row.met && row.peer->median >= 4 * row.ours.median;
            }
        }
    }
    // Indexed by the integer value of BestSimdLevel(), so the entries must follow that value's
    // order.
    const char* levels[] = {"scalar", "SSE2", "AVX2", "AVX-512"};
    std::printf(
        "gfx benchmark: %d iterations, vector level %s; M = memcpy of one 1920x1080 frame = %.3f "
        "ms (min %.3f, p99 %.3f)\n\n",
        iterations, levels[int(BestSimdLevel())], M, frameMemcpy.min, frameMemcpy.p99);
    // "x M" is our median over M, "x memcpy" our median over the memcpy of the row's own bytes,
    // and "peer/ours" the peer's median over ours: above 1 means ours is faster.
    std::printf("%-52s %24s %8s %8s %24s %9s  %-26s %s\n", "operation", "ms min/median/p99", "x M",
                "x memcpy", "peer ms min/median/p99", "peer/ours", "goal", "met");
    for (const Row& row : rows) {
        char ours[64], peer[64] = "-", speed[32] = "-";
        std::snprintf(ours, sizeof ours, "%.3f/%.3f/%.3f", row.ours.min, row.ours.median,
                      row.ours.p99);
        if (row.peer) {
            std::snprintf(peer, sizeof peer, "%.3f/%.3f/%.3f", row.peer->min, row.peer->median,
                          row.peer->p99);
            // Pixman at 6 ms against ours at 1.5 ms prints 4.00, exactly at the FourTimesFaster
            // boundary.
            std::snprintf(speed, sizeof speed, "%.2f", row.peer->median / row.ours.median);
        }
        std::printf("%-52s %24s %8.2f %8.2f %24s %9s  %-26s %s\n", row.name.c_str(), ours,
                    row.ours.median / M, row.ours.median / row.memcpyOfBytes.median, peer, speed,
                    row.goal.c_str(), row.met ? "yes" : "NO");
    }
    // The table has no column for peer names, so they are listed beneath it.
    for (const Row& row : rows) {
        if (row.peer) {
            std::printf("  peer of \"%s\": %s\n", row.name.c_str(), row.peerName.c_str());
        }
    }

    // BENCH_RESULTS_DIR comes from the build; the folder is created when missing, and each run
    // replaces gfx.json.
    std::filesystem::create_directories(BENCH_RESULTS_DIR);
    std::ofstream json(std::string(BENCH_RESULTS_DIR) + "/gfx.json");
    json << "{\n  \"iterations\": " << iterations << ",\n  \"simd\": \""
         << levels[int(BestSimdLevel())] << "\",\n  \"memcpy_frame_ms\": " << Json(frameMemcpy)
         << ",\n  \"operations\": [\n";
    // Each entry carries the same ratios as the table; only the last entry has no trailing comma,
    // which keeps the array valid JSON.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        json << "    {\"name\": \"" << row.name << "\", \"bytes\": " << row.bytes
             << ", \"ms\": " << Json(row.ours)
             << ", \"memcpy_same_bytes_ms\": " << Json(row.memcpyOfBytes)
             << ", \"ratio_to_frame_memcpy\": " << row.ours.median / M
             << ", \"ratio_to_memcpy_same_bytes\": " << row.ours.median / row.memcpyOfBytes.median;
        // Peer fields appear only for rows that measured one.
        if (row.peer) {
            json << ", \"peer\": \"" << row.peerName << "\", \"peer_ms\": " << Json(*row.peer)
                 << ", \"peer_over_ours\": " << row.peer->median / row.ours.median;
        }
        json << ", \"goal\": \"" << row.goal << "\", \"met\": " << (row.met ? "true" : "false")
             << "}" << (i + 1 < rows.size() ? ",\n" : "\n");
    }
    json << "  ]\n}\n";
    return 0;
}
