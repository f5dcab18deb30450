/*
 * Implements sspack's setup subcommands. build reads a JSON setup manifest into a SetupSpec and
 * finds the setup program, either named with --setup or searched for beside sspack. It refuses a
 * program that already ends in a package, then writes the program followed by WriteSetupPackage's
 * bytes to OUT through a ".part" file. That package holds the screensaver, the three texts, the
 * encoded header and the install marker, and its header size fields are computed from those
 * pieces. inspect reads a file back with ReadSetupPackage and prints its marker, header fields and
 * piece sizes as JSON.
 */
#include "tools/sspack/SetupTool.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>

#include "setup/SetupPackage.h"
#include "tools/sspack/Manifest.h"

namespace glimmerbox::sspack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSetupUsage =
    "usage:\n"
    "  sspack setup build MANIFEST -o OUT [--setup FILE]\n"
    "      writes OUT: the setup program followed by the screensaver, texts and setup header\n"
    "      that MANIFEST describes (see tools/sspack/README.md)\n"
    "  sspack setup inspect FILE\n"
    "      prints the setup header of a setup file or an uninstaller as JSON; exits 1 with one\n"
    "      line when it is damaged\n"
    "\n"
    "  --setup FILE   the setup program to copy in front of the package; without it, the setup\n"
    "                 built or installed beside sspack (its stripped setup-release copy first)\n";

// `where` names the manifest entry or option that asked for the file, so the error points at it.
Bytes ReadWholeFile(const fs::path& path, const std::string& where) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ManifestError(where + ": cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts are stored with CR LF line ends whatever the author's files use.
std::string WithCrLf(const Bytes& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c == '\r') {
            text += "\r\n";
            // Skips the LF of a CR LF pair, so the pair is not written as two line ends.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

Json Utf8(const std::string& text) {
    // The header's texts are held as Windows-1252 bytes; converting them keeps the printed JSON
    // valid UTF-8.
    return Windows1252ToUtf8(text);
}

// Searches the same way main does for the run time: in sspack's own folder and in ../../setup,
// trying setup-release before setup in each.
std::vector<fs::path> SetupCandidates(const std::string& argv0) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        // /proc/self/exe exists on Linux only. Elsewhere argv0 is resolved against the current
        // folder.
        self = fs::absolute(argv0, error);
    }
    std::vector<fs::path> candidates;
    for (const fs::path& folder :
         {self.parent_path(), self.parent_path() / ".." / ".." / "setup"}) {
        candidates.push_back((folder / "setup-release").lexically_normal());
        candidates.push_back((folder / "setup").lexically_normal());
    }
    return candidates;
}

