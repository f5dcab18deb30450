/*
 * Locates and reads the package at the end of the program file. ReadTrailer checks the marker and
 * decodes the header, PackageLayout::FromHeader places the sections back to back from the package
 * start, and SaverPackage::Read reads named data and strings, then for any scope but ConfigOnly
 * the item, mask, enter-sound and melody tables. The entry accessors turn stored offsets into
 * absolute file positions. The named-data loaders reopen the program file for each lookup and
 * report every failure as false instead of throwing.
 */
#include "saver/package/SaverPackage.h"

#include <algorithm>

#include "common/Trace.h"
#include "saver/package/ProgramFile.h"

namespace glimmerbox {

namespace {

// The size field of each section in file order; section 12 has none and runs to the trailer.
int64_t SectionSizeField(const PackageHeader& h, PackageSection section) {
    // Exit banner, logo and background hold one compressed entry each, so their section size is
    // the entry's stored size.
    switch (section) {
        case PackageSection::FlashPlayer:
            return h.FlashPlayerSectionSize;
        case PackageSection::Preview:
            return h.PreviewSectionSize;
        case PackageSection::Banner:
            return h.BannerSectionSize;
        case PackageSection::ExitBanner:
            return h.ExitBannerStoredSize;
        case PackageSection::Logo:
            return h.LogoStoredSize;
        case PackageSection::Items:
            return h.ItemSectionSize;
        case PackageSection::Masks:
            return h.MaskSectionSize;
        case PackageSection::EnterSounds:
            return h.EnterSoundSectionSize;
        case PackageSection::BackPicture:
            return h.BackPictureStoredSize;
        case PackageSection::Melodies:
            return h.MelodySectionSize;
        case PackageSection::Strings:
            return h.StringSectionSize;
        case PackageSection::NamedData:
            return 0;
    }
    return 0;
}

const char* SectionName(PackageSection section) {
    static const char* const kNames[] = {"Flash player", "preview", "banner", "exit banner",
                                         "logo",         "item",    "mask",   "enter-sound",
                                         "background",   "melody",  "string", "named-data"};
    // Sections are numbered from 1, so section 1 maps to the first name.
    return kNames[static_cast<int>(section) - 1];
}

// Checks that `count` records of `recordSize` bytes fit the section before they are read.
void RequireTable(int64_t count, size_t recordSize, const SectionSpan& section, const char* what) {
    // A negative count is rejected before it is converted to a size for the table's reserve.
    if (count < 0) {
        throw FormatError(std::string("the ") + what + " count is negative");
    }
    // Dividing instead of multiplying keeps the test from overflowing; a 1700-byte section holds
    // 1700 / 840 = 2 item records, so a count of 3 fails.
    if (count > section.size / static_cast<int64_t>(recordSize)) {
        throw FormatError(std::string("the ") + what + " table does not fit its section");
    }
}

template <typename Record, typename Decode>
std::vector<Record> ReadTable(ProgramFile& file, const SectionSpan& section, int64_t count,
                              size_t recordSize, Decode decode, const char* what) {
    RequireTable(count, recordSize, section, what);
    // Read a block of records at a time: the table in memory costs what its records hold, not
    // that plus a copy of its stored bytes (840 per item).
    constexpr int64_t kRecordsPerRead = 1024;
    std::vector<Record> records;
    records.reserve(static_cast<size_t>(count));
    for (int64_t first = 0; first < count; first += kRecordsPerRead) {
        const int64_t n = std::min(kRecordsPerRead, count - first);
        Bytes bytes = file.ReadAt(section.start + first * static_cast<int64_t>(recordSize),
                                  n * static_cast<int64_t>(recordSize));
        for (int64_t i = 0; i < n; ++i) {
            // Each record is decoded from its own slice, so every decoder gets exactly recordSize
            // bytes.
            records.push_back(decode(std::span<const uint8_t>(bytes).subspan(
                static_cast<size_t>(i) * recordSize, recordSize)));
        }
    }
    return records;
}

EntryLocation Whole(const SectionSpan& section, EntryCompression compression,
                    int64_t unpackedSize) {
    // Follows EntryRef's rule that a stored size of 0 means the entry is kept as is.
    return {compression, unpackedSize,
            compression == EntryCompression::Compressed ? section.size : 0, section.start};
}

}  // namespace

PackageLayout PackageLayout::FromHeader(const PackageHeader& header, int64_t fileSize) {
    PackageLayout layout;
    layout.fileSize_ = fileSize;
    int64_t total = header.PackageTotalSize;
    // The package must hold at least the 530-byte trailer and fit in the file.
    if (total < static_cast<int64_t>(kTrailerSize) || total > fileSize) {
        throw FormatError("the package size " + std::to_string(total) +
                          " does not fit the file of " + std::to_string(fileSize) + " bytes");
    }
    // Example: a 10000-byte file with a 2000-byte package starts the package at 8000 and leaves
    // 2000 - 530 = 1470 bytes of room for the sections.
    layout.packageStart_ = fileSize - total;
    int64_t room = total - static_cast<int64_t>(kTrailerSize);
    int64_t position = layout.packageStart_;
    // Each section but the last takes its size field in file order; if those sum to 1000 in the
    // example, the last section starts at 9000 and gets the 470 bytes left, ending at the trailer
    // start, 9470.
    for (int no = 1; no < kSectionCount; ++no) {
        auto section = static_cast<PackageSection>(no);
        int64_t size = SectionSizeField(header, section);
        if (size < 0) {
            throw FormatError(std::string("the ") + SectionName(section) +
                              " section has a negative size");
        }
        // Checking against the remaining room keeps every section inside the package and before
        // the trailer.
        if (size > room) {
            throw FormatError(std::string("the ") + SectionName(section) +
                              " section runs past the package");
        }
        layout.sections_[static_cast<size_t>(no) - 1] = {position, size};
        position += size;
        room -= size;
    }
    layout.sections_[kSectionCount - 1] = {position, room};
    return layout;
}

PackageHeader ReadTrailer(ProgramFile& file) {
    // A smaller file cannot hold the 520-byte header and the 10-byte marker.
    if (file.Size() < static_cast<int64_t>(kTrailerSize)) {
        throw FormatError("the file is too short to hold a package");
    }
    Bytes trailer = file.ReadAt(file.Size() - static_cast<int64_t>(kTrailerSize), kTrailerSize);
    // The marker is the last 10 bytes of the file, right after the header.
    std::string_view marker(reinterpret_cast<const char*>(trailer.data()) + kHeaderSize,
                            kMarkerSize);
    if (marker != kPackageMarker) {
        throw FormatError("the file carries no package (its marker is missing)");
    }
    PackageHeader header = DecodeHeader(std::span<const uint8_t>(trailer).first(kHeaderSize));
    // DecodeHeader leaves FileSize at 0, so it is filled here from the measured size.
    header.FileSize = file.Size();
    return header;
}

SaverPackage SaverPackage::Read(const std::string& programPath, ReadScope scope) {
    SaverPackage package;
    package.programPath_ = programPath;
    // Read uses this one open file; the named-data loaders below open the file again from
    // programPath_ for each lookup.
    ProgramFile file(programPath);
    package.header_ = ReadTrailer(file);
    package.layout_ = PackageLayout::FromHeader(package.header_, file.Size());

    // Named data: the count, the records, then the data area up to the trailer. An empty
    // section holds no entries.
    SectionSpan named = package.layout_.Section(PackageSection::NamedData);
    package.namedDataArea_ = named.start;
    // An empty named-data section leaves the record list empty and the data area at the section
    // start.
    if (named.size > 0) {
        if (named.size < 4) {
            throw FormatError("the named-data section is too short for its count");
        }
        // The first 4 bytes hold the record count; the records follow, then the data area.
        int32_t count = LoadInt32(file.ReadAt(named.start, 4), 0);
        // The data area starts after the count and the records: with 3 records it begins 4 + 3 ×
        // 28 = 88 bytes into the section, and ReadTable has checked that the records fit.
        SectionSpan records{named.start + 4, named.size - 4};
        package.named_ = ReadTable<NamedDataRecord>(file, records, count, kNamedDataRecordSize,
                                                    DecodeNamedDataRecord, "named-data");
        package.namedDataArea_ = named.start + 4 + int64_t{count} * kNamedDataRecordSize;
    }

    SectionSpan strings = package.layout_.Section(PackageSection::Strings);
    // Without a string section every string stays empty.
    if (strings.size > 0) {
        package.strings_ = DecodeStringBlock(file.ReadAt(strings.start, strings.size));
    }

    // ConfigOnly stops here, so the item, mask, enter-sound and melody tables stay empty.
    if (scope == ReadScope::ConfigOnly) {
        return package;
    }
    const PackageHeader& h = package.header_;
    const PackageLayout& l = package.layout_;
    package.items_ = ReadTable<ShowItem>(file, l.Section(PackageSection::Items), h.ItemCount,
                                         kShowItemSize, DecodeShowItem, "item");
    package.masks_ = ReadTable<MaskRecord>(file, l.Section(PackageSection::Masks), h.MaskCount,
                                           kMaskRecordSize, DecodeMaskRecord, "mask");
    package.enterSounds_ =
        ReadTable<EnterSoundRecord>(file, l.Section(PackageSection::EnterSounds), h.EnterSoundCount,
                                    kEnterSoundRecordSize, DecodeEnterSoundRecord, "enter-sound");
    package.melodies_ =
        ReadTable<MelodyRecord>(file, l.Section(PackageSection::Melodies), h.MelodyCount,
                                kMelodyRecordSize, DecodeMelodyRecord, "melody");
    return package;
}

namespace {

// The stored offset counts from the given base; the entry is compressed exactly when its stored
// size is positive.
EntryLocation FromRecord(const EntryRef& entry, int64_t base) {
    return {entry.Compressed() ? EntryCompression::Compressed : EntryCompression::Stored,
            entry.UnpackedSize, entry.StoredSize, base + entry.Offset};
}

}  // namespace

EntryLocation SaverPackage::ItemEntry(const ShowItem& item) const {
    return FromRecord(item.Entry(), layout_.PackageStart());
}

EntryLocation SaverPackage::MaskEntry(const MaskRecord& mask) const {
    return FromRecord(mask.entry, layout_.PackageStart());
}

EntryLocation SaverPackage::EnterSoundEntry(const EnterSoundRecord& sound) const {
    return FromRecord(sound.entry, layout_.PackageStart());
}

EntryLocation SaverPackage::MelodyEntry(const MelodyRecord& melody) const {
    // Melody offsets count from the melody section; item, mask and enter-sound offsets count from
    // the package start.
    return FromRecord(melody.entry, layout_.Section(PackageSection::Melodies).start);
}

EntryLocation SaverPackage::PreviewEntry() const {
    SectionSpan section = layout_.Section(PackageSection::Preview);
    // The preview, Flash player and banner sections each hold one entry stored as is, which fills
    // the whole section.
    return Whole(section, EntryCompression::Stored, section.size);
}

EntryLocation SaverPackage::FlashPlayerEntry() const {
    SectionSpan section = layout_.Section(PackageSection::FlashPlayer);
    return Whole(section, EntryCompression::Stored, section.size);
}

EntryLocation SaverPackage::BannerEntry() const {
    SectionSpan section = layout_.Section(PackageSection::Banner);
    return Whole(section, EntryCompression::Stored, section.size);
}

EntryLocation SaverPackage::ExitBannerEntry() const {
    // Each compressed section takes the whole section as its stored size and gets its unpacked
    // size from the header.
    return Whole(layout_.Section(PackageSection::ExitBanner), EntryCompression::Compressed,
                 header_.ExitBannerUnpackedSize);
}

EntryLocation SaverPackage::LogoEntry() const {
    return Whole(layout_.Section(PackageSection::Logo), EntryCompression::Compressed,
                 header_.LogoUnpackedSize);
}

EntryLocation SaverPackage::BackPictureEntry() const {
    return Whole(layout_.Section(PackageSection::BackPicture), EntryCompression::Compressed,
                 header_.BackPictureUnpackedSize);
}

const NamedDataRecord* SaverPackage::FindNamed(std::string_view name) const {
    // Stored names are kept blank-padded to 16 characters, so the looked-up name is padded the
    // same way; with duplicate names the first record wins.
    std::string padded = PadNamedDataName(name);
    for (const NamedDataRecord& record : named_) {
        if (record.Name == padded) {
            return &record;
        }
    }
    return nullptr;
}

bool SaverPackage::ReadNamedEntry(const NamedDataRecord& record, Bytes& bytes) const {
    int64_t end = layout_.TrailerStart();
    int64_t start = namedDataArea_ + record.Position;
    // The entry must lie between the data area and the trailer; Size is compared with the room
    // left rather than added to start. A bad position or size gives false, not an exception.
    if (record.Position < 0 || record.Size < 0 || start > end || record.Size > end - start) {
        return false;
    }
    try {
        // A fresh open for each read; open and read failures also come back as false.
        ProgramFile file(programPath_);
        bytes = file.ReadAt(start, record.Size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaverPackage::HasEntry(std::string_view name) const {
    return FindNamed(name) != nullptr;
}

bool SaverPackage::LoadStream(MemoryStream& stream, std::string_view name) const {
    const NamedDataRecord* record = FindNamed(name);
    Bytes bytes;
    if (!record || !ReadNamedEntry(*record, bytes)) {
        return false;
    }
    stream.data = std::move(bytes);
    stream.position = 0;
    return true;
}

bool SaverPackage::LoadString(std::string& text, std::string_view name) const {
    const NamedDataRecord* record = FindNamed(name);
    Bytes bytes;
    if (!record || !ReadNamedEntry(*record, bytes)) {
        return false;
    }
    // The bytes are taken as they are, with no character conversion.
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool SaverPackage::LoadInteger(int32_t& value, std::string_view name) const {
    const NamedDataRecord* record = FindNamed(name);
    if (!record) {
        return false;
    }
    // An integer entry must be exactly 4 bytes: a record of another size sets value to 0 and fails
    // without reading, while a missing name leaves value untouched.
    if (record->Size != 4) {
        value = 0;
        Trace("Corrupted data while reading " + std::string(name));
        return false;
    }
    Bytes bytes;
    if (!ReadNamedEntry(*record, bytes)) {
        return false;
    }
    value = LoadInt32(bytes, 0);
    return true;
}

}  // namespace glimmerbox
