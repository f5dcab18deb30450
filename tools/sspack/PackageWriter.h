#pragma once
// Writes a package: the sections in their order, the header and the marker, laid out so that
// the run time finds every entry. The caller appends the bytes to a copy of the run time.

#include <optional>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "saver/package/ItemTable.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"

namespace glimmerbox::sspack {

enum class Storage {
    Compressed,
    Stored,
    // Compressed only when that makes the entry at least 1% smaller. An entry is inflated each
    // time it is shown; photos, compressed sound and video do not shrink, and inflating them
    // would only delay the show (about 12 ms for a 3.4 MB photo).
    Automatic
};

struct EntryData {
    Bytes bytes;
    Storage storage = Storage::Compressed;
};

struct PackageSpec {
    // The author's fields; the sizes, counts and offsets are computed by the writer.
    PackageHeader header;
    TSCVarSizeInfo strings;

    // Sections without records: the Flash player, preview and banner are stored as they are;
    // the exit banner, logo and background picture are always compressed.
    std::optional<Bytes> flashPlayer;
    std::optional<Bytes> preview;
    std::optional<Bytes> banner;
    std::optional<Bytes> exitBanner;
    std::optional<Bytes> logo;
    std::optional<Bytes> backPicture;

    struct Item {
        ShowItem record;  // Offset and the sizes are filled in by the writer
        EntryData data;
    };
    struct Mask {
        uint8_t kind = 0;
        EntryData data;
    };
    struct Sound {
        std::string ext;
        EntryData data;
    };
    struct Named {
        std::string name;  // cut to 16 characters, padded with blanks
        Bytes bytes;
    };
    std::vector<Item> items;
    std::vector<Mask> masks;
    std::vector<Sound> enterSounds;
    std::vector<Sound> melodies;
    std::vector<Named> named;
};

// Throws FormatError when something cannot be written (an entry over 2 GiB, a string over
// 65535 bytes, a package over 2 GiB).
Bytes WritePackage(const PackageSpec& spec);

Bytes ZlibCompress(const Bytes& bytes);

}  // namespace glimmerbox::sspack
