/*
 * Lays out a package in one growing byte buffer. Sections are appended in a fixed order: Flash
 * player, preview, banner, exit banner, logo, items, masks, enter sounds, background picture,
 * melodies, strings, then named data. Each section's size or count goes into a copy of the spec's
 * header, and the encoded header and package marker end the buffer. Table sections reserve their
 * records as zeros, append each entry's data, then fill each record once its offset and sizes are
 * known. Every size and offset passes through CheckedSize before it reaches a 32-bit field.
 */
#include "tools/sspack/PackageWriter.h"

#include <zlib.h>

#include <limits>

namespace glimmerbox::sspack {

namespace {

// Each size lands in a signed 32-bit field: 2147483647 bytes passes, and one byte more throws
// FormatError naming `what`.
int32_t CheckedSize(size_t size, const std::string& what) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw FormatError(what + " is larger than 2 GiB");
    }
    return static_cast<int32_t>(size);
}

// Appends one entry's stored bytes and returns its reference, offset counted from `base`.
EntryRef AppendEntry(Bytes& out, size_t base, const EntryData& data, const std::string& what) {
    EntryRef entry;
    // The offset is where the stored bytes begin, counted from `base`: 0 for items, masks and
    // enter sounds, the section start for melodies.
    entry.Offset = CheckedSize(out.size() - base, what + "'s offset");
    entry.UnpackedSize = CheckedSize(data.bytes.size(), what);
    Bytes packed;
    if (data.storage != Storage::Stored) {
        packed = ZlibCompress(data.bytes);
    }
    // Compression counts only if it saves at least 1%: 1000 bytes must pack to 990 or fewer.
    // Stored never compresses, Compressed keeps the packed bytes even when they are larger, and
    // Automatic follows this test.
    const bool worthIt = packed.size() * 100 <= data.bytes.size() * 99;
    if (data.storage == Storage::Compressed || (data.storage == Storage::Automatic && worthIt)) {
        entry.StoredSize = CheckedSize(packed.size(), what);
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        // A stored size of 0 marks raw bytes, whose length is the unpacked size.
        entry.StoredSize = 0;
        out.insert(out.end(), data.bytes.begin(), data.bytes.end());
    }
    return entry;
}

void Append(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Writes a record table at `tableStart`, whose records were reserved as zeros before the data.
void Place(Bytes& out, size_t tableStart, size_t index, const Bytes& record) {
    // The encoded record's own length is the table's record size, so record i starts at tableStart
    // plus i times that length.
    std::copy(record.begin(), record.end(),
              out.begin() + static_cast<std::ptrdiff_t>(tableStart + index * record.size()));
}

}  // namespace

