/*
 * Locates the setup package at the tail of a file and turns its trailer into a checked
 * SetupPackage. FindPackageEnd scans backwards through a SetupSource for the last install or
 * uninstall marker. ReadSetupPackage then reads the 942-byte trailer before that point, decodes
 * the header and picks the role from the marker. It also reads the readme, license and language
 * texts from the text block just before the trailer. The offset helpers of SetupPackage rely on
 * the size checks made there, so a package should come from ReadSetupPackage before they are used.
 */
#include "setup/SetupPackage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

// The end scan reads blocks of this size backwards instead of ten bytes at a time.
constexpr size_t kScanBlock = 64 * 1024;

bool IsMarker(std::string_view bytes) {
    return bytes == kInstallMarker || bytes == kUninstallMarker;
}

// Fills text with length bytes from position; a zero length reads nothing and succeeds. Callers
// pass only non-negative lengths, as the cast to size_t needs.
bool ReadText(const SetupSource& source, uint64_t position, int64_t length, std::string& text) {
    text.assign(static_cast<size_t>(length), '\0');
    return length == 0 ||
           source.Read(position, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()));
}

// Only the 62 ASCII letters and digits count; every other byte, including those above 127, does
// not.
bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool MemorySetupSource::Read(uint64_t position, std::span<uint8_t> bytes) const {
    // Compares the length with the bytes left after position instead of adding position to it, so
    // a huge position cannot wrap around and pass.
    if (position > bytes_.size() || bytes.size() > bytes_.size() - position) {
        return false;
    }
    std::memcpy(bytes.data(), bytes_.data() + position, bytes.size());
    return true;
}

FileSetupSource::FileSetupSource(std::string path) : path_(std::move(path)) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path_, error);
    // The file counts as open only when its size can be taken and it can be opened; otherwise size
    // stays 0 and every Read fails.
    open_ = !error && std::ifstream(path_, std::ios::binary).good();
    size_ = open_ ? size : 0;
}

bool FileSetupSource::Read(uint64_t position, std::span<uint8_t> bytes) const {
    if (!open_ || position > size_ || bytes.size() > size_ - position) {
        return false;
    }
    // Each read opens the file anew, so no handle is held between reads.
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(position));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read, as from a file that shrank after its size was taken, returns false.
    return in.good() && static_cast<size_t>(in.gcount()) == bytes.size();
}

std::optional<uint64_t> FindPackageEnd(const SetupSource& source) {
    const uint64_t size = source.Size();
    if (size < kSetupMarkerSize) {
        return std::nullopt;
    }
    // Blocks overlap by a marker's length less one, so a marker across their border is seen.
    std::vector<uint8_t> block;
    uint64_t blockEnd = size;
    while (blockEnd >= kSetupMarkerSize) {
        uint64_t blockStart = blockEnd > kScanBlock ? blockEnd - kScanBlock : 0;
        block.resize(static_cast<size_t>(blockEnd - blockStart));
        if (!source.Read(blockStart, block)) {
            return std::nullopt;
        }
        // Candidates are tried from the block's end downwards, so the first match is the marker
        // ending latest in the file, and the result is the offset just past it.
        for (size_t end = block.size(); end >= kSetupMarkerSize; --end) {
            std::string_view candidate(
                reinterpret_cast<const char*>(block.data()) + end - kSetupMarkerSize,
                kSetupMarkerSize);
            if (IsMarker(candidate)) {
                return blockStart + end;
            }
        }
        if (blockStart == 0) {
            break;
        }
        // The next block ends nine bytes inside this one: for a 100000-byte file the blocks are
        // [34464, 100000) and then [0, 34473), so a marker starting at 34460 lies wholly in the
        // second.
        blockEnd = blockStart + kSetupMarkerSize - 1;
    }
    return std::nullopt;
}

uint64_t SetupPackage::TextBlockStart() const {
    return packageEnd - kSetupTrailerSize - static_cast<uint64_t>(header.TextBlockSize);
}

// PackageSize covers the screensaver, the text block and the trailer. Example: packageEnd 500000
// and PackageSize 300000 leave a 200000-byte program part.
uint64_t SetupPackage::ProgramPartSize() const {
    return packageEnd - static_cast<uint64_t>(header.PackageSize);
}

// Continuing with TextBlockSize 2000: 300000 - 2000 - 942 = 297058 bytes, ending at 497058, where
// TextBlockStart lies.
uint64_t SetupPackage::ScreensaverSize() const {
    return static_cast<uint64_t>(header.PackageSize) - static_cast<uint64_t>(header.TextBlockSize) -
           kSetupTrailerSize;
}

