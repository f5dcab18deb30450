#pragma once
// Finding and reading the setup package at the end of the program's own file: the end scan
// over both markers, the header, the three texts and the role the marker chooses. Every size
// is checked against the file before it is used, so that a damaged file is reported as
// corrupted instead of being read out of bounds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/SetupHeader.h"

namespace glimmerbox {

// Random access to the bytes of a setup file.
class SetupSource {
  public:
    virtual ~SetupSource() = default;
    virtual uint64_t Size() const = 0;
    // False unless all of the bytes could be read.
    virtual bool Read(uint64_t position, std::span<uint8_t> bytes) const = 0;
};

class MemorySetupSource : public SetupSource {
  public:
    explicit MemorySetupSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(uint64_t position, std::span<uint8_t> bytes) const override;

  private:
    std::span<const uint8_t> bytes_;
};

// A file opened for reading only; others may go on reading and writing it.
class FileSetupSource : public SetupSource {
  public:
    explicit FileSetupSource(std::string path);
    bool IsOpen() const { return open_; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t position, std::span<uint8_t> bytes) const override;

  private:
    std::string path_;
    bool open_ = false;
    uint64_t size_ = 0;
};

// Where the package ends: the file size when the file ends in a marker, else the end of the
// last marker found scanning backwards (bytes appended after a package are skipped). Nothing
// when neither marker occurs.
std::optional<uint64_t> FindPackageEnd(const SetupSource& source);

enum class SetupRole { Install, Uninstall };

struct SetupPackage {
    SetupRole role = SetupRole::Install;
    SetupHeader header;  // ScreensaverFile after the file-name rule
    uint64_t packageEnd = 0;
    std::string readme;    // empty when ReadmeSize <= 0
    std::string license;   // empty when LicenseSize <= 0
    std::string language;  // the whole language text

    uint64_t TextBlockStart() const;
    // The setup program part: everything before the embedded screensaver.
    uint64_t ProgramPartSize() const;
    uint64_t ScreensaverStart() const { return ProgramPartSize(); }
    uint64_t ScreensaverSize() const;
};

// Nothing for a corrupted package: no marker, another marker, a bad signature in an
// uninstaller, a size that does not fit the file, or a read error.
std::optional<SetupPackage> ReadSetupPackage(const SetupSource& source, int32_t osCode);

// The 8.3-friendly name the Windows versions from 2000 on need; other systems (codes below 5)
// keep the name as it is.
std::string ApplyFileNameRule(std::string_view screensaverFile, int32_t osCode);

// The name part of a path written with either separator.
std::string NamePart(std::string_view path);

struct SetupArguments {
    bool cleanup = false;  // "-delfile" and a file name
    bool silent = false;
    std::string folder;  // the second argument of a silent installation
};

SetupArguments ParseSetupArguments(const std::vector<std::string>& arguments);

}  // namespace glimmerbox
