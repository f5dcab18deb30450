#pragma once
// The package at the end of the program file, as the run time holds it in memory: the header,
// where each section lies, the string block, the named-data table and the record tables. The
// entries' bytes stay in the file until a user extracts them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/MemoryStream.h"
#include "saver/package/EntryExtraction.h"
#include "saver/package/ItemTable.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"

namespace glimmerbox {

enum class PackageSection {
    FlashPlayer = 1,
    Preview = 2,
    Banner = 3,
    ExitBanner = 4,
    Logo = 5,
    Items = 6,
    Masks = 7,
    EnterSounds = 8,
    BackPicture = 9,
    Melodies = 10,
    Strings = 11,
    NamedData = 12,
};
constexpr int kSectionCount = 12;

struct SectionSpan {
    int64_t start = 0;  // absolute position in the file
    int64_t size = 0;
};

// Where the sections lie: each starts where the one before it ends; the named data runs to the
// trailer. Checked against the file before any table is read.
class PackageLayout {
  public:
    // Throws FormatError when the sizes do not fit the file.
    static PackageLayout FromHeader(const PackageHeader& header, int64_t fileSize);

    int64_t FileSize() const { return fileSize_; }
    int64_t PackageStart() const { return packageStart_; }
    int64_t TrailerStart() const { return fileSize_ - static_cast<int64_t>(kTrailerSize); }
    SectionSpan Section(PackageSection section) const {
        return sections_[static_cast<size_t>(section) - 1];
    }

  private:
    int64_t fileSize_ = 0;
    int64_t packageStart_ = 0;
    std::array<SectionSpan, kSectionCount> sections_{};
};

class ProgramFile;

// Reads the header at the end of the file and checks the marker after it; throws FormatError
// when the file carries no package. FileSize is filled in.
PackageHeader ReadTrailer(ProgramFile& file);

// How much of the package a start reads: the configuration dialog needs only the header, the
// named data and the strings.
enum class ReadScope { ConfigOnly, Show };

class SaverPackage {
  public:
    // Reads and checks everything the scope needs; throws FormatError on any fault.
    static SaverPackage Read(const std::string& programPath, ReadScope scope);

    const std::string& ProgramPath() const { return programPath_; }
    const PackageHeader& Header() const { return header_; }
    PackageHeader& Header() { return header_; }
    const PackageLayout& Layout() const { return layout_; }
    const TSCVarSizeInfo& Strings() const { return strings_; }
    TSCVarSizeInfo& Strings() { return strings_; }
    const std::vector<NamedDataRecord>& NamedRecords() const { return named_; }
    int64_t NamedDataArea() const { return namedDataArea_; }
    const std::vector<ShowItem>& Items() const { return items_; }
    const std::vector<MaskRecord>& Masks() const { return masks_; }
    const std::vector<EnterSoundRecord>& EnterSounds() const { return enterSounds_; }
    const std::vector<MelodyRecord>& Melodies() const { return melodies_; }

    // Entry locations: items, masks and enter sounds count from the package start, melodies
    // from the melody section; the pictures without records are their whole sections.
    EntryLocation ItemEntry(const ShowItem& item) const;
    EntryLocation MaskEntry(const MaskRecord& mask) const;
    EntryLocation EnterSoundEntry(const EnterSoundRecord& sound) const;
    EntryLocation MelodyEntry(const MelodyRecord& melody) const;
    EntryLocation PreviewEntry() const;
    EntryLocation FlashPlayerEntry() const;
    EntryLocation BannerEntry() const;
    EntryLocation ExitBannerEntry() const;
    EntryLocation LogoEntry() const;
    EntryLocation BackPictureEntry() const;

    // Named data: the name is cut or blank-padded to 16 characters and compared in full,
    // case-sensitively; the first equal record wins.
    bool HasEntry(std::string_view name) const;
    // Each read opens the program file anew. Missing name or unreadable bytes: false, and the
    // output is left as it was.
    bool LoadStream(MemoryStream& stream, std::string_view name) const;
    bool LoadString(std::string& text, std::string_view name) const;
    // Requires exactly 4 bytes; another length sets the output to 0, reports to the trace and
    // fails.
    bool LoadInteger(int32_t& value, std::string_view name) const;
    // One record's bytes; false when they lie outside the named-data section.
    bool ReadNamedEntry(const NamedDataRecord& record, Bytes& bytes) const;

  private:
    const NamedDataRecord* FindNamed(std::string_view name) const;

    std::string programPath_;
    PackageHeader header_;
    PackageLayout layout_;
    TSCVarSizeInfo strings_;
    std::vector<NamedDataRecord> named_;
    int64_t namedDataArea_ = 0;
    std::vector<ShowItem> items_;
    std::vector<MaskRecord> masks_;
    std::vector<EnterSoundRecord> enterSounds_;
    std::vector<MelodyRecord> melodies_;
};

}  // namespace glimmerbox
