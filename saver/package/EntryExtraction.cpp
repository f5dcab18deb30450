/*
 * Copies one entry of the program file to a destination after checking its declared position and
 * sizes against the file. Each public function opens the program file and rejects an implausible
 * entry. It then lets StreamEntry hand the bytes, block by block, to a callback that writes to a
 * file, appends to a memory stream or feeds the caller's reader. ReadEntry first tries to map a
 * stored entry in place. On Failed, the file and stream forms undo their partial output.
 */
#include "saver/package/EntryExtraction.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "saver/package/ProgramFile.h"

namespace glimmerbox {

namespace {

// Half a megabyte: the size of each read from the file and of each inflate window.
constexpr int64_t kCopyBlockSize = 524288;
constexpr int64_t kLargestEntry = std::numeric_limits<int32_t>::max();

// Subtracting instead of adding keeps position plus size from overflowing: at position 900 of a
// 1000-byte file, an entry may be at most 100 bytes. A compressed entry with 100 stored bytes may
// claim at most 1032 * 100 + 64 = 103264 unpacked bytes. The product fits in int64 because stored
// sizes are capped at the largest int32.
bool Plausible(const EntryLocation& entry, int64_t fileSize) {
    if (entry.unpackedSize < 0 || entry.unpackedSize > kLargestEntry || entry.position < 0) {
        return false;
    }
    if (entry.compression == EntryCompression::Stored) {
        return entry.position <= fileSize && entry.unpackedSize <= fileSize - entry.position;
    }
    return entry.storedSize > 0 && entry.storedSize <= kLargestEntry &&
           entry.position <= fileSize && entry.storedSize <= fileSize - entry.position &&
           entry.unpackedSize <= kMaxInflateRatio * entry.storedSize + 64;
}

// Hands the entry over a block at a time: a stored one as it lies in the file, a compressed
// one inflated into a block-sized window, so memory stays at two blocks whatever the entry's
// size. A stream that goes on past the declared size yields just the declared bytes; one that
// ends (or runs out of input) early yields what it produced.
ExtractResult StreamEntry(ProgramFile& file, const EntryLocation& entry,
                          const EntryBlockReader& take) {
    if (entry.compression == EntryCompression::Stored) {
        // Sized to the smaller of a block and the entry. An empty entry skips the loop and is
        // Complete.
        Bytes block(static_cast<size_t>(std::min(kCopyBlockSize, entry.unpackedSize)));
        for (int64_t done = 0; done < entry.unpackedSize;) {
            int64_t length = std::min(kCopyBlockSize, entry.unpackedSize - done);
            file.ReadInto(entry.position + done, block.data(), length);
            if (!take({block.data(), static_cast<size_t>(length)})) {
                return ExtractResult::Failed;
            }
            done += length;
        }
        return ExtractResult::Complete;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return ExtractResult::Failed;
    }
    // Runs inflateEnd on every return path and on any exception that leaves the function.
    struct Ender {
        z_stream& zs;
        ~Ender() { inflateEnd(&zs); }
    } ender{zs};
    Bytes input(static_cast<size_t>(std::min(kCopyBlockSize, entry.storedSize)));
    // At least one byte, so the window is never empty even when the entry claims no bytes.
    Bytes output(
        static_cast<size_t>(std::min(kCopyBlockSize, std::max<int64_t>(entry.unpackedSize, 1))));
    int64_t read = 0;
    int64_t produced = 0;
    int status = Z_OK;
    while (produced < entry.unpackedSize) {
        if (zs.avail_in == 0) {
            if (read == entry.storedSize) {
                break;  // the input ran out
            }
            int64_t length = std::min(kCopyBlockSize, entry.storedSize - read);
            file.ReadInto(entry.position + read, input.data(), length);
            read += length;
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(length);
        }
        // Capping room at what is still owed keeps inflate from writing past the declared size.
        // This is how a longer stream is cut to its declared bytes.
        int64_t room = std::min(static_cast<int64_t>(output.size()), entry.unpackedSize - produced);
        zs.next_out = output.data();
        zs.avail_out = static_cast<uInt>(room);
        status = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress this round, so it is not treated as damage.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            return ExtractResult::Failed;  // damaged data
        }
        int64_t made = room - static_cast<int64_t>(zs.avail_out);
        if (made > 0 && !take({output.data(), static_cast<size_t>(made)})) {
            return ExtractResult::Failed;
        }
        produced += made;
        // When input remains and there is room to write, Z_BUF_ERROR means inflate cannot advance,
        // so the loop stops instead of spinning. When no input remains, the loop reads the next
        // block.
        if (status == Z_STREAM_END || (status == Z_BUF_ERROR && zs.avail_in > 0)) {
            break;
        }
    }
    // Fewer bytes than declared, whether from an early stream end or exhausted input, give Short.
    return produced == entry.unpackedSize ? ExtractResult::Complete : ExtractResult::Short;
}

}  // namespace

