#pragma once
// Fetching one entry's bytes from the program file, into a file or a memory stream. A stored
// entry is copied as is; a compressed one is a zlib stream inflated in one pass into a buffer
// of its declared size.

#include <cstdint>
#include <string>

#include "common/MemoryStream.h"

namespace glimmerbox {

enum class EntryCompression { Stored, Compressed };

// A compressed entry may not claim more than this many bytes per stored byte (plus 64): zlib
// cannot inflate further, so a larger claim is damage, refused before anything is allocated.
constexpr int64_t kMaxInflateRatio = 1032;

enum class ExtractResult {
    Complete,  // the declared number of bytes was produced
    Short,     // the stream ended early; the bytes produced were written
    Failed,    // nothing was written: a bad reference, damaged data or an I/O error
};

struct EntryLocation {
    EntryCompression compression = EntryCompression::Stored;
    int64_t unpackedSize = 0;
    int64_t storedSize = 0;
    int64_t position = 0;  // absolute position in the program file
};

// Creates (or truncates) the target file and writes the entry into it.
ExtractResult ExtractToFile(const std::string& programPath, const std::string& targetPath,
                            const EntryLocation& entry);

// Appends the entry to the stream and leaves its position at the first appended byte.
ExtractResult ExtractToStream(MemoryStream& stream, const std::string& programPath,
                              const EntryLocation& entry);

}  // namespace glimmerbox
