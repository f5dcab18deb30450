#pragma once
// Texts in packages, item records and the registry are Windows-1252 bytes; tools and Linux
// file names speak UTF-8. These are the only conversions between the two.

#include <optional>
#include <string>
#include <string_view>

namespace glimmerbox {

// Every byte has a meaning; the five bytes Windows-1252 leaves undefined map to the C1 controls
// of the same value, as Windows itself does, so the conversion never loses a byte.
std::string Windows1252ToUtf8(std::string_view text);

// Fails on malformed UTF-8 or a character Windows-1252 cannot hold.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

}  // namespace glimmerbox