std::optional<SetupPackage> ReadSetupPackage(const SetupSource& source, int32_t osCode) {
    std::optional<uint64_t> end = FindPackageEnd(source);
    // An end nearer the start than a whole trailer leaves no room for the header.
    if (!end || *end < kSetupTrailerSize) {
        return std::nullopt;
    }
    SetupPackage package;
    package.packageEnd = *end;
    std::array<uint8_t, kSetupTrailerSize> trailer{};
    if (!source.Read(*end - kSetupTrailerSize, trailer)) {
        return std::nullopt;
    }
    SetupHeader& header = package.header;
    header = DecodeSetupHeader(std::span(trailer).first(kSetupHeaderSize));
    // Applied once here, so every later use of the header sees the adjusted name.
    header.ScreensaverFile = ApplyFileNameRule(header.ScreensaverFile, osCode);
    std::string_view marker(reinterpret_cast<const char*>(trailer.data()) + kSetupHeaderSize,
                            kSetupMarkerSize);
    // An uninstaller must also carry the setup signature; an installer is accepted on its marker
    // alone.
    if (marker == kInstallMarker) {
        package.role = SetupRole::Install;
    } else if (marker == kUninstallMarker && header.SetupSignature == kSetupSignature) {
        package.role = SetupRole::Uninstall;
    } else {
        return std::nullopt;
    }

    // The text block and each text must lie inside the file before the header; a length of 0
    // or less is an absent text.
    const int64_t blockSize = header.TextBlockSize;
    // This keeps TextBlockStart from going below zero.
    if (blockSize < 0 || static_cast<uint64_t>(blockSize) > *end - kSetupTrailerSize) {
        return std::nullopt;
    }
    const uint64_t blockStart = package.TextBlockStart();
    const int64_t readme = std::max(header.ReadmeSize, 0);
    const int64_t license = std::max(header.LicenseSize, 0);
    const int64_t language = header.LanguageSize;
    // Negative readme and license sizes mean absent texts, but a negative language size is
    // corruption; the 64-bit sum cannot overflow.
    if (language < 0 || readme + license + language > blockSize) {
        return std::nullopt;
    }
    // The texts lie back to back in the order readme, license, language; bytes left after them in
    // the block are not read.
    if (!ReadText(source, blockStart, readme, package.readme) ||
        !ReadText(source, blockStart + readme, license, package.license) ||
        !ReadText(source, blockStart + readme + license, language, package.language)) {
        return std::nullopt;
    }

    // Only the installer copies the embedded screensaver and the program part, so only there
    // must their sizes fit.
    if (package.role == SetupRole::Install) {
        const int64_t packageSize = header.PackageSize;
        // Both bounds keep ScreensaverSize and ProgramPartSize from going negative.
        if (packageSize < blockSize + static_cast<int64_t>(kSetupTrailerSize) ||
            static_cast<uint64_t>(packageSize) > *end) {
            return std::nullopt;
        }
    }
    return package;
}

std::string NamePart(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ApplyFileNameRule(std::string_view screensaverFile, int32_t osCode) {
    if (osCode < 5) {
        return std::string(screensaverFile);
    }
    std::string name = NamePart(screensaverFile);
    std::string folder(screensaverFile.substr(0, screensaverFile.size() - name.size()));
    size_t dot = name.find('.');
    // A name whose dot is at index 8 or later is cut to eight characters plus ".scr": "My Saver
    // Deluxe.scr" becomes "My Saver.scr". A name without a dot keeps its length.
    if (dot != std::string::npos && dot + 1 > 8) {
        name = name.substr(0, 8) + ".scr";
    }
    // All but the last four characters become "_" unless ASCII letters or digits, so the example
    // ends as "My_Saver.scr".
    for (size_t i = 0; i + 4 < name.size(); ++i) {
        if (!IsAsciiAlnum(name[i])) {
            name[i] = '_';
        }
    }
    return folder + name;
}

SetupArguments ParseSetupArguments(const std::vector<std::string>& arguments) {
    SetupArguments parsed;
    // "-delfile" must match exactly and needs a file name; "-silent" matches after trimming, in
    // any letter case.
    if (arguments.size() >= 2 && arguments[0] == "-delfile") {
        parsed.cleanup = true;
        return parsed;
    }
    if (!arguments.empty() && AsciiLower(Trim(arguments[0])) == "-silent") {
        parsed.silent = true;
        if (arguments.size() >= 2) {
            parsed.folder = arguments[1];
        }
    }
    return parsed;
}

}  // namespace glimmerbox
