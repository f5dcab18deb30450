#pragma once
// A package assembled byte by byte with the format's literal offsets, independent of the
// project's own writer and field tables: what any correct writer of the format could produce.
// Tests use it to check that the reader (and sspack inspect) follow the format, not our writer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Bytes.h"

namespace glimmerbox::testing {

Bytes Deflate(const Bytes& bytes);

class HandPackage {
  public:
    // Raw section contents, by section number 1 to 11; section 12 is built from `named`.
    std::map<int, Bytes> sections;
    // Header fields as (offset, value) pairs, written after the section sizes.
    std::map<uint32_t, int32_t> integers;
    std::map<uint32_t, uint8_t> bytes;
    // Named data: names as stored (the caller pads or not), data in order.
    struct Named {
        std::string storedName;
        Bytes data;
    };
    std::vector<Named> named;
    bool writeNamedSection = true;

    // The string block of twenty strings.
    static Bytes StringBlock(const std::vector<std::string>& strings);
    // An 840-byte item (or melody) record with the entry reference and a 5-byte extension.
    static Bytes Record840(int32_t offset, int32_t unpacked, int32_t stored,
                           const std::string& ext);

    // The program bytes, then the sections, header and marker. Section sizes in the header are
    // those of the sections given (the counts must be set by the caller in `integers`).
    Bytes Build(const Bytes& program) const;
};

}  // namespace glimmerbox::testing
