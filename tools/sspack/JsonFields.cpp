/*
 * Converts between manifest JSON values and record field values: 32-bit integers, colours,
 * Windows-1252 texts and effect selections. Each reader throws ManifestError with the caller's
 * `where` path when a value has the wrong type or range. An effect selection is a string holding
 * one char per effect code. EffectCodes turns it back into an array of numbers, and
 * EffectSelectionFromJson builds it from numbers or effect names. ColourFromJson reorders
 * "#RRGGBB" into the Windows byte order, with red lowest.
 */
#include "tools/sspack/JsonFields.h"

#include <limits>

#include "saver/trans/EffectCatalog.h"

namespace glimmerbox::sspack {

namespace {

// An integer as a 32-bit value, or 0 when it does not fit (nlohmann keeps positive numbers
// unsigned, negative ones signed).
int32_t SmallInteger(const Json& value) {
    // Unsigned and signed JSON numbers need different getters. For example, 4294967296 and
    // -2147483649 both give 0, so a number out of range is looked up as 0 instead of being wrapped
    // into range.
    if (value.is_number_unsigned()) {
        uint64_t n = value.get<uint64_t>();
        return n <= uint64_t(std::numeric_limits<int32_t>::max()) ? int32_t(n) : 0;
    }
    int64_t n = value.get<int64_t>();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()
               ? int32_t(n)
               : 0;
}

}  // namespace

Json EffectCodes(std::string_view selection) {
    Json codes = Json::array();
    // Each char is made unsigned first, so a code above 127 prints as a positive number.
    for (char c : selection) {
        codes.push_back(static_cast<unsigned char>(c));
    }
    return codes;
}

std::string EffectSelectionFromJson(const Json& value, const std::string& where) {
    if (!value.is_array()) {
        throw ManifestError(where + " must be an array of effect numbers or names");
    }
    std::string selection;
    for (const Json& code : value) {
        int32_t effect = 0;
        if (code.is_string()) {
            std::optional<int32_t> named = FindEffectByName(code.get<std::string>());
            if (!named) {
                throw ManifestError(where + ": \"" + code.get<std::string>() +
                                    "\" is not the name of an effect");
            }
            effect = *named;
        } else if (code.is_number_integer() && FindEffect(SmallInteger(code))) {
            effect = SmallInteger(code);
        } else {
            throw ManifestError(where + ": " + code.dump() + " is not an effect number 1-" +
                                std::to_string(EffectCatalog().size()) + " or an effect name");
        }
        // Each effect becomes one char of the selection, in the array's order, and repeats are
        // kept.
        selection += static_cast<char>(effect);
    }
    return selection;
}

std::string TextFromJson(const Json& value, const std::string& where, size_t limit) {
    if (!value.is_string()) {
        throw ManifestError(where + " must be a string");
    }
    // The limit applies to the converted bytes, one per character, not to the UTF-8 length: "é" is
    // two UTF-8 bytes but counts as one.
    std::optional<std::string> text = Utf8ToWindows1252(value.get<std::string>());
    if (!text) {
        throw ManifestError(where + " holds characters that Windows-1252 cannot write");
    }
    if (text->size() > limit) {
        throw ManifestError(where + " is longer than " + std::to_string(limit) + " characters");
    }
    return *text;
}

uint32_t ColourFromJson(const Json& value, const std::string& where) {
    // A non-negative number up to 0xFFFFFFFF is taken unchanged as a Windows colour. nlohmann does
    // not mark negative numbers as unsigned, so they fall through to the error.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= 0xFFFFFFFFu) {
        return static_cast<uint32_t>(value.get<uint64_t>());
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        if (text.size() == 7 && text[0] == '#' &&
            text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            // Reordered so that red sits in the low byte: "#FF8000" gives 0x0080FF.
            uint32_t rgb = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
            uint32_t red = rgb >> 16 & 0xFF;
            uint32_t green = rgb >> 8 & 0xFF;
            uint32_t blue = rgb & 0xFF;
            return red | green << 8 | blue << 16;
        }
    }
    throw ManifestError(where + " must be a colour value or \"#RRGGBB\"");
}

int32_t IntegerFromJson(const Json& value, const std::string& where) {
    // Rejects floats, booleans and any number outside -2147483648 to 2147483647.
    if (!value.is_number_integer() || value.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
        value.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        throw ManifestError(where + " must be a 32-bit integer");
    }
    return static_cast<int32_t>(value.get<int64_t>());
}

}  // namespace glimmerbox::sspack
