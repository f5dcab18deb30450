// sspack: builds a screensaver (a copy of the run time with a package appended) from a manifest,
// and prints the package of a screensaver file as JSON.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sspack/PackageJson.h"
#include "tools/sspack/Manifest.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  sspack build MANIFEST -o OUT [--runtime FILE]\n"
    "      writes OUT: a copy of FILE (or nothing) followed by the package that MANIFEST\n"
    "      describes (see tools/sspack/README.md)\n"
    "  sspack inspect FILE\n"
    "      prints the package of FILE as JSON; exits 1 with one line when it is damaged\n";

namespace fs = std::filesystem;
using glimmerbox::Bytes;

int Build(const std::vector<std::string>& args) {
    std::string manifest;
    std::string output;
    std::string runtime;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--runtime" && i + 1 < args.size()) {
            runtime = args[++i];
        } else if (manifest.empty() && !args[i].starts_with("-")) {
            manifest = args[i];
        } else {
            std::cerr << "sspack build: unexpected argument " << args[i] << "\n" << kUsage;
            return 2;
        }
    }
    if (manifest.empty() || output.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    Bytes package = glimmerbox::sspack::WritePackage(glimmerbox::sspack::ReadManifest(manifest));

    // Written beside the target and renamed over it, so a failed build leaves no half file.
    fs::path temp = fs::path(output).string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << "sspack build: cannot write " << temp.string() << "\n";
            return 1;
        }
        if (!runtime.empty()) {
            std::ifstream in(runtime, std::ios::binary);
            if (!in) {
                std::cerr << "sspack build: cannot read the runtime " << runtime << "\n";
                return 1;
            }
            out << in.rdbuf();
        }
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
        if (!out.flush()) {
            std::cerr << "sspack build: cannot write " << temp.string() << "\n";
            return 1;
        }
    }
    std::error_code error;
    if (!runtime.empty()) {
        fs::permissions(temp, fs::status(runtime).permissions(), error);
    }
    fs::rename(temp, output, error);
    if (error) {
        std::cerr << "sspack build: cannot write " << output << ": " << error.message() << "\n";
        return 1;
    }
    return 0;
}

int Inspect(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        std::cout << glimmerbox::sspack::InspectPackage(args[0]).dump(2) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sspack inspect: " << args[0] << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "build") {
            return Build(args);
        }
        if (command == "inspect") {
            return Inspect(args);
        }
    } catch (const std::exception& error) {
        std::cerr << "sspack " << command << ": " << error.what() << "\n";
        return 1;
    }
    std::cerr << "sspack: unknown command " << command << "\n" << kUsage;
    return 2;
}
