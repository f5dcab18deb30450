// Every transition effect at 1920 x 1080 and at 3840 x 2160: the time to compute one frame,
// with the effect's sleeps skipped (the clock counts them as passed without waiting), beside a
// memcpy of one frame's bytes of the same size measured in the same run, and (at 1920 x 1080)
// beside ffmpeg's xfade filter (single-threaded) doing the nearest equivalent transition.
// Prints a table per size and writes bench/results/transitions.json (or FILE).
//
// Goals, at both sizes: every effect's p99 frame under 8 ms (room for 60 frames a second with
// presenting); the crossfade within 2x of the memcpy; slides and wipes near 1x; every effect at
// least twice as fast as its nearest xfade transition.
//
//   transition_bench [--duration MS] [--effects FIRST-LAST] [--no-ffmpeg] [--size 1080p|4k|both]
//                    [--output FILE]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/Random.h"
#include "gfx/Bitmap32.h"
#include "platform/Clock.h"
#include "platform/headless/InlineWorkerLoop.h"
#include "saver/trans/EffectCatalog.h"
#include "saver/trans/TransitionEngine.h"

namespace {

using namespace glimmerbox;
using SteadyClock = std::chrono::steady_clock;

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
constexpr int32_t kUhdWidth = 3840;
constexpr int32_t kUhdHeight = 2160;
constexpr double kP99GoalMs = 8.0;
constexpr double kCrossfadeGoal = 2.0;
constexpr double kXfadeSpeedGoal = 2.0;
constexpr int32_t kXfadeFrames = 100;
constexpr int32_t kXfadeRuns = 3;

void KeepAlive(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

double MsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Real time, except that sleeping takes none: the time slept is added to the clock at once.
// Progress-driven effects then see time pass as they would, and the frames follow one another
// as fast as they are drawn.
class SkippedSleepClock : public Clock {
  public:
    uint32_t MsClock() override {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - origin_);
        return uint32_t(100000 + elapsed.count() + skipped_);
    }
    LocalDateTime Now() override { return {}; }
    void Sleep(uint32_t ms) override { skipped_ += ms; }

  private:
    SteadyClock::time_point origin_ = SteadyClock::now();
    uint64_t skipped_ = 0;
};

struct Stats {
    double mean = 0;
    double p50 = 0;
    double p99 = 0;
};

Stats StatsOf(std::vector<double> times) {
    Stats stats;
    if (times.empty()) {
        return stats;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    stats.mean = sum / double(times.size());
    auto at = [&](double q) {
        return times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))];
    };
    stats.p50 = at(0.5);
    stats.p99 = at(0.99);
    return stats;
}

// A memcpy of one frame's bytes, timed a few times; the samples of the whole run are pooled so
// that the reference sees the same machine (and the same other load) as the effects.
void SampleMemcpy(std::vector<uint8_t>& from, std::vector<uint8_t>& to, int iterations,
                  std::vector<double>& samples) {
    std::memcpy(to.data(), from.data(), from.size());
    for (int i = 0; i < iterations; ++i) {
        SteadyClock::time_point start = SteadyClock::now();
        std::memcpy(to.data(), from.data(), from.size());
        KeepAlive(to.data());
        samples.push_back(MsSince(start));
    }
}

// Two pictures with the texture of photographs: smooth shapes, edges and grain.
Bitmap32 PhotoLike(uint32_t seed, int32_t width, int32_t height) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    Bitmap32 picture(width, height);
    double phase = seed * 0.7;
    const int32_t band = width / 8;
    for (int32_t y = 0; y < height; ++y) {
        Color32* row = picture.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            double u = double(x) / width;
            double v = double(y) / height;
            double wave = std::sin(9 * u + phase) * std::cos(7 * v - phase);
            int r = int(128 + 100 * wave) + grain(random);
            int g = int(90 + 120 * v) + grain(random);
            int b = int(60 + 150 * u * (x / band % 2 == 0 ? 1 : 0.6)) + grain(random);
            row[x] = MakeColor32(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                 uint8_t(std::clamp(b, 0, 255)));
        }
    }
    return picture;
}

struct EffectResult {
    int32_t id = 0;
    std::string name;
    size_t frames = 0;
    Stats ms;
    double overMemcpy = 0;
    std::string xfade;
    bool met = true;
};