ExtractResult ExtractToFile(const std::string& programPath, const std::string& targetPath,
                            const EntryLocation& entry) {
    try {
        ProgramFile file(programPath);
        // A compressed entry must also fit MaxInflatedFileBytes for its stored size, and this is
        // checked before the target is created.
        if (!Plausible(entry, file.Size()) ||
            (entry.compression == EntryCompression::Compressed &&
             entry.unpackedSize > MaxInflatedFileBytes(entry.storedSize))) {
            return ExtractResult::Failed;
        }
        ExtractResult result = ExtractResult::Failed;
        {
            std::ofstream target(targetPath, std::ios::binary | std::ios::trunc);
            if (!target) {
                return ExtractResult::Failed;
            }
            result = StreamEntry(file, entry, [&](std::span<const uint8_t> block) {
                target.write(reinterpret_cast<const char*>(block.data()),
                             static_cast<std::streamsize>(block.size()));
                return static_cast<bool>(target);
            });
            // A write error still held in the buffer only shows on flush, so it also makes the
            // result Failed.
            if (!target.flush()) {
                result = ExtractResult::Failed;
            }
        }
        if (result == ExtractResult::Failed) {
            // Damage found half-way leaves no half-written file behind.
            std::error_code ignored;
            std::filesystem::remove(targetPath, ignored);
        }
        return result;
    } catch (const std::exception&) {
        std::error_code ignored;
        std::filesystem::remove(targetPath, ignored);
        return ExtractResult::Failed;
    }
}

ExtractResult ExtractToStream(MemoryStream& stream, const std::string& programPath,
                              const EntryLocation& entry, int64_t maxBytes) {
    const size_t start = stream.data.size();
    try {
        ProgramFile file(programPath);
        if (!Plausible(entry, file.Size()) || entry.unpackedSize > maxBytes) {
            return ExtractResult::Failed;
        }
        // Reserving the full declared size spares the appends below repeated reallocation. If the
        // reservation throws, the catch restores the stream.
        stream.data.reserve(start + static_cast<size_t>(entry.unpackedSize));
        ExtractResult result = StreamEntry(file, entry, [&](std::span<const uint8_t> block) {
            stream.data.insert(stream.data.end(), block.begin(), block.end());
            return true;
        });
        if (result == ExtractResult::Failed) {
            stream.data.resize(start);
            return result;
        }
        // A Short result keeps its bytes, and the position moves to them.
        stream.position = start;
        return result;
    } catch (const std::exception&) {
        stream.data.resize(start);
        return ExtractResult::Failed;
    }
}

ExtractResult ReadEntry(EntryBytes& bytes, const std::string& programPath,
                        const EntryLocation& entry, int64_t maxBytes) {
    // Both members are cleared, so Contents shows this entry and not one left over from an earlier
    // call.
    bytes.view.reset();
    bytes.stream.Clear();
    // A non-empty stored entry within the limits is mapped to avoid a copy. If the view cannot be
    // opened, it falls back to copying, as do empty and compressed entries.
    if (entry.compression == EntryCompression::Stored && entry.unpackedSize > 0 &&
        entry.unpackedSize <= maxBytes && entry.unpackedSize <= kLargestEntry) {
        bytes.view = OpenFileView(programPath, entry.position, entry.unpackedSize);
        if (bytes.view) {
            return ExtractResult::Complete;
        }
    }
    return ExtractToStream(bytes.stream, programPath, entry, maxBytes);
}

ExtractResult ExtractInBlocks(const std::string& programPath, const EntryLocation& entry,
                              const EntryBlockReader& take) {
    try {
        ProgramFile file(programPath);
        // There is no maxBytes limit here, because take decides where the bytes go.
        if (!Plausible(entry, file.Size())) {
            return ExtractResult::Failed;
        }
        return StreamEntry(file, entry, take);
    } catch (const std::exception&) {
        return ExtractResult::Failed;
    }
}

}  // namespace glimmerbox
