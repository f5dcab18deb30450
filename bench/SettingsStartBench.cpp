// A start reads the user's settings from the registry file and writes them back from the
// settings dialog. A hand-edited or hostile file may hold many values under the screensaver's
// key; reading, looking up and writing back must grow linearly with their number. Times both at
// 25,000, 50,000 and 100,000 values and reports the growth, measured in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "platform/headless/HeadlessShell.h"
#include "platform/linux/FileRegistry.h"
#include "saver/package/SaverData.h"
#include "tools/sspack/PackageWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmerbox;

struct Fixture {
    std::string folder;
    std::string program;
    explicit Fixture(int values) {
        std::random_device seed;
        folder = (fs::temp_directory_path() /
                  ("glimmerbox-settings-bench-" + std::to_string(seed())))
                     .string();
        fs::create_directories(folder + "/config");
        sspack::PackageSpec spec;
        spec.strings[PackageString::SaverName] = "Bench";
        spec.header.Seconds = 5;
        Bytes package = sspack::WritePackage(spec);
        program = folder + "/bench.scr";
        std::ofstream(program, std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()),
                   static_cast<std::streamsize>(package.size()));
        std::ofstream reg(folder + "/config/HKEY_CURRENT_USER.reg", std::ios::binary);
        reg << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Glimmerbox\\Bench]\n";
        for (int i = 0; i < values; ++i) {
            reg << "\"Extra" << i << "\"=dword:" << std::hex << i << std::dec << "\n";
        }
        reg << "\"Seconds\"=dword:00000007\n";
    }
    ~Fixture() { fs::remove_all(folder); }
};

// Reads the package and the settings as a start does, then writes the settings back.
void StartAndSave(const Fixture& fixture) {
    FileRegistryStore store(fixture.folder + "/config");
    StoredRegistry registry(store);
    HeadlessShell shell(fixture.program, fixture.folder);
    Platform platform;
    platform.registry = &registry;
    platform.shell = &shell;
    SaverData data(platform);
    if (!data.ReadData(ReadScope::ConfigOnly, false) || data.Settings().Seconds != 7) {
        std::cerr << "the settings were not read\n";
        std::exit(1);
    }
    WriteUserSettings(registry, "Bench", data.Settings());
}

void BM_SettingsStart(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        StartAndSave(fixture);
    }
}
BENCHMARK(BM_SettingsStart)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;  // this process's processor time: the shared machine's load and the
                       // disk's sync latency left out
};

// Medians of a few runs, for the results file.
Timing MedianTiming(int values) {
    Fixture fixture(values);
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpuStart = std::clock();
        StartAndSave(fixture);
        cpus.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        walls.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

}  // namespace

// `--once N` runs one start and save with N values and nothing else, for counting instructions:
//   valgrind --tool=callgrind settings_start_bench --once 100000
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--once") {
        Fixture fixture(std::atoi(argv[2]));
        StartAndSave(fixture);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Timing t25 = MedianTiming(25000);
    Timing t50 = MedianTiming(50000);
    Timing t100 = MedianTiming(100000);
    char json[512];
    std::snprintf(json, sizeof json,
                  "{\"values_25000_ms\": %.1f, \"values_50000_ms\": %.1f, \"values_100000_ms\": "
                  "%.1f, \"growth_100000_over_25000\": %.2f,\n"
                  " \"cpu_25000_ms\": %.1f, \"cpu_50000_ms\": %.1f, \"cpu_100000_ms\": %.1f, "
                  "\"cpu_growth_100000_over_25000\": %.2f}\n",
                  t25.wallMs, t50.wallMs, t100.wallMs, t100.wallMs / t25.wallMs, t25.cpuMs,
                  t50.cpuMs, t100.cpuMs, t100.cpuMs / t25.cpuMs);
    std::cout << json;
    std::ofstream(std::string(BENCH_RESULTS_DIR) + "/settings-start.json") << json;
    return 0;
}
