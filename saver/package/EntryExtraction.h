#pragma once
// Fetching one entry's bytes from the program file, into a file, a memory stream or a reader
// that takes them a block at a time. A stored entry is copied as is; a compressed one is a zlib
// stream inflated a block at a time, so that only the caller's copy costs memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/MemoryStream.h"
#include "platform/shared/FileViews.h"
#include "saver/package/WorkBudget.h"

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

// Creates (or truncates) the target file and writes the entry into it, in constant memory. A
// compressed entry that claims more than its work budget allows for its stored size is refused
// (Failed) before anything is inflated or written.
ExtractResult ExtractToFile(const std::string& programPath, const std::string& targetPath,
                            const EntryLocation& entry);

// Appends the entry to the stream and leaves its position at the first appended byte. An entry
// whose unpacked size is over `maxBytes` is refused (Failed) before the stream grows.
ExtractResult ExtractToStream(MemoryStream& stream, const std::string& programPath,
                              const EntryLocation& entry,
                              int64_t maxBytes = kMaxInMemoryEntryBytes);

// An entry's bytes to read in place: a stored entry as a view of the program file where the
// system can map it, any other as a copy in `stream`.
struct EntryBytes {
    std::unique_ptr<FileView> view;
    MemoryStream stream;

    std::span<const uint8_t> Contents() const {
        return view ? view->Contents() : stream.Remaining();
    }
};

// Fills `bytes` with the entry, with the same checks and results as ExtractToStream.
ExtractResult ReadEntry(EntryBytes& bytes, const std::string& programPath,
                        const EntryLocation& entry, int64_t maxBytes = kMaxInMemoryEntryBytes);

// Hands the entry's bytes to `take` in blocks of at most half a megabyte, in constant memory,
// whatever its size. `take` returns false to stop (the result is then Failed). A damaged stream
// ends with Failed after the blocks before the damage were handed over.
using EntryBlockReader = std::function<bool(std::span<const uint8_t> block)>;
ExtractResult ExtractInBlocks(const std::string& programPath, const EntryLocation& entry,
                              const EntryBlockReader& take);

}  // namespace glimmerbox