// Runs one effect and times every frame after the first (the first also pays for copying the
// pictures into the thread).
EffectResult MeasureEffect(const EffectEntry& entry, const Bitmap32& from, const Bitmap32& to,
                           int32_t durationMs) {
    SkippedSleepClock clock;
    InlineWorkerLoop loop;
    RandomSource random(7);
    TransitionEngine engine(clock, loop, random);
    std::vector<double> times;
    std::optional<SteadyClock::time_point> previous;
    engine.StartTransition(
        [&](const Bitmap32& frame) {
            KeepAlive(frame.Row(0));
            SteadyClock::time_point now = SteadyClock::now();
            if (previous) {
                times.push_back(std::chrono::duration<double, std::milli>(now - *previous).count());
            }
            previous = SteadyClock::now();
        },
        to, entry.id, durationMs, WaitForEnd::No, nullptr, from, nullptr);
    loop.ProcessPending();
    EffectResult result;
    result.id = entry.id;
    result.name = std::string(entry.name);
    result.frames = times.size() + 1;
    result.ms = StatsOf(times);
    return result;
}

// The xfade transition nearest to each effect, among those measured.
std::string NearestXfade(const EffectEntry& entry) {
    int32_t id = entry.id;
    switch (entry.family) {
        case 'S':
            if (id == 9 || id == 11 || id == 12 || id == 13 || id == 15 || id == 17 || id == 18) {
                return "vertclose";
            }
            if (id == 10) {
                return "horzopen";
            }
            return (id == 7 || id == 8 || id == 14 || id == 20) ? "slideup" : "slideleft";
        case 'U':
            if (id == 31) {
                return "vertclose";
            }
            if (id == 32 || id == 34 || id == 35 || id == 37 || id == 39 || id == 40) {
                return "horzopen";
            }
            return "wipeleft";
        case 'B':
            return "rectcrop";
        case 'E':
            return "circleopen";
        case 'X':
            return "dissolve";
        case 'Z':
            return "zoomin";
        case 'F':
            return id == 115 ? "fade" : "fadeblack";
        default:
            return "wipeleft";
    }
}

double RunFfmpeg(const std::string& graph) {
    std::string command =
        "ffmpeg -hide_banner -loglevel error -nostats -filter_threads 1 "
        "-filter_complex_threads 1 -threads 1 -filter_complex \"" +
        graph + "\" -map \"[v]\" -frames:v " + std::to_string(kXfadeFrames) +
        " -f null - 2>/dev/null";
    SteadyClock::time_point start = SteadyClock::now();
    int status = std::system(command.c_str());
    double ms = MsSince(start);
    return status == 0 ? ms : -1;
}

// Milliseconds per 1920 x 1080 frame of one xfade transition: the best wall time of a few runs
// less the best of the same sources without the filter, over the frames. (The best runs are
// those least disturbed by whatever else the machine does.)
double MeasureXfade(const std::string& transition) {
    const std::string size = std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight);
    const std::string sources = "color=c=0x406080:s=" + size + ":r=25,format=gbrp[a];" +
                                "color=c=0xd08030:s=" + size + ":r=25,format=gbrp[b];";
    double bestBase = -1;
    double bestWith = -1;
    for (int run = 0; run < kXfadeRuns; ++run) {
        double base = RunFfmpeg(sources + "[a]null[v];[b]nullsink");
        double with = RunFfmpeg(sources + "[a][b]xfade=transition=" + transition + ":duration=" +
                                std::to_string(kXfadeFrames / 25.0) + ":offset=0[v]");
        if (base < 0 || with < 0) {
            return -1;
        }
        bestBase = bestBase < 0 ? base : std::min(bestBase, base);
        bestWith = bestWith < 0 ? with : std::min(bestWith, with);
    }
    return std::max(0.0, bestWith - bestBase) / kXfadeFrames;
}

std::string Fixed(double value, int digits = 3) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(digits);
    out << value;
    return out.str();
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Every chosen effect at one frame size, and the memcpy of one frame of that size.
struct SizeRun {
    int32_t width = 0;
    int32_t height = 0;
    double memcpyMs = 0;
    std::vector<EffectResult> results;
};

