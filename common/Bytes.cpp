/*
 * Reads and writes little-endian integers and fixed-size text fields at byte offsets within a
 * span. Every access calls Require first, so a field reaching past the block throws FormatError
 * instead of touching memory outside it. Short strings are a length byte followed by their
 * capacity; padded fields are zero-filled.
 */
#include "common/Bytes.h"

#include <algorithm>

namespace glimmerbox {

namespace {

// Tests length against size - offset instead of offset + length, so a huge length cannot wrap
// around, and offset > size comes first so the subtraction cannot underflow. With size 8, offset 6
// and length 4, 4 > 2 throws.
void Require(size_t size, size_t offset, size_t length) {
    if (offset > size || length > size - offset) {
        throw FormatError("field at " + std::to_string(offset) + " of " + std::to_string(length) +
                          " bytes lies outside a block of " + std::to_string(size) + " bytes");
    }
}

}  // namespace

uint32_t LoadUInt32(std::span<const uint8_t> bytes, size_t offset) {
    Require(bytes.size(), offset, 4);
    // Least significant byte first: bytes 01 02 03 04 give 0x04030201.
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
           uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

int32_t LoadInt32(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<int32_t>(LoadUInt32(bytes, offset));
}

uint16_t LoadUInt16(std::span<const uint8_t> bytes, size_t offset) {
    Require(bytes.size(), offset, 2);
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint8_t LoadUInt8(std::span<const uint8_t> bytes, size_t offset) {
    Require(bytes.size(), offset, 1);
    return bytes[offset];
}

void StoreUInt32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
    Require(bytes.size(), offset, 4);
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void StoreInt32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
    StoreUInt32(bytes, offset, static_cast<uint32_t>(value));
}

void StoreUInt16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
    Require(bytes.size(), offset, 2);
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void StoreUInt8(std::span<uint8_t> bytes, size_t offset, uint8_t value) {
    Require(bytes.size(), offset, 1);
    bytes[offset] = value;
}

std::string LoadShortString(std::span<const uint8_t> bytes, size_t offset, size_t capacity) {
    // The field is capacity + 1 bytes, a length byte then the text; a stored length above capacity
    // is clamped to it.
    Require(bytes.size(), offset, capacity + 1);
    size_t length = std::min<size_t>(bytes[offset], capacity);
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
}

void StoreShortString(std::span<uint8_t> bytes, size_t offset, size_t capacity,
                      std::string_view text) {
    Require(bytes.size(), offset, capacity + 1);
    // Capped at 255 so the length fits its single byte.
    size_t length = std::min(text.size(), std::min<size_t>(capacity, 255));
    bytes[offset] = static_cast<uint8_t>(length);
    // Clears the whole field so no bytes of longer earlier text remain.
    std::fill(bytes.begin() + offset + 1, bytes.begin() + offset + 1 + capacity, 0);
    std::copy_n(text.begin(), length, bytes.begin() + offset + 1);
}

std::string LoadPaddedChars(std::span<const uint8_t> bytes, size_t offset, size_t length) {
    Require(bytes.size(), offset, length);
    const char* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    size_t used = 0;
    // Text ends at the first zero byte or at the field's end, since a full field has no
    // terminator.
    while (used < length && begin[used] != '\0') {
        ++used;
    }
    return std::string(begin, used);
}

void StorePaddedChars(std::span<uint8_t> bytes, size_t offset, size_t length,
                      std::string_view text) {
    Require(bytes.size(), offset, length);
    std::fill(bytes.begin() + offset, bytes.begin() + offset + length, 0);
    std::copy_n(text.begin(), std::min(length, text.size()), bytes.begin() + offset);
}

}  // namespace glimmerbox
