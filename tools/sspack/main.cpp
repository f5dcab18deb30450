// sspack: builds a screensaver (a copy of the run time with a package appended) from a manifest
// or from a folder of pictures, and prints the package of a screensaver file as JSON.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/sspack/Manifest.h"
#include "tools/sspack/PackageJson.h"
#include "tools/sspack/QuickManifest.h"
#include "tools/sspack/SetupTool.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  sspack quick FOLDER -o NAME.scr [--runtime FILE | --package-only]\n"
    "      writes a screensaver of every JPEG, PNG, GIF and BMP picture in FOLDER, in the order\n"
    "      of their names: fitted to the screen, random transitions, no captions, a preview\n"
    "      made from the first picture; its name is NAME\n"
    "  sspack build MANIFEST -o OUT [--runtime FILE | --package-only] [--files-as-is]\n"
    "      writes OUT: the run time followed by the package that MANIFEST describes (see\n"
    "      tools/sspack/README.md)\n"
    "  sspack inspect FILE\n"
    "      prints the package of FILE as JSON; exits 1 with one line when it is damaged\n"
    "  sspack setup build MANIFEST -o OUT [--setup FILE]\n"
    "  sspack setup inspect FILE\n"
    "      build a setup file, or print the setup header of a setup file or an uninstaller\n"
    "      (sspack setup --help)\n"
    "\n"
    "options of quick and build:\n"
    "  --runtime FILE   the run time to copy in front of the package; without it, the saver\n"
    "                   built or installed beside sspack (its stripped saver-release copy\n"
    "                   first)\n"
    "  --package-only   write the package alone, without a run time (not runnable by itself)\n"
    "  --files-as-is    (build) take the files as they are: pictures are not checked and the\n"
    "                   preview is not converted; for test and fuzzing packages\n";

namespace fs = std::filesystem;
using glimmerbox::Bytes;
using glimmerbox::sspack::FileChecks;
using glimmerbox::sspack::ManifestError;

// Filled by ParseOptions and then ChooseRuntime. After ChooseRuntime, an empty runtime means the
// package is written alone.
struct BuildOptions {
    std::string input;  // the manifest, or quick's folder
    std::string output;
    std::string runtime;
    bool packageOnly = false;
    // Only build can switch this to AsIs, through --files-as-is.
    FileChecks checks = FileChecks::Checked;
};

// Decides the name used in messages, whether --files-as-is is allowed, and whether the spec comes
// from a manifest or from a folder.
enum class Command { Build, Quick };

// The folder of the running sspack. Linux names the program's file under /proc; elsewhere
// argv[0] serves when it holds a path.
fs::path OwnFolder(const std::string& argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        // A bare name found through PATH is resolved against the current folder here instead of
        // sspack's own folder.
        self = fs::absolute(argv0, error);
    }
    return self.parent_path();
}

// The run time beside sspack: installed in the same folder, or in the build tree, where sspack
// is tools/sspack/sspack and the run time saver/saver. The stripped saver-release copy comes
// first; a screensaver carries no debug information.
std::vector<fs::path> RuntimeCandidates(const fs::path& ownFolder) {
    std::vector<fs::path> candidates;
    // Example: for sspack at out/tools/sspack, the candidates are out/tools/sspack/saver-release,
    // out/tools/sspack/saver, out/saver/saver-release and out/saver/saver; lexically_normal
    // removes the "..".
    for (const fs::path& folder : {ownFolder, ownFolder / ".." / ".." / "saver"}) {
        candidates.push_back((folder / "saver-release").lexically_normal());
        candidates.push_back((folder / "saver").lexically_normal());
    }
    return candidates;
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    // A path whose status cannot be read counts as no file.
    return fs::is_regular_file(path, error);
}

// Returns 0 when the options are complete, else the exit status.
int ParseOptions(Command command, const std::vector<std::string>& args, BuildOptions& options) {
    const char* name = command == Command::Build ? "sspack build" : "sspack quick";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            // -1 tells Build to stop with exit status 0.
            return -1;
        }
        // An option at the end with no value falls through to the last branch and is rejected.
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            options.output = args[++i];
        } else if (args[i] == "--runtime" && i + 1 < args.size()) {
            options.runtime = args[++i];
        } else if (args[i] == "--package-only") {
            options.packageOnly = true;
        } else if (args[i] == "--files-as-is" && command == Command::Build) {
            options.checks = FileChecks::AsIs;
        } else if (options.input.empty() && !args[i].starts_with("-")) {
            options.input = args[i];
        } else {
            std::cerr << name << ": unexpected argument " << args[i] << "\n" << kUsage;
            return 2;
        }
    }
    if (options.input.empty() || options.output.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    if (options.packageOnly && !options.runtime.empty()) {
        std::cerr << name << ": --runtime and --package-only exclude each other\n";
        return 2;
    }
    return 0;
}

