#pragma once
// Byte-string helpers with the classic program's semantics: case changes and comparisons touch
// ASCII letters only, and trimming removes blanks and control characters at both ends.

#include <optional>
#include <string>
#include <string_view>

namespace glimmerbox {

std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);

// Removes characters with codes up to 32 (blanks and controls) from both ends.
std::string Trim(std::string_view text);

// A whole decimal integer with an optional sign and no surrounding text; nothing when the text
// is not a number or does not fit 32 bits.
std::optional<int32_t> ParseInt32(std::string_view text);

// A file name's extension with its dot ("photo.JPG" gives ".JPG"); empty when the last name of
// the path has none.
std::string_view ExtensionOfPath(std::string_view path);

// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace glimmerbox