int Build(const std::vector<std::string>& args, const std::string& argv0) {
    std::string manifest;
    std::string output;
    std::string program;
    // -o and --setup take the next argument only when there is one. A trailing -o therefore starts
    // with "-" and is rejected as unexpected, as is a second positional argument.
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--setup" && i + 1 < args.size()) {
            program = args[++i];
        } else if (manifest.empty() && !args[i].starts_with("-")) {
            manifest = args[i];
        } else {
            std::cerr << "sspack setup build: unexpected argument " << args[i] << "\n"
                      << kSetupUsage;
            return 2;
        }
    }
    if (manifest.empty() || output.empty()) {
        std::cerr << kSetupUsage;
        return 2;
    }
    std::error_code error;
    if (program.empty()) {
        // The first candidate that exists as a regular file wins.
        for (const fs::path& candidate : SetupCandidates(argv0)) {
            if (fs::is_regular_file(candidate, error)) {
                program = candidate.string();
                break;
            }
        }
        if (program.empty()) {
            std::cerr << "sspack setup build: found no setup program beside sspack; name one "
                         "with --setup FILE\n";
            return 1;
        }
    }
    // Errors in the manifest or in reading files are thrown as ManifestError and reported by
    // main's catch with exit status 1.
    SetupSpec spec = ReadSetupManifest(manifest);
    Bytes programBytes = ReadWholeFile(program, "--setup");
    // A setup program that already carries a package would hide the new one's program part.
    std::optional<uint64_t> end = FindPackageEnd(MemorySetupSource(programBytes));
    // Only a package that ends exactly at the end of the file counts here.
    if (end && *end == programBytes.size()) {
        std::cerr << "sspack setup build: " << program
                  << " already carries a setup package; give the plain setup program\n";
        return 1;
    }
    Bytes package = WriteSetupPackage(spec);
    fs::path temp = output + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(programBytes.data()),
                  static_cast<std::streamsize>(programBytes.size()));
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
        // The stream state is sticky, so a failed flush also reports any earlier write that
        // failed.
        if (!out.flush()) {
            out.close();
            fs::remove(temp, error);
            std::cerr << "sspack setup build: cannot write " << temp.string() << "\n";
            return 1;
        }
    }
    // Copies the setup program's permission bits, such as its execute bit, to the output.
    fs::permissions(temp, fs::status(program).permissions(), error);
    fs::rename(temp, output, error);
    // When the rename fails, the temporary file is removed and any existing output is left as it
    // was.
    if (error) {
        fs::remove(temp, error);
        std::cerr << "sspack setup build: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int Inspect(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << kSetupUsage;
        return 2;
    }
    try {
        // Prints the JSON indented by two spaces.
        std::cout << InspectSetup(args[0]).dump(2) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sspack setup inspect: " << args[0] << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace

// Walks every key of the manifest. Screensaver and the three text keys load files relative to
// baseFolder. Every other key must name an author field of the setup header and have a value of
// that field's kind. At the end, both Screensaver and ProductName must have been given.
SetupSpec SetupManifestToSpec(const Json& manifest, const std::string& baseFolder) {
    if (!manifest.is_object()) {
        throw ManifestError("the setup manifest must be a JSON object");
    }
    SetupSpec spec;
    bool haveScreensaver = false;
    for (auto entry = manifest.begin(); entry != manifest.end(); ++entry) {
        const std::string& key = entry.key();
        const Json& value = entry.value();
        auto file = [&](const std::string& where) {
            if (!value.is_string()) {
                throw ManifestError(where + ": expected a file name");
            }
            return ReadWholeFile(fs::path(baseFolder) / value.get<std::string>(), where);
        };
        if (key == "Screensaver") {
            spec.screensaver = file(key);
            haveScreensaver = true;
            // Fills ScreensaverFile from the Screensaver path's file name only while it is still
            // empty; a ScreensaverFile entry handled later replaces it.
            if (spec.header.ScreensaverFile.empty()) {
                spec.header.ScreensaverFile =
                    fs::path(value.get<std::string>()).filename().string();
            }
        } else if (key == "Readme") {
            spec.readme = WithCrLf(file(key));
        } else if (key == "License") {
            spec.license = WithCrLf(file(key));
        } else if (key == "Language") {
            spec.language = WithCrLf(file(key));
        } else {
            const SetupField* field = FindSetupField(key);
            // Fields that the writer fills itself are rejected just like unknown keys.
            if (!field || field->source != SetupFieldSource::Author) {
                throw ManifestError("unknown setup manifest entry " + key);
            }
            switch (field->kind) {
                case SetupFieldKind::Flag:
                    if (!value.is_boolean()) {
                        throw ManifestError(key + ": expected true or false");
                    }
                    spec.header.*std::get<bool SetupHeader::*>(field->member) = value.get<bool>();
                    break;
                case SetupFieldKind::ZeroText:
                    // TextFromJson accepts at most field->size - 1 bytes; a 64-byte field takes
                    // 63.
                    spec.header.*std::get<std::string SetupHeader::*>(field->member) =
                        TextFromJson(value, key, field->size - 1);
                    break;
                case SetupFieldKind::LengthText:
                    spec.header.*std::get<std::string SetupHeader::*>(field->member) =
                        TextFromJson(value, key, field->size - 1);
                    break;
                case SetupFieldKind::Integer:
                    break;
            }
        }
    }
    if (!haveScreensaver) {
        throw ManifestError("the setup manifest names no Screensaver file");
    }
    if (spec.header.ProductName.empty()) {
        throw ManifestError("the setup manifest names no ProductName");
    }
    return spec;
}

SetupSpec ReadSetupManifest(const std::string& manifestPath) {
    std::ifstream in(manifestPath);
    if (!in) {
        throw ManifestError("cannot read " + manifestPath);
    }
    Json manifest = ParseManifest(in, manifestPath);
    // The manifest's own folder is the base. For a bare file name, parent_path is empty and paths
    // resolve against the current folder.
    return SetupManifestToSpec(manifest, fs::path(manifestPath).parent_path().string());
}

Bytes WriteSetupPackage(const SetupSpec& spec) {
    SetupHeader header = spec.header;
    const uint64_t texts = spec.readme.size() + spec.license.size() + spec.language.size();
    const uint64_t packageSize = spec.screensaver.size() + texts + kSetupTrailerSize;
    // The header stores sizes as int32. A package whose screensaver, texts and trailer together
    // pass 2147483647 bytes is refused before any field is cast.
    if (packageSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        throw ManifestError("the setup package would exceed 2 GiB");
    }
    header.PackageSize = static_cast<int32_t>(packageSize);
    header.TextBlockSize = static_cast<int32_t>(texts);
    header.ReadmeSize = static_cast<int32_t>(spec.readme.size());
    header.LicenseSize = static_cast<int32_t>(spec.license.size());
    header.LanguageSize = static_cast<int32_t>(spec.language.size());
    // The signature is always set here, whatever the manifest holds.
    header.SetupSignature = std::string(kSetupSignature);
    // The pieces follow in this order: screensaver, read-me, licence, language, encoded header,
    // install marker.
    Bytes package = spec.screensaver;
    for (const std::string* text : {&spec.readme, &spec.license, &spec.language}) {
        package.insert(package.end(), text->begin(), text->end());
    }
    auto block = EncodeSetupHeader(header);
    package.insert(package.end(), block.begin(), block.end());
    package.insert(package.end(), kInstallMarker.begin(), kInstallMarker.end());
    return package;
}

Json InspectSetup(const std::string& path) {
    FileSetupSource source(path);
    if (!source.IsOpen()) {
        throw std::runtime_error("cannot read the file");
    }
    std::optional<SetupPackage> package = ReadSetupPackage(source, -1);
    if (!package) {
        throw std::runtime_error("not a setup file or uninstaller, or damaged");
    }
    const SetupHeader& header = package->header;
    Json json;
    // The marker shows whether the file was read as a setup file or as an uninstaller.
    json["Marker"] =
        std::string(package->role == SetupRole::Install ? kInstallMarker : kUninstallMarker);
    json["FileSize"] = source.Size();
    json["PackageEnd"] = package->packageEnd;
    Json fields = Json::object();
    for (const SetupField& field : SetupHeaderFields()) {
        switch (field.kind) {
            case SetupFieldKind::Integer:
                fields[std::string(field.name)] =
                    header.*std::get<int32_t SetupHeader::*>(field.member);
                break;
            case SetupFieldKind::Flag:
                fields[std::string(field.name)] =
                    header.*std::get<bool SetupHeader::*>(field.member);
                break;
            case SetupFieldKind::ZeroText:
            case SetupFieldKind::LengthText:
                fields[std::string(field.name)] =
                    Utf8(header.*std::get<std::string SetupHeader::*>(field.member));
                break;
        }
    }
    json["SetupHeader"] = fields;
    Json sizes = Json::object();
    // An uninstaller reports the start of its text block as its program part, and it has no
    // screensaver size.
    sizes["ProgramPart"] = package->role == SetupRole::Install ? Json(package->ProgramPartSize())
                                                               : Json(package->TextBlockStart());
    if (package->role == SetupRole::Install) {
        sizes["Screensaver"] = package->ScreensaverSize();
    }
    sizes["Readme"] = package->readme.size();
    sizes["License"] = package->license.size();
    sizes["Language"] = package->language.size();
    json["Sizes"] = sizes;
    return json;
}

int RunSetupCommand(const std::vector<std::string>& arguments, const std::string& argv0) {
    // With no arguments it prints the usage and exits 2; with --help or -h it exits 0.
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        std::cout << kSetupUsage;
        return arguments.empty() ? 2 : 0;
    }
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments[0] == "build") {
        return Build(rest, argv0);
    }
    if (arguments[0] == "inspect") {
        return Inspect(rest);
    }
    std::cerr << "sspack setup: unknown command " << arguments[0] << "\n" << kSetupUsage;
    return 2;
}

}  // namespace glimmerbox::sspack
