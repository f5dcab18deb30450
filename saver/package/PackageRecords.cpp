/*
 * Turns the package's fixed-size records and its string block into structs and back. Every record
 * starts with a 12-byte entry reference (three 32-bit integers at 0, 4 and 8) and keeps its own
 * data from offset 12. Encoders start from a zero-filled buffer of the record's size, so bytes
 * that no field covers are written as zero. Decoders first check that the span holds a whole
 * record and throw FormatError otherwise.
 */
#include "saver/package/PackageRecords.h"

#include <algorithm>

namespace glimmerbox {

namespace {

constexpr size_t kRecordExtOffset = 12;
// A length byte plus up to 7 characters fills bytes 12 to 19, the end of the 20-byte enter-sound
// record.
constexpr size_t kEnterSoundExtCapacity = 7;
// The name is a short string of a length byte and 16 characters, bytes 0 to 16; position and size
// follow at 20 and 24, ending the 28-byte record.
constexpr size_t kNamedPositionOffset = 20;
constexpr size_t kNamedSizeOffset = 24;

// A longer span is accepted; only its first size bytes are read.
void RequireSize(std::span<const uint8_t> record, size_t size, const char* what) {
    if (record.size() < size) {
        throw FormatError(std::string("a ") + what + " record is cut short");
    }
}

// Maps tool-facing names to string-block indices in this table's own order; strings without an
// entry here are still read and written but have no name.
const PackageStringName kStringNames[] = {
    {"SaverName", PackageString::SaverName},
    {"AboutText", PackageString::AboutText},
    {"WebsiteUrl", PackageString::WebsiteUrl},
    {"F1Url", PackageString::F1Url},
    {"ExitUrl", PackageString::ExitUrl},
    {"BannerUrl", PackageString::BannerUrl},
    {"ExitBannerUrl", PackageString::ExitBannerUrl},
    {"Translation", PackageString::Translation},
    {"UpdateUrl", PackageString::UpdateUrl},
    {"RssUrls", PackageString::RssUrls},
    {"Effect", PackageString::Effect},
};

}  // namespace

EntryRef DecodeEntryRef(std::span<const uint8_t> bytes, size_t offset) {
    return {LoadInt32(bytes, offset), LoadInt32(bytes, offset + 4), LoadInt32(bytes, offset + 8)};
}

void EncodeEntryRef(const EntryRef& entry, std::span<uint8_t> bytes, size_t offset) {
    StoreInt32(bytes, offset, entry.Offset);
    StoreInt32(bytes, offset + 4, entry.UnpackedSize);
    StoreInt32(bytes, offset + 8, entry.StoredSize);
}

MaskRecord DecodeMaskRecord(std::span<const uint8_t> record) {
    RequireSize(record, kMaskRecordSize, "mask");
    // The kind is one byte at 12; bytes 13 to 15 are not read.
    return {DecodeEntryRef(record, 0), LoadUInt8(record, kRecordExtOffset)};
}

Bytes EncodeMaskRecord(const MaskRecord& mask) {
    Bytes record(kMaskRecordSize, 0);
    EncodeEntryRef(mask.entry, record, 0);
    StoreUInt8(record, kRecordExtOffset, mask.Kind);
    return record;
}

EnterSoundRecord DecodeEnterSoundRecord(std::span<const uint8_t> record) {
    RequireSize(record, kEnterSoundRecordSize, "enter-sound");
    return {DecodeEntryRef(record, 0),
            LoadShortString(record, kRecordExtOffset, kEnterSoundExtCapacity)};
}

Bytes EncodeEnterSoundRecord(const EnterSoundRecord& sound) {
    Bytes record(kEnterSoundRecordSize, 0);
    EncodeEntryRef(sound.entry, record, 0);
    StoreShortString(record, kRecordExtOffset, kEnterSoundExtCapacity, sound.Ext);
    return record;
}

MelodyRecord DecodeMelodyRecord(std::span<const uint8_t> record) {
    RequireSize(record, kMelodyRecordSize, "melody");
    // Five characters at 12 to 16; the rest of the 840 bytes is not read.
    return {DecodeEntryRef(record, 0), LoadPaddedChars(record, kRecordExtOffset, 5)};
}

Bytes EncodeMelodyRecord(const MelodyRecord& melody) {
    Bytes record(kMelodyRecordSize, 0);
    EncodeEntryRef(melody.entry, record, 0);
    StorePaddedChars(record, kRecordExtOffset, 5, melody.Ext);
    return record;
}

NamedDataRecord DecodeNamedDataRecord(std::span<const uint8_t> record) {
    RequireSize(record, kNamedDataRecordSize, "named-data");
    return {LoadShortString(record, 0, kNamedDataNameLength),
            LoadInt32(record, kNamedPositionOffset), LoadInt32(record, kNamedSizeOffset)};
}

Bytes EncodeNamedDataRecord(const NamedDataRecord& named) {
    Bytes record(kNamedDataRecordSize, 0);
    StoreShortString(record, 0, kNamedDataNameLength, named.Name);
    StoreInt32(record, kNamedPositionOffset, named.Position);
    StoreInt32(record, kNamedSizeOffset, named.Size);
    return record;
}

std::string PadNamedDataName(std::string_view name) {
    // Example: "Logo" becomes "Logo" followed by 12 blanks; a 20-character name keeps its first
    // 16, so names that agree in those 16 look up the same record.
    std::string padded(name.substr(0, std::min(name.size(), kNamedDataNameLength)));
    padded.resize(kNamedDataNameLength, ' ');
    return padded;
}

std::span<const PackageStringName> PackageStringNames() {
    return kStringNames;
}

TSCVarSizeInfo DecodeStringBlock(std::span<const uint8_t> block) {
    TSCVarSizeInfo result;
    size_t pos = 0;
    // All 20 slots are read in stored order, named or not, because each string's start depends on
    // the lengths before it.
    for (std::string& text : result.strings) {
        uint16_t length = LoadUInt16(block, pos);
        pos += 2;
        // Compared with the bytes remaining rather than as pos + length, so the sum cannot
        // overflow; example: in a 10-byte block, a length of 9 read at pos 0 leaves only 8 bytes
        // after the count and fails. Bytes after the twentieth string are ignored.
        if (length > block.size() - pos) {
            throw FormatError("a string of the string block runs past its section");
        }
        text.assign(reinterpret_cast<const char*>(block.data() + pos), length);
        pos += length;
    }
    return result;
}

Bytes EncodeStringBlock(const TSCVarSizeInfo& strings) {
    Bytes block;
    for (const std::string& text : strings.strings) {
        // The count is stored in 16 bits, so a longer length would not fit it.
        if (text.size() > 0xFFFF) {
            throw FormatError("a package string may hold at most 65535 bytes");
        }
        // Low byte first: a 300-byte string is written as 0x2C 0x01 and then its bytes.
        block.push_back(static_cast<uint8_t>(text.size()));
        block.push_back(static_cast<uint8_t>(text.size() >> 8));
        block.insert(block.end(), text.begin(), text.end());
    }
    return block;
}

}  // namespace glimmerbox
