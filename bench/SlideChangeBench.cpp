// How long a slide change keeps the screen waiting, with and without preparing the next item
// ahead: a show of 12-megapixel JPEGs on a 1920 x 1080 screen, run on virtual time so that the
// wall time between the slide timer's firing and the transition's first frame is the computing
// that change costs (decoding, composing, the first frame), nothing else. Also the time from
// the program's start to its first picture on screen. Writes bench/results/prefetch.json.
//
//   slide_change_bench [--rounds N] [--prefetch-only] [--output FILE]
//
// Eight rounds by default: 200 changes, so that the p99 is not simply the slowest change. Fewer
// rounds and the prefetching show alone make a run short enough for an instruction count under
// callgrind; --output keeps such a run from replacing the recorded results.

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "common/Random.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/linux/MappedFiles.h"
#include "platform/linux/PictureMemory.h"
#include "saver/core/RunMode.h"
#include "saver/core/TSSWindow.h"
#include "saver/devtools/ShowEventLog.h"
#include "saver/show/Slideshow.h"
#include "tools/sspack/PackageWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmerbox;
using WallClock = std::chrono::steady_clock;

constexpr int32_t kPhotoWidth = 4000;
constexpr int32_t kPhotoHeight = 3000;
constexpr int32_t kPhotos = 4;
constexpr int32_t kSlideChanges = 24;

double Ms(WallClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A camera photo's kind of content: smooth shapes with grain, 4:2:0 at quality 90.
std::vector<uint8_t> PhotoJpeg(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(size_t(kPhotoWidth) * kPhotoHeight * 3);
    const double phase = seed * 0.7;
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        for (int32_t x = 0; x < kPhotoWidth; ++x) {
            double fx = double(x) / kPhotoWidth, fy = double(y) / kPhotoHeight;
            double v = 0.5 + 0.25 * std::sin(fx * 17 + fy * 5 + phase) +
                       0.2 * std::cos(fy * 23 - fx * 3 + phase);
            int32_t grain = int32_t(random() % 9) - 4;
            uint8_t* p = &pixels[(size_t(y) * kPhotoWidth + x) * 3];
            const double k[3] = {0.9, 0.7 + 0.3 * fx, 1.0 - 0.5 * fy};
            for (int c = 0; c < 3; ++c) {
                p[c] = uint8_t(std::clamp(int32_t(255 * v * k[c]) + grain, 0, 255));
            }
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), kPhotoWidth, kPhotoWidth * 3, kPhotoHeight, TJPF_RGB, &jpeg,
                &size, TJSAMP_420, 90, 0);
    tjDestroy(handle);
    std::vector<uint8_t> file(jpeg, jpeg + size);
    tjFree(jpeg);
    return file;
}

// Records when each picture reached the screen, in virtual and wall time.
class TimedLog : public ShowEventLog {
  public:
    using ShowEventLog::ShowEventLog;
    void ItemShown(int32_t item, int32_t screen) override {
        ShowEventLog::ItemShown(item, screen);
        if (!firstItem) {
            firstItem = WallClock::now();
        }
    }
    std::optional<WallClock::time_point> firstItem;
};

struct Figures {
    std::vector<double> changeMs;
    double startToFirstPictureMs = 0;
};

