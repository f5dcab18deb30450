#include "saver/package/EntryExtraction.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

#include "saver/package/ProgramFile.h"

namespace glimmerbox {

namespace {

constexpr int64_t kCopyBlockSize = 524288;
constexpr int64_t kLargestEntry = std::numeric_limits<int32_t>::max();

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

struct Inflated {
    Bytes bytes;
    ExtractResult result = ExtractResult::Failed;
};

Inflated InflateEntry(ProgramFile& file, const EntryLocation& entry) {
    Inflated out;
    Bytes stored = file.ReadAt(entry.position, entry.storedSize);
    out.bytes.resize(static_cast<size_t>(entry.unpackedSize));

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return out;
    }
    zs.next_in = stored.data();
    zs.avail_in = static_cast<uInt>(stored.size());
    zs.next_out = out.bytes.data();
    zs.avail_out = static_cast<uInt>(out.bytes.size());
    int status = Z_OK;
    while (zs.avail_out > 0) {
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK) {
            break;
        }
    }
    size_t produced = out.bytes.size() - zs.avail_out;
    inflateEnd(&zs);

    bool damaged = status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR ||
                   status == Z_STREAM_ERROR;
    if (damaged) {
        out.bytes.clear();
        return out;
    }
    // A stream that goes on past the declared size yields just the declared bytes; one that
    // ends (or runs out of input) early yields what it produced.
    out.result = produced == out.bytes.size() ? ExtractResult::Complete : ExtractResult::Short;
    out.bytes.resize(produced);
    return out;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream target(path, std::ios::binary | std::ios::trunc);
    if (!target) {
        return false;
    }
    target.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(target.flush());
}

}  // namespace

ExtractResult ExtractToFile(const std::string& programPath, const std::string& targetPath,
                            const EntryLocation& entry) {
    try {
        ProgramFile file(programPath);
        if (!Plausible(entry, file.Size())) {
            return ExtractResult::Failed;
        }
        if (entry.compression == EntryCompression::Compressed) {
            Inflated inflated = InflateEntry(file, entry);
            if (inflated.result == ExtractResult::Failed ||
                !WriteFile(targetPath, inflated.bytes.data(), inflated.bytes.size())) {
                return ExtractResult::Failed;
            }
            return inflated.result;
        }
        std::ofstream target(targetPath, std::ios::binary | std::ios::trunc);
        if (!target) {
            return ExtractResult::Failed;
        }
        Bytes block(static_cast<size_t>(std::min(kCopyBlockSize, entry.unpackedSize)));
        for (int64_t done = 0; done < entry.unpackedSize;) {
            int64_t length = std::min(kCopyBlockSize, entry.unpackedSize - done);
            file.ReadInto(entry.position + done, block.data(), length);
            target.write(reinterpret_cast<const char*>(block.data()), length);
            done += length;
        }
        return target.flush() ? ExtractResult::Complete : ExtractResult::Failed;
    } catch (const std::exception&) {
        return ExtractResult::Failed;
    }
}

ExtractResult ExtractToStream(MemoryStream& stream, const std::string& programPath,
                              const EntryLocation& entry) {
    try {
        ProgramFile file(programPath);
        if (!Plausible(entry, file.Size())) {
            return ExtractResult::Failed;
        }
        size_t start = stream.data.size();
        ExtractResult result = ExtractResult::Complete;
        if (entry.compression == EntryCompression::Compressed) {
            Inflated inflated = InflateEntry(file, entry);
            if (inflated.result == ExtractResult::Failed) {
                return ExtractResult::Failed;
            }
            stream.data.insert(stream.data.end(), inflated.bytes.begin(), inflated.bytes.end());
            result = inflated.result;
        } else {
            stream.data.resize(start + static_cast<size_t>(entry.unpackedSize));
            try {
                file.ReadInto(entry.position, stream.data.data() + start, entry.unpackedSize);
            } catch (const std::exception&) {
                stream.data.resize(start);
                return ExtractResult::Failed;
            }
        }
        stream.position = start;
        return result;
    } catch (const std::exception&) {
        return ExtractResult::Failed;
    }
}

}  // namespace glimmerbox
