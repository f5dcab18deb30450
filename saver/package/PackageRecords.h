#pragma once
// The small records of a package: entry references, mask, enter-sound, melody and named-data
// records, and the string block.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/Bytes.h"

namespace glimmerbox {

// Where one entry's bytes lie. StoredSize 0: stored as is, UnpackedSize bytes long; otherwise
// a zlib stream of StoredSize bytes that inflates to UnpackedSize bytes.
struct EntryRef {
    int32_t Offset = 0;
    int32_t UnpackedSize = 0;
    int32_t StoredSize = 0;

    bool Compressed() const { return StoredSize > 0; }
    bool operator==(const EntryRef&) const = default;
};

constexpr size_t kEntryRefSize = 12;
EntryRef DecodeEntryRef(std::span<const uint8_t> bytes, size_t offset);
void EncodeEntryRef(const EntryRef& entry, std::span<uint8_t> bytes, size_t offset);

enum class MaskKind : uint8_t { Bitmap = 0, Png = 1 };  // any other value: GIF

struct MaskRecord {
    EntryRef entry;
    uint8_t Kind = 0;
};
constexpr size_t kMaskRecordSize = 16;
MaskRecord DecodeMaskRecord(std::span<const uint8_t> record);
Bytes EncodeMaskRecord(const MaskRecord& mask);

struct EnterSoundRecord {
    EntryRef entry;
    std::string Ext;  // with its dot
};
constexpr size_t kEnterSoundRecordSize = 20;
EnterSoundRecord DecodeEnterSoundRecord(std::span<const uint8_t> record);
Bytes EncodeEnterSoundRecord(const EnterSoundRecord& sound);

// Offset counts from the start of the melody section, not from the package start.
struct MelodyRecord {
    EntryRef entry;
    std::string Ext;
};
constexpr size_t kMelodyRecordSize = 840;
MelodyRecord DecodeMelodyRecord(std::span<const uint8_t> record);
Bytes EncodeMelodyRecord(const MelodyRecord& melody);

// Name is kept as stored: 16 characters padded with blanks.
struct NamedDataRecord {
    std::string Name;
    int32_t Position = 0;  // from the start of the data area
    int32_t Size = 0;
};
constexpr size_t kNamedDataRecordSize = 28;
constexpr size_t kNamedDataNameLength = 16;
NamedDataRecord DecodeNamedDataRecord(std::span<const uint8_t> record);
Bytes EncodeNamedDataRecord(const NamedDataRecord& named);
// The stored form of a looked-up name: cut to 16 characters or padded with blanks to 16.
std::string PadNamedDataName(std::string_view name);

// The twenty strings of the string block, in their stored order.
enum class PackageString : size_t {
    SaverName = 0,
    AboutText = 1,
    WebsiteUrl = 2,
    F1Url = 10,
    ExitUrl = 11,
    BannerUrl = 12,
    ExitBannerUrl = 13,
    Effect = 16,
    Translation = 17,
    UpdateUrl = 18,
    RssUrls = 19,
};
constexpr size_t kPackageStringCount = 20;

struct TSCVarSizeInfo {
    std::array<std::string, kPackageStringCount> strings;

    const std::string& operator[](PackageString id) const {
        return strings[static_cast<size_t>(id)];
    }
    std::string& operator[](PackageString id) { return strings[static_cast<size_t>(id)]; }
    bool operator==(const TSCVarSizeInfo&) const = default;
};

// The names of the used strings, for tools.
struct PackageStringName {
    std::string_view name;
    PackageString id;
};
std::span<const PackageStringName> PackageStringNames();

// Each string is an unsigned 16-bit byte count and the bytes; every string must lie inside the
// block.
TSCVarSizeInfo DecodeStringBlock(std::span<const uint8_t> block);
// Fails (FormatError) for a string longer than 65535 bytes.
Bytes EncodeStringBlock(const TSCVarSizeInfo& strings);

}  // namespace glimmerbox
