/*
 * Assembles package bytes by hand. The program bytes come first, then sections 1 to 11 in number
 * order (absent ones skipped), then an optional named-data section, a 520-byte header and a
 * trailing marker. The header receives little-endian 32-bit section sizes at fixed offsets. The
 * caller's integers and bytes are applied afterwards and may overwrite any offset, size fields
 * included, so a test can write inconsistent values on purpose. Deflate, StringBlock and Record840
 * produce content that tests put into sections.
 */
#include "tests/support/HandPackage.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace glimmerbox::testing {

namespace {

// Little-endian; the caller must have sized out to at least offset+4.
void Put32(Bytes& out, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// Header offsets of the size fields of sections 1 to 11.
constexpr uint32_t kSizeOffsets[12] = {0, 60, 44, 56, 68, 80, 28, 40, 84, 32, 48, 52};

}  // namespace

Bytes Deflate(const Bytes& bytes) {
    // compressBound gives the worst-case output size, so one compress call suffices; out is then
    // shrunk to the real length.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    Bytes out(length);
    if (compress(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    out.resize(length);
    return out;
}

Bytes HandPackage::StringBlock(const std::vector<std::string>& strings) {
    Bytes out;
    // Always twenty entries, each a 16-bit little-endian length followed by the text. Missing
    // strings become empty, strings past twenty are dropped, and lengths above 65535 wrap.
    for (size_t i = 0; i < 20; ++i) {
        std::string text = i < strings.size() ? strings[i] : std::string();
        out.push_back(static_cast<uint8_t>(text.size()));
        out.push_back(static_cast<uint8_t>(text.size() >> 8));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

Bytes HandPackage::Record840(int32_t offset, int32_t unpacked, int32_t stored,
                             const std::string& ext) {
    Bytes record(840, 0);
    Put32(record, 0, offset);
    Put32(record, 4, unpacked);
    Put32(record, 8, stored);
    // At most five bytes of ext are copied; the rest of the record stays zero.
    std::copy_n(ext.begin(), std::min<size_t>(ext.size(), 5), record.begin() + 12);
    return record;
}

Bytes HandPackage::Build(const Bytes& program) const {
    Bytes out = program;
    size_t packageStart = out.size();
    for (int no = 1; no <= 11; ++no) {
        auto found = sections.find(no);
        if (found != sections.end()) {
            out.insert(out.end(), found->second.begin(), found->second.end());
        }
    }
    if (writeNamedSection) {
        Bytes count(4);
        Put32(count, 0, static_cast<int32_t>(named.size()));
        out.insert(out.end(), count.begin(), count.end());
        // Positions are offsets into the data area that follows all records; entries of 3 and 5
        // bytes get positions 0 and 3.
        int32_t position = 0;
        Bytes area;
        for (const Named& entry : named) {
            Bytes record(28, 0);
            // Names are cut to 16 bytes; the length byte comes first and bytes 17 to 19 stay zero.
            record[0] = static_cast<uint8_t>(std::min<size_t>(entry.storedName.size(), 16));
            std::copy_n(entry.storedName.begin(), record[0], record.begin() + 1);
            Put32(record, 20, position);
            Put32(record, 24, static_cast<int32_t>(entry.data.size()));
            out.insert(out.end(), record.begin(), record.end());
            area.insert(area.end(), entry.data.begin(), entry.data.end());
            position += static_cast<int32_t>(entry.data.size());
        }
        out.insert(out.end(), area.begin(), area.end());
    }
    Bytes header(520, 0);
    Put32(header, 64, 4);
    for (int no = 1; no <= 11; ++no) {
        auto found = sections.find(no);
        Put32(header, kSizeOffsets[no],
              found == sections.end() ? 0 : static_cast<int32_t>(found->second.size()));
    }
    // Applied after the sizes so overrides win; single bytes go last, over the integers.
    for (const auto& [offset, value] : integers) {
        Put32(header, offset, value);
    }
    for (const auto& [offset, value] : bytes) {
        header[offset] = value;
    }
    // Offset 0 holds the length from the package start to the end of the marker: sections, named
    // data, the 520-byte header and the 10-byte marker.
    Put32(header, 0, static_cast<int32_t>(out.size() - packageStart + 530));
    out.insert(out.end(), header.begin(), header.end());
    const std::string marker = "RERUzu.sig";
    out.insert(out.end(), marker.begin(), marker.end());
    return out;
}

}  // namespace glimmerbox::testing
