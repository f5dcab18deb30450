#pragma once
// Little-endian fields of the stored formats, read and written byte by byte so that no struct
// layout or host byte order leaks into a file. Every access is bounds-checked and throws
// FormatError, which the readers turn into their own failure paths.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

using Bytes = std::vector<uint8_t>;

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

int32_t LoadInt32(std::span<const uint8_t> bytes, size_t offset);
uint32_t LoadUInt32(std::span<const uint8_t> bytes, size_t offset);
uint16_t LoadUInt16(std::span<const uint8_t> bytes, size_t offset);
uint8_t LoadUInt8(std::span<const uint8_t> bytes, size_t offset);

void StoreInt32(std::span<uint8_t> bytes, size_t offset, int32_t value);
void StoreUInt32(std::span<uint8_t> bytes, size_t offset, uint32_t value);
void StoreUInt16(std::span<uint8_t> bytes, size_t offset, uint16_t value);
void StoreUInt8(std::span<uint8_t> bytes, size_t offset, uint8_t value);

// A short string of capacity n occupies n + 1 bytes: a length byte, then up to n characters.
// A length byte above the capacity is clamped, as a reader of the fixed record can see no more.
std::string LoadShortString(std::span<const uint8_t> bytes, size_t offset, size_t capacity);
// Cuts the text to the capacity; the unused bytes are set to zero.
void StoreShortString(std::span<uint8_t> bytes, size_t offset, size_t capacity,
                      std::string_view text);

// A fixed field of n characters, zero-padded and not terminated when full.
std::string LoadPaddedChars(std::span<const uint8_t> bytes, size_t offset, size_t length);
void StorePaddedChars(std::span<uint8_t> bytes, size_t offset, size_t length,
                      std::string_view text);

}  // namespace glimmerbox