SizeRun RunSize(int32_t width, int32_t height, int32_t first, int32_t last, int32_t durationMs) {
    SizeRun run;
    run.width = width;
    run.height = height;
    Bitmap32 from = PhotoLike(1, width, height);
    Bitmap32 to = PhotoLike(2, width, height);
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> memcpyFrom(frameBytes, 1);
    std::vector<uint8_t> memcpyTo(frameBytes, 2);
    std::vector<double> memcpySamples;
    for (const EffectEntry& entry : EffectCatalog()) {
        if (entry.id < first || entry.id > last) {
            continue;
        }
        SampleMemcpy(memcpyFrom, memcpyTo, 10, memcpySamples);
        EffectResult result = MeasureEffect(entry, from, to, durationMs);
        result.xfade = NearestXfade(entry);
        run.results.push_back(result);
        std::fprintf(stderr, "%dx%d %3d %-36s %5zu frames  p50 %7.3f ms  p99 %7.3f ms\n", width,
                     height, result.id, result.name.c_str(), result.frames, result.ms.p50,
                     result.ms.p99);
    }
    SampleMemcpy(memcpyFrom, memcpyTo, 10, memcpySamples);
    run.memcpyMs = StatsOf(memcpySamples).p50;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t durationMs = 4000;
    int32_t first = 1;
    int32_t last = 120;
    bool withFfmpeg = true;
    bool hd = true;
    bool uhd = true;
    std::string path = std::string(BENCH_RESULTS_DIR) + "/transitions.json";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--duration" && i + 1 < argc) {
            durationMs = std::atoi(argv[++i]);
        } else if (argument == "--effects" && i + 1 < argc) {
            std::string range = argv[++i];
            size_t dash = range.find('-');
            first = std::atoi(range.substr(0, dash).c_str());
            last = dash == std::string::npos ? first : std::atoi(range.substr(dash + 1).c_str());
        } else if (argument == "--no-ffmpeg") {
            withFfmpeg = false;
        } else if (argument == "--size" && i + 1 < argc) {
            std::string size = argv[++i];
            hd = size != "4k";
            uhd = size != "1080p";
        } else if (argument == "--output" && i + 1 < argc) {
            path = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: transition_bench [--duration MS] [--effects FIRST-LAST] "
                         "[--no-ffmpeg] [--size 1080p|4k|both] [--output FILE]\n");
            return 2;
        }
    }

    std::vector<SizeRun> runs;
    if (hd) {
        runs.push_back(RunSize(kFrameWidth, kFrameHeight, first, last, durationMs));
    }
    if (uhd) {
        runs.push_back(RunSize(kUhdWidth, kUhdHeight, first, last, durationMs));
    }

    std::vector<std::string> xfadeNames = {"fade",    "fadeblack",  "wipeleft", "slideleft",
                                           "slideup", "circleopen", "horzopen", "vertclose",
                                           "zoomin",  "rectcrop",   "dissolve"};
    std::vector<std::pair<std::string, double>> xfade;
    if (withFfmpeg && hd) {
        for (const std::string& name : xfadeNames) {
            xfade.emplace_back(name, MeasureXfade(name));
        }
    }
    // The xfade figures are of 1920 x 1080 frames: only that size is compared with them.
    auto xfadeMs = [&](const SizeRun& run, const std::string& name) {
        if (run.width != kFrameWidth) {
            return -1.0;
        }
        for (const auto& [n, ms] : xfade) {
            if (n == name) {
                return ms;
            }
        }
        return -1.0;
    };

    int missed = 0;
    size_t measured = 0;
    for (SizeRun& run : runs) {
        const size_t frameBytes = size_t(run.width) * size_t(run.height) * 4;
        std::printf("memcpy of one %dx%d frame (%zu bytes): %.3f ms (p50)\n\n", run.width,
                    run.height, frameBytes, run.memcpyMs);
        std::printf("%4s %-36s %6s %8s %8s %8s %7s  %-10s %8s %7s  %s\n", "id", "effect", "frames",
                    "mean ms", "p50 ms", "p99 ms", "x mcpy", "xfade", "xfade ms", "speed", "goals");
        for (EffectResult& r : run.results) {
            r.overMemcpy = r.ms.p50 / run.memcpyMs;
            double peer = xfadeMs(run, r.xfade);
            double speed = peer > 0 && r.ms.p50 > 0 ? peer / r.ms.p50 : 0;
            std::string goals;
            if (r.ms.p99 >= kP99GoalMs) {
                goals += " p99";
            }
            if (peer > 0 && speed < kXfadeSpeedGoal) {
                goals += " xfade";
            }
            if (r.id == 115 && r.overMemcpy > kCrossfadeGoal) {
                goals += " crossfade>2M";
            }
            r.met = goals.empty();
            missed += r.met ? 0 : 1;
            std::printf("%4d %-36s %6zu %8.3f %8.3f %8.3f %7.2f  %-10s %8s %7s  %s\n", r.id,
                        r.name.c_str(), r.frames, r.ms.mean, r.ms.p50, r.ms.p99, r.overMemcpy,
                        r.xfade.c_str(), peer > 0 ? Fixed(peer, 2).c_str() : "-",
                        speed > 0 ? (Fixed(speed, 1) + "x").c_str() : "-",
                        goals.empty() ? "met" : ("missed:" + goals).c_str());
        }
        measured += run.results.size();
        std::printf("\n");
    }
    if (!xfade.empty()) {
        std::printf("ffmpeg xfade, single-threaded, 1920x1080 gbrp:\n");
        for (const auto& [name, ms] : xfade) {
            std::printf("  %-10s %8.2f ms/frame  %7.1f fps\n", name.c_str(), ms,
                        ms > 0 ? 1000 / ms : 0.0);
        }
    }
    std::printf("\n%d of %zu effect runs miss a goal\n", missed, measured);

    // The first size's figures keep the file's original fields; the 4K ones follow beside them.
    auto effectsJson = [&](const SizeRun& run) {
        std::ostringstream json;
        for (size_t i = 0; i < run.results.size(); ++i) {
            const EffectResult& r = run.results[i];
            double peer = xfadeMs(run, r.xfade);
            json << "    {\"id\": " << r.id << ", \"name\": " << JsonString(r.name)
                 << ", \"frames\": " << r.frames << ", \"mean_ms\": " << Fixed(r.ms.mean, 4)
                 << ", \"p50_ms\": " << Fixed(r.ms.p50, 4) << ", \"p99_ms\": " << Fixed(r.ms.p99, 4)
                 << ", \"p50_over_memcpy\": " << Fixed(r.overMemcpy, 3)
                 << ", \"fps\": " << Fixed(r.ms.p50 > 0 ? 1000 / r.ms.p50 : 0, 1);
            if (run.width == kFrameWidth) {
                json << ", \"xfade\": " << JsonString(r.xfade)
                     << ", \"xfade_fps\": " << Fixed(peer > 0 ? 1000 / peer : 0, 1);
            }
            json << ", \"met\": " << (r.met ? "true" : "false") << "}"
                 << (i + 1 < run.results.size() ? "," : "") << "\n";
        }
        return json.str();
    };
    std::ostringstream json;
    const SizeRun* primary = runs.empty() ? nullptr : &runs.front();
    json << "{\n  \"frame\": \""
         << (primary ? std::to_string(primary->width) + "x" + std::to_string(primary->height)
                     : std::string())
         << "\",\n  \"duration_ms\": " << durationMs
         << ",\n  \"memcpy_frame_ms\": " << Fixed(primary ? primary->memcpyMs : 0, 4)
         << ",\n  \"goals\": {"
         << "\"p99_ms_under\": " << kP99GoalMs
         << ", \"crossfade_over_memcpy_at_most\": " << kCrossfadeGoal
         << ", \"speed_over_xfade_at_least\": " << kXfadeSpeedGoal
         << ", \"sizes\": \"every goal at every size; xfade at 1920x1080 only\"},\n  \"xfade\": [";
    for (size_t i = 0; i < xfade.size(); ++i) {
        json << (i ? ", " : "") << "{\"transition\": " << JsonString(xfade[i].first)
             << ", \"ms\": " << Fixed(xfade[i].second, 3)
             << ", \"fps\": " << Fixed(xfade[i].second > 0 ? 1000 / xfade[i].second : 0, 1) << "}";
    }
    json << "],\n  \"effects\": [\n" << (primary ? effectsJson(*primary) : std::string()) << "  ]";
    for (size_t k = 1; k < runs.size(); ++k) {
        const SizeRun& run = runs[k];
        const std::string size = std::to_string(run.width) + "x" + std::to_string(run.height);
        json << ",\n  \"at_" << size << "\": {\"frame\": \"" << size
             << "\", \"memcpy_frame_ms\": " << Fixed(run.memcpyMs, 4) << ", \"effects\": [\n"
             << effectsJson(run) << "  ]}";
    }
    json << "\n}\n";
    std::ofstream out(path, std::ios::trunc);
    out << json.str();
    std::printf("wrote %s\n", path.c_str());
    return out ? 0 : 1;
}