Figures RunShow(const std::string& folder, const std::string& program, bool prefetch) {
    HeadlessPlatform headless(
        {LocalDateTime{2026, 1, 1, 12, 0, 0, 0, 4}, *ParseMonitorLayout("1920x1080"), "", folder});
    headless.Shell().SetProgramPath(program);
    VirtualClock& clock = headless.Clock();
    TimedLog log([&clock] { return clock.ElapsedMs(); });
    RandomSource random(1);

    std::mutex mutex;
    std::map<uint64_t, WallClock::time_point> advances;  // virtual time -> wall time it began
    std::vector<std::pair<uint64_t, WallClock::time_point>> presents;
    headless.Loop().AddIdleHandler([&](uint64_t, uint64_t next) {
        std::lock_guard lock(mutex);
        advances[next] = WallClock::now();
    });

    const WallClock::time_point start = WallClock::now();
    StartDecisionResult decision =
        DecideRunMode(program, {"/s"}, [](std::string_view) { return std::nullopt; });
    auto window = std::make_unique<TSSWindow>(headless.Services(), decision.decision, log, random);
    if (window->FormCreate() != StartOutcome::Run) {
        std::cerr << "the show did not start\n";
        std::exit(1);
    }
    window->Show()->Preparation().SetPrefetching(prefetch);
    for (HeadlessWindow* w : headless.Display().Windows()) {
        w->SetPresentObserver([&] {
            std::lock_guard lock(mutex);
            presents.emplace_back(clock.ElapsedMs(), WallClock::now());
        });
    }
    window->FormShow();

    // Each slide takes its transition (1 s) and its time on screen (2 s).
    headless.Loop().SetEndTime(uint64_t(kSlideChanges + 1) * 3000 + 500);
    headless.Loop().Run();
    window.reset();
    headless.Loop().DrainWorkers();

    Figures figures;
    std::optional<WallClock::time_point> firstPicture;
    for (const auto& [at, wall] : presents) {
        if (log.firstItem && wall >= *log.firstItem) {
            firstPicture = wall;
            break;
        }
    }
    figures.startToFirstPictureMs = firstPicture ? Ms(*firstPicture - start) : -1;
    for (const ShowEvent& change : log.Of("transition")) {
        auto began = advances.find(change.t);
        if (began == advances.end()) {
            continue;
        }
        for (const auto& [at, wall] : presents) {
            if (at == change.t && wall > began->second) {
                figures.changeMs.push_back(Ms(wall - began->second));
                break;
            }
        }
    }
    return figures;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p * double(values.size()));
    const size_t index = rank < 1 ? 0 : size_t(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

std::string Stats(const std::vector<double>& v) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "{\"count\": %zu, \"min\": %.2f, \"median\": %.2f, \"p99\": %.2f, \"max\": %.2f}",
                  v.size(), Percentile(v, 0), Percentile(v, 0.5), Percentile(v, 0.99),
                  Percentile(v, 1.0));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t rounds = 8;
    bool prefetchOnly = false;
    std::string output = std::string(BENCH_RESULTS_DIR) + "/prefetch.json";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--prefetch-only") {
            prefetchOnly = true;
        } else if (argument == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else {
            std::cerr
                << "usage: slide_change_bench [--rounds N] [--prefetch-only] [--output FILE]\n";
            return 2;
        }
    }
    // As the program does.
    SetUpPictureMemory();
    SetFileViewOpener(MapFileRange);
    const std::string folder =
        (fs::temp_directory_path() / ("glimmerbox-slide-bench-" + std::to_string(::getpid())))
            .string();
    fs::create_directories(folder);
    sspack::PackageSpec spec;
    spec.strings[PackageString::SaverName] = "Slide Bench";
    spec.strings[PackageString::Effect] = "\x73";  // crossfade
    spec.header.Seconds = 2;
    spec.header.EffectSpeed = 9;  // 1000 ms
    spec.header.Stretch = 0;      // fitted to the screen: decoded at DCT scale 1/2
    size_t packageBytes = 0;
    for (int32_t i = 0; i < kPhotos; ++i) {
        sspack::PackageSpec::Item item;
        item.record.Ext = ".jpg";
        item.data.bytes = PhotoJpeg(uint32_t(i + 1));
        item.data.storage = sspack::Storage::Automatic;  // as sspack writes a photo: stored
        packageBytes += item.data.bytes.size();
        spec.items.push_back(std::move(item));
    }
    Bytes file(2048, 0x90);
    Bytes package = sspack::WritePackage(spec);
    file.insert(file.end(), package.begin(), package.end());
    const std::string program = folder + "/bench.scr";
    std::ofstream(program, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    // Alternating, so that both see the machine in the same state. The first show in the
    // process starts as a program does: every picture's memory is new to it and faults in page
    // by page, every library's code is read for the first time. Later shows reuse what earlier
    // ones left, so their start is a warm figure, reported beside it.
    Figures without, with;
    double coldStartMs = 0;
    double warmStartMs = 0;
    for (int round = 0; round < rounds; ++round) {
        Figures b = RunShow(folder, program, true);
        Figures a = prefetchOnly ? Figures{} : RunShow(folder, program, false);
        without.changeMs.insert(without.changeMs.end(), a.changeMs.begin(), a.changeMs.end());
        with.changeMs.insert(with.changeMs.end(), b.changeMs.begin(), b.changeMs.end());
        without.startToFirstPictureMs =
            round == 0 ? a.startToFirstPictureMs
                       : std::min(without.startToFirstPictureMs, a.startToFirstPictureMs);
        if (round == 0) {
            coldStartMs = b.startToFirstPictureMs;
        } else {
            warmStartMs = round == 1 ? b.startToFirstPictureMs
                                     : std::min(warmStartMs, b.startToFirstPictureMs);
        }
    }
    with.startToFirstPictureMs = coldStartMs;
    fs::remove_all(folder);

    const double withP99 = Percentile(with.changeMs, 0.99);
    const double withoutMedian = Percentile(without.changeMs, 0.5);
    const double withMedian = Percentile(with.changeMs, 0.5);
    char load[64] = "?";
    if (std::ifstream loadavg("/proc/loadavg"); loadavg) {
        std::string first;
        loadavg >> first;
        std::snprintf(load, sizeof load, "%s", first.c_str());
    }
    std::ostringstream json;
    json << "{\n"
         << "  \"what\": \"slide timer to the transition's first frame, and start to the first "
            "picture (the first show in the process; warm: the quickest later one); a show of "
         << kPhotos << " JPEGs of " << kPhotoWidth << "x" << kPhotoHeight
         << " fitted to 1920x1080 with a 1 s crossfade, on virtual time (the wall time is the "
            "computing only), "
         << rounds << " rounds of " << kSlideChanges << " changes\",\n"
         << "  \"command\": \"build/bench/slide_change_bench\",\n"
         << "  \"package_mb\": " << double(packageBytes) / 1e6 << ",\n"
         << "  \"load_average\": " << load << ",\n"
         << "  \"without_prefetch\": {\"slide_change_ms\": " << Stats(without.changeMs)
         << ", \"start_to_first_picture_ms\": " << without.startToFirstPictureMs << "},\n"
         << "  \"with_prefetch\": {\"slide_change_ms\": " << Stats(with.changeMs)
         << ", \"start_to_first_picture_ms\": " << with.startToFirstPictureMs
         << ", \"start_to_first_picture_warm_ms\": " << warmStartMs << "},\n"
         << "  \"median_ratio_without_over_with\": "
         << (withMedian > 0 ? withoutMedian / withMedian : 0) << ",\n"
         << "  \"goals\": {\"slide_change_p99_ms\": 5, \"start_to_first_picture_ms\": 100},\n"
         << "  \"met\": {\"slide_change\": " << (withP99 <= 5 ? "true" : "false")
         << ", \"start\": " << (with.startToFirstPictureMs <= 100 ? "true" : "false") << "}\n"
         << "}\n";
    std::cout << json.str();
    std::ofstream(output) << json.str();
    return 0;
}