Bytes ZlibCompress(const Bytes& bytes) {
    // compressBound gives the largest output compress2 can produce, so the buffer is big enough;
    // it is then shrunk to the real length.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    Bytes packed(length);
    if (compress2(packed.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw FormatError("zlib could not compress an entry");
    }
    packed.resize(length);
    return packed;
}

Bytes WritePackage(const PackageSpec& spec) {
    // A copy, so counts and section sizes can be filled in while the spec stays unchanged.
    PackageHeader header = spec.header;
    Bytes out;
    // A section's size is everything appended since its start, records and data together.
    auto sectionSize = [&](size_t start, const std::string& what) {
        return CheckedSize(out.size() - start, what + " section");
    };

    size_t start = out.size();
    if (spec.flashPlayer) {
        Append(out, *spec.flashPlayer);
    }
    header.FlashPlayerSectionSize = sectionSize(start, "the Flash player");

    start = out.size();
    if (spec.preview) {
        Append(out, *spec.preview);
    }
    header.PreviewSectionSize = sectionSize(start, "the preview");

    start = out.size();
    if (spec.banner) {
        Append(out, *spec.banner);
    }
    header.BannerSectionSize = sectionSize(start, "the banner");

    // Always compressed, whatever the gain; an absent part leaves both sizes 0 and adds no bytes.
    auto compressedSection = [&](const std::optional<Bytes>& bytes, int32_t& stored,
                                 int32_t& unpacked, const std::string& what) {
        stored = 0;
        unpacked = 0;
        if (bytes) {
            Bytes packed = ZlibCompress(*bytes);
            stored = CheckedSize(packed.size(), what);
            unpacked = CheckedSize(bytes->size(), what);
            Append(out, packed);
        }
    };
    compressedSection(spec.exitBanner, header.ExitBannerStoredSize, header.ExitBannerUnpackedSize,
                      "the exit banner");
    compressedSection(spec.logo, header.LogoStoredSize, header.LogoUnpackedSize, "the logo");

    // Items: records first, then the data; offsets count from the package start.
    start = out.size();
    header.ItemCount = CheckedSize(spec.items.size(), "the item count");
    // Records are reserved as zeros ahead of the data, so the table precedes its entries; Place
    // fills each one after AppendEntry has given it an offset.
    out.resize(out.size() + spec.items.size() * kShowItemSize);
    for (size_t i = 0; i < spec.items.size(); ++i) {
        ShowItem record = spec.items[i].record;
        EntryRef entry = AppendEntry(out, 0, spec.items[i].data, "item " + std::to_string(i));
        record.Offset = entry.Offset;
        record.UnpackedSize = entry.UnpackedSize;
        record.StoredSize = entry.StoredSize;
        Place(out, start, i, EncodeShowItem(record));
    }
    header.ItemSectionSize = sectionSize(start, "the item");

    start = out.size();
    header.MaskCount = CheckedSize(spec.masks.size(), "the mask count");
    out.resize(out.size() + spec.masks.size() * kMaskRecordSize);
    for (size_t i = 0; i < spec.masks.size(); ++i) {
        MaskRecord record;
        record.entry = AppendEntry(out, 0, spec.masks[i].data, "mask " + std::to_string(i));
        record.Kind = spec.masks[i].kind;
        Place(out, start, i, EncodeMaskRecord(record));
    }
    header.MaskSectionSize = sectionSize(start, "the mask");

    start = out.size();
    header.EnterSoundCount = CheckedSize(spec.enterSounds.size(), "the enter-sound count");
    out.resize(out.size() + spec.enterSounds.size() * kEnterSoundRecordSize);
    for (size_t i = 0; i < spec.enterSounds.size(); ++i) {
        EnterSoundRecord record;
        record.entry =
            AppendEntry(out, 0, spec.enterSounds[i].data, "enter sound " + std::to_string(i));
        record.Ext = spec.enterSounds[i].ext;
        Place(out, start, i, EncodeEnterSoundRecord(record));
    }
    header.EnterSoundSectionSize = sectionSize(start, "the enter-sound");

    compressedSection(spec.backPicture, header.BackPictureStoredSize,
                      header.BackPictureUnpackedSize, "the background picture");

    // Melodies count their offsets from the start of their own section.
    start = out.size();
    header.MelodyCount = CheckedSize(spec.melodies.size(), "the melody count");
    out.resize(out.size() + spec.melodies.size() * kMelodyRecordSize);
    for (size_t i = 0; i < spec.melodies.size(); ++i) {
        MelodyRecord record;
        record.entry =
            AppendEntry(out, start, spec.melodies[i].data, "melody " + std::to_string(i));
        record.Ext = spec.melodies[i].ext;
        Place(out, start, i, EncodeMelodyRecord(record));
    }
    header.MelodySectionSize = sectionSize(start, "the melody");

    start = out.size();
    Append(out, EncodeStringBlock(spec.strings));
    header.StringSectionSize = sectionSize(start, "the string");

    // Named data: the count, the records, then the entries' bytes, stored as they are.
    Bytes count(4);
    StoreInt32(count, 0, CheckedSize(spec.named.size(), "the named-data count"));
    Append(out, count);
    Bytes area;
    for (const PackageSpec::Named& named : spec.named) {
        NamedDataRecord record;
        record.Name = PadNamedDataName(named.name);
        record.Position = CheckedSize(area.size(), "the named data");
        record.Size = CheckedSize(named.bytes.size(), "named entry " + named.name);
        Append(out, EncodeNamedDataRecord(record));
        Append(area, named.bytes);
    }
    Append(out, area);

    // The total adds kTrailerSize to everything written so far, before the header and marker are
    // appended.
    header.PackageTotalSize = CheckedSize(out.size() + kTrailerSize, "the package");
    Append(out, EncodeHeader(header));
    out.insert(out.end(), kPackageMarker.begin(), kPackageMarker.end());
    return out;
}

}  // namespace glimmerbox::sspack
