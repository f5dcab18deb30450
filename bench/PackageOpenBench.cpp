// Opening a package must not cost more for a larger one: a start reads the trailer and the
// tables, never the entries. Times reading a package of 10 MB and one of 1 GB (the program part
// of the large one is a sparse hole) and reports their ratio, measured in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "saver/package/SaverPackage.h"
#include "tools/sspack/PackageWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace glimmerbox;

// A package of `items` items, each `itemSize` bytes stored, after `programSize` bytes of
// program (a hole in the file).
std::string MakePackageFile(const std::string& path, int64_t programSize, int items,
                            size_t itemSize) {
    sspack::PackageSpec spec;
    spec.strings[PackageString::SaverName] = "Bench";
    spec.strings[PackageString::Translation] = "Screen Saver\r\nA=B";
    for (int i = 0; i < items; ++i) {
        sspack::PackageSpec::Item item;
        item.record.Ext = ".jpg";
        item.data = {Bytes(itemSize, static_cast<uint8_t>(i)), sspack::Storage::Stored};
        spec.items.push_back(std::move(item));
    }
    for (int i = 0; i < 8; ++i) {
        spec.named.push_back({"o:clock:n" + std::to_string(i), Bytes(64, 1)});
    }
    Bytes package = sspack::WritePackage(spec);
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    fs::resize_file(path, static_cast<uintmax_t>(programSize));
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(package.data()),
              static_cast<std::streamsize>(package.size()));
    return path;
}

struct Fixture {
    std::string folder;
    std::string small;
    std::string large;
    Fixture() {
        folder = (fs::temp_directory_path() / ("glimmerbox-bench-" + std::to_string(::getpid())))
                     .string();
        fs::create_directories(folder);
        // The same tables in both, so that only the file's size differs: 10 MB is a 2 MB
        // program and 8 items of 1 MB; 1 GB is a 1 GB hole and the same 8 items.
        small = MakePackageFile(folder + "/small.scr", 2 << 20, 8, 1 << 20);
        large = MakePackageFile(folder + "/large.scr", int64_t{1} << 30, 8, 1 << 20);
    }
    ~Fixture() { fs::remove_all(folder); }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void ReadPackage(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        SaverPackage package = SaverPackage::Read(path, ReadScope::Show);
        benchmark::DoNotOptimize(package.Items().data());
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}

void BM_ReadData_10MB(benchmark::State& state) {
    ReadPackage(state, Files().small);
}
void BM_ReadData_1GB(benchmark::State& state) {
    ReadPackage(state, Files().large);
}
BENCHMARK(BM_ReadData_10MB)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadData_1GB)->Repetitions(9)->Unit(benchmark::kMicrosecond);

// Keeps the median of each benchmark's repetitions to print the ratio.
class MedianCollector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Files();
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double small = reporter.medians["BM_ReadData_10MB"];
    double large = reporter.medians["BM_ReadData_1GB"];
    if (small > 0 && large > 0) {
        double ratio = large / small;
        std::printf("\nReadData median: 10 MB %.1f us, 1 GB %.1f us, ratio %.2f (goal: near 1)\n",
                    small, large, ratio);
        fs::create_directories(BENCH_RESULTS_DIR);
        std::ofstream json(std::string(BENCH_RESULTS_DIR) + "/package-open.json");
        json << "{\"read_10MB_us\": " << small << ", \"read_1GB_us\": " << large
             << ", \"ratio\": " << ratio << "}\n";
    }
    benchmark::Shutdown();
    return 0;
}
