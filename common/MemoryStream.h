#pragma once
// A growable block of bytes with a read position, the in-memory stream entries are
// extracted into and pictures are decoded from.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/Bytes.h"

namespace glimmerbox {

struct MemoryStream {
    Bytes data;
    size_t position = 0;

    void Clear() {
        data.clear();
        position = 0;
    }
    std::span<const uint8_t> Remaining() const {
        return std::span<const uint8_t>(data).subspan(std::min(position, data.size()));
    }
};

}  // namespace glimmerbox
