/*
 * Turns raw text into what the renderer draws. SplitLines breaks it into lines, ApplyPrefix
 * removes '&' prefixes and records which shown bytes are underlined, and DecodeText maps bytes to
 * characters through Windows-1252 or the Symbol table. Each step keeps one character per shown
 * byte, so the positions ApplyPrefix records index the decoded text directly.
 */
#include "gfx/text/TextLines.h"

#include "common/Windows1252.h"
#include "gfx/text/SymbolEncoding.h"

namespace glimmerbox {

// CR, LF and CRLF each end a line: "a\r\nb\n" gives "a" and "b"; a trailing break adds no empty
// line, and "" gives none.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// "&File" shows "File" with byte 0 underlined, and "&&" shows a single '&' with no mark.
PrefixedLine ApplyPrefix(std::string_view text, PrefixMode mode) {
    PrefixedLine line;
    if (mode == PrefixMode::Plain) {
        line.shown = std::string(text);
        return line;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            line.shown += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            break;  // a lone "&" at the end shows nothing
        }
        ++i;
        if (text[i] != '&') {
            line.underlined.push_back(line.shown.size());
        }
        line.shown += text[i];
    }
    return line;
}

std::u32string DecodeText(std::string_view bytes, bool symbolFont) {
    std::u32string out;
    out.reserve(bytes.size());
    if (symbolFont) {
        for (char c : bytes) {
            out += SymbolToUnicode(uint8_t(c));
        }
        return out;
    }
    // Every Windows-1252 byte becomes exactly one character, so the UTF-8 is read back one
    // sequence per byte.
    std::string utf8 = Windows1252ToUtf8(bytes);
    // Each lead byte sets the sequence length and its payload bits, and each continuation byte
    // adds six more bits.
    for (size_t i = 0; i < utf8.size();) {
        uint8_t lead = uint8_t(utf8[i]);
        char32_t c = lead;
        size_t length = 1;
        if (lead >= 0xF0) {
            c = lead & 0x07;
            length = 4;
        } else if (lead >= 0xE0) {
            c = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            c = lead & 0x1F;
            length = 2;
        }
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
        }
        out += c;
        i += length;
    }
    return out;
}

}  // namespace glimmerbox
