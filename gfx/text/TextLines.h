#pragma once
// The parts of text drawing that need no font: splitting at line breaks, the & prefix rule,
// and Windows-1252 bytes to characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/text/TextRenderer.h"

namespace glimmerbox {

// Lines split at CR LF, CR or LF; an empty text has no lines, a final line break ends the
// last line without starting another.
std::vector<std::string_view> SplitLines(std::string_view text);

struct PrefixedLine {
    std::string shown;               // the characters to draw
    std::vector<size_t> underlined;  // positions in `shown` that the rule underlines
};
PrefixedLine ApplyPrefix(std::string_view text, PrefixMode mode);

// Windows-1252 bytes as Unicode characters. With symbolFont, the bytes are codes of the
// Symbol font's own encoding instead.
std::u32string DecodeText(std::string_view bytes, bool symbolFont);

}  // namespace glimmerbox
