/*
 * Converts byte by byte through a table of the 32 bytes 0x80 to 0x9F; every other byte stands for
 * the code point of the same value. Every code point this can give is below 0x10000, so UTF-8
 * output needs at most three bytes. Encoding decodes and checks one UTF-8 sequence at a time and
 * then looks its code point up in reverse. Any failure gives nothing rather than a partial text.
 */
#include "common/Windows1252.h"

#include <array>
#include <cstdint>

namespace glimmerbox {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<uint8_t> ByteOf(char32_t cp) {
    // ASCII and 0xA0 to 0xFF map straight back. A code point from 0x80 to 0x9F is accepted only
    // where the table holds it, and index i gives byte 0x80 + i. So the five undefined bytes
    // round-trip, while other C1 controls fail.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<uint8_t>(cp);
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        AppendUtf8(out, CodePointOf(static_cast<uint8_t>(c)));
    }
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        char32_t cp = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // Checks that enough bytes remain before reading the continuation bytes; i is below the
        // size here, so the subtraction cannot wrap.
        if (extra > text.size() - i - 1) {
            return std::nullopt;
        }
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallestOfLength[] = {0, 0x80, 0x800, 0x10000};
        // Rejects a longer form than needed, such as C0 80, whose value 0 is below 0x80, the least
        // a two-byte form may carry. Four-byte forms pass this test but always fail the lookup
        // below.
        if (cp < kSmallestOfLength[extra]) {
            return std::nullopt;  // overlong form
        }
        i += extra + 1;
        std::optional<uint8_t> byte = ByteOf(cp);
        if (!byte) {
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

}  // namespace glimmerbox