// Fills options.runtime unless the package goes alone. False (with a message) when there is no
// run time to use.
bool ChooseRuntime(const char* name, const std::string& argv0, BuildOptions& options) {
    if (options.packageOnly) {
        return true;
    }
    // A runtime named explicitly must exist; there is no fallback to the candidates.
    if (!options.runtime.empty()) {
        if (!IsFile(options.runtime)) {
            std::cerr << name << ": the runtime " << options.runtime << " is not a file\n";
            return false;
        }
        return true;
    }
    std::vector<fs::path> candidates = RuntimeCandidates(OwnFolder(argv0));
    for (const fs::path& candidate : candidates) {
        if (IsFile(candidate)) {
            options.runtime = candidate.string();
            // The note only warns; the plain saver is still used.
            if (candidate.filename() == "saver") {
                std::cerr << name << ": note: " << options.runtime
                          << " may carry debug information; its stripped saver-release copy "
                             "makes a far smaller screensaver\n";
            }
            return true;
        }
    }
    std::cerr << name << ": found no saver run time beside sspack (looked for";
    for (const fs::path& candidate : candidates) {
        std::cerr << " " << candidate.string();
    }
    std::cerr << "); name one with --runtime FILE, or give --package-only to write the package "
                 "alone\n";
    return false;
}

int WriteOutput(const char* name, const BuildOptions& options, const Bytes& package) {
    std::error_code error;
    // Checked first so that a folder named by -o gets a clear message instead of a failed rename.
    if (fs::is_directory(options.output, error)) {
        std::cerr << name << ": " << options.output << " is a folder; -o names the file to write\n";
        return 1;
    }
    // Written beside the target and renamed over it, so a failed build leaves no half file.
    fs::path temp = fs::path(options.output).string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << name << ": cannot write " << temp.string() << "\n";
            return 1;
        }
        if (!options.runtime.empty()) {
            std::ifstream in(options.runtime, std::ios::binary);
            // Inserting a stream buffer fails when it yields no characters, so an empty runtime
            // file is reported as unreadable too.
            if (!in || !(out << in.rdbuf())) {
                std::cerr << name << ": cannot read the runtime " << options.runtime << "\n";
                out.close();
                fs::remove(temp, error);
                return 1;
            }
        }
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
        // flush returns the stream, which tests false if any write into it failed.
        if (!out.flush()) {
            std::cerr << name << ": cannot write " << temp.string() << "\n";
            out.close();
            fs::remove(temp, error);
            return 1;
        }
    }
    if (!options.runtime.empty()) {
        // Copies the run time's permissions so the screensaver stays executable like it.
        fs::permissions(temp, fs::status(options.runtime).permissions(), error);
    }
    // The rename replaces an existing output file in one step.
    fs::rename(temp, options.output, error);
    if (error) {
        std::cerr << name << ": cannot write " << options.output << ": " << error.message() << "\n";
        fs::remove(temp, error);
        return 1;
    }
    return 0;
}

int Build(Command command, const std::vector<std::string>& args, const std::string& argv0) {
    const char* name = command == Command::Build ? "sspack build" : "sspack quick";
    BuildOptions options;
    // 0 means continue, -1 means help was printed and the exit is 0, and any other value is the
    // exit status.
    if (int status = ParseOptions(command, args, options); status != 0) {
        return status < 0 ? 0 : status;
    }
    if (!ChooseRuntime(name, argv0, options)) {
        return 1;
    }
    glimmerbox::sspack::PackageSpec spec;
    if (command == Command::Build) {
        spec = glimmerbox::sspack::ReadManifest(options.input, options.checks);
    } else {
        // The saver's name comes from the output's stem: "-o Holiday.scr" gives "Holiday".
        std::string saverName = fs::path(options.output).stem().string();
        // The folder also serves as the base for the manifest's relative file names.
        spec = glimmerbox::sspack::ManifestToSpec(
            glimmerbox::sspack::QuickManifest(options.input, saverName), options.input);
    }
    // WritePackage throws FormatError for oversized entries or packages, and main's catch reports
    // it.
    return WriteOutput(name, options, glimmerbox::sspack::WritePackage(spec));
}

int Inspect(const std::vector<std::string>& args) {
    // Help is honoured only when it is the single argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() != 1) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        glimmerbox::sspack::WriteInspection(args[0], std::cout);
        // Checks that the JSON actually reached the output, which can fail when standard output is
        // closed or full.
        if (!(std::cout << "\n").flush()) {
            std::cerr << "sspack inspect: " << args[0] << ": the output could not be written\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sspack inspect: " << args[0] << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name is left out, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    // Any exception from a command is reported as one line with exit status 1.
    try {
        if (command == "build") {
            return Build(Command::Build, args, argv[0]);
        }
        if (command == "quick") {
            return Build(Command::Quick, args, argv[0]);
        }
        if (command == "inspect") {
            return Inspect(args);
        }
        if (command == "setup") {
            return glimmerbox::sspack::RunSetupCommand(args, argv[0]);
        }
    } catch (const std::exception& error) {
        std::cerr << "sspack " << command << ": " << error.what() << "\n";
        return 1;
    }
    // An unknown command prints the usage and exits with status 2.
    std::cerr << "sspack: unknown command " << command << "\n" << kUsage;
    return 2;
}
