#include "tools/sspack/EntryBlocks.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "saver/package/ProgramFile.h"

namespace glimmerbox::sspack {

namespace {

constexpr int64_t kBlockSize = 524288;

// What the run time's extraction accepts for a compressed entry: inside the file, within the
// 32-bit sizes of the format, and no more unpacked bytes than zlib can make of the stored ones.
bool PlausibleCompressed(const EntryLocation& entry, int64_t fileSize) {
    constexpr int64_t kLargestEntry = std::numeric_limits<int32_t>::max();
    return entry.unpackedSize >= 0 && entry.unpackedSize <= kLargestEntry && entry.position >= 0 &&
           entry.storedSize > 0 && entry.storedSize <= kLargestEntry &&
           entry.position <= fileSize && entry.storedSize <= fileSize - entry.position &&
           entry.unpackedSize <= kMaxInflateRatio * entry.storedSize + 64;
}

ExtractResult InflateInBlocks(ProgramFile& file, const EntryLocation& entry,
                              const EntryBlockReader& take) {
    inflate_state state;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;  // the zlib wrapper, its header and checksum checked
    Bytes input(static_cast<size_t>(std::min(kBlockSize, entry.storedSize)));
    Bytes output(
        static_cast<size_t>(std::min(kBlockSize, std::max<int64_t>(entry.unpackedSize, 1))));
    int64_t read = 0;
    int64_t produced = 0;
    // As in the run time: a stream that goes on past the declared size yields just the declared
    // bytes; one that ends, or runs out of input, early yields what it produced.
    while (produced < entry.unpackedSize) {
        if (state.avail_in == 0) {
            if (read == entry.storedSize) {
                break;
            }
            const int64_t length = std::min(kBlockSize, entry.storedSize - read);
            file.ReadInto(entry.position + read, input.data(), length);
            read += length;
            state.next_in = input.data();
            state.avail_in = static_cast<uint32_t>(length);
        }
        const uint32_t inputBefore = state.avail_in;
        const int64_t room =
            std::min(static_cast<int64_t>(output.size()), entry.unpackedSize - produced);
        state.next_out = output.data();
        state.avail_out = static_cast<uint32_t>(room);
        const int status = isal_inflate(&state);
        if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT) {
            return ExtractResult::Failed;  // damaged data, or a dictionary it cannot have
        }
        const int64_t made = room - static_cast<int64_t>(state.avail_out);
        if (made > 0 && !take({output.data(), static_cast<size_t>(made)})) {
            return ExtractResult::Failed;
        }
        produced += made;
        if (state.block_state == ISAL_BLOCK_FINISH ||
            (made == 0 && state.avail_in == inputBefore)) {
            break;  // the stream ended, or can go no further
        }
    }
    return produced == entry.unpackedSize ? ExtractResult::Complete : ExtractResult::Short;
}

}  // namespace

ExtractResult ReadEntryBlocks(const std::string& programPath, const EntryLocation& entry,
                              const EntryBlockReader& take) {
    if (entry.compression == EntryCompression::Stored) {
        return ExtractInBlocks(programPath, entry, take);  // a copy: nothing to win
    }
    try {
        ProgramFile file(programPath);
        if (!PlausibleCompressed(entry, file.Size())) {
            return ExtractResult::Failed;
        }
        return InflateInBlocks(file, entry, take);
    } catch (const std::exception&) {
        return ExtractResult::Failed;
    }
}

}  // namespace glimmerbox::sspack
