/*
 * Writes a registry tree as REGEDIT4 text and reads such text back into a tree. Writing emits the
 * header, then each key as a bracketed path under the root name, followed by its name=data lines.
 * For each value FormatValue picks a quoted string, a dword, or a hex list wrapped with backslash
 * continuations. Reading splits the text into logical lines, with continuations rejoined, and
 * requires the REGEDIT4 header first. After that each line is a comment, a key header or a value
 * whose data ParseData reads. The first bad line stops the parse, and its number goes into the
 * error text.
 */
#include "platform/shared/Regedit4.h"

#include <cstdio>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

// ParseData turns hex(N): data carrying these type numbers back into String or Dword values; type
// 3 is written as plain "hex:".
constexpr uint32_t kStringType = 1;
constexpr uint32_t kBinaryType = 3;
constexpr uint32_t kDwordType = 4;

// Any byte outside space through tilde, tabs and non-ASCII included, makes FormatValue write the
// string as hex(1): instead of quoting it.
bool IsPrintableAscii(std::string_view text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) {
            return false;
        }
    }
    return true;
}

// Only backslash and double quote are escaped. ParseQuoted undoes exactly this by taking the byte
// after any backslash literally.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// lineLength starts at the prefix length, and a line breaks once it passes 74 characters. For
// "hex:" each byte adds 3, so the first line holds 24 bytes (4 + 72 = 76). A break only follows a
// comma, never the last byte, so the list never ends in a backslash. After a break the two-space
// indent restarts the count at 2.
std::string HexBytes(std::string_view prefix, std::string_view bytes) {
    std::string out(prefix);
    size_t lineLength = out.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        // Two hex digits and the terminating NUL fit in the 4 bytes.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        out += hex;
        lineLength += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++lineLength;
            if (lineLength > 74) {
                out += "\\\n  ";
                lineLength = 2;
            }
        }
    }
    return out;
}

std::string FormatValue(const RegistryValue& value) {
    switch (value.type) {
        case RegistryValueType::Dword: {
            char text[16];
            // "dword:" and eight hex digits take 14 characters, which with the NUL fits in 16.
            std::snprintf(text, sizeof text, "dword:%08x", value.number);
            return text;
        }
        case RegistryValueType::String:
            if (IsPrintableAscii(value.bytes)) {
                return Quote(value.bytes);
            }
            // A NUL is appended as the string's terminator. When the value is read back, ParseData
            // cuts at the first NUL.
            return HexBytes("hex(1):", value.bytes + std::string(1, '\0'));
        case RegistryValueType::Other:
            if (value.otherType == kBinaryType) {
                return HexBytes("hex:", value.bytes);
            }
            char prefix[24];  // the type number is written in hexadecimal, as "hex(b):"
            std::snprintf(prefix, sizeof prefix, "hex(%x):", value.otherType);
            return HexBytes(prefix, value.bytes);
    }
    return {};
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view text, size_t& pos) {
    std::string out;
    // Skips the opening quote, which the caller has already checked for.
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') {
            return out;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the quote open.
            if (pos >= text.size()) {
                return std::nullopt;
            }
            out += text[pos++];
        } else {
            out += c;
        }
    }
    // Running off the end without a closing quote fails.
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Spaces and tabs are dropped first, so continuation indents and "01, 02" both parse. What remains
// must be pairs of hex digits separated by single commas, with no trailing comma. An empty list
// gives zero bytes.
std::optional<std::string> ParseHexList(std::string_view text) {
    std::string bytes;
    std::string cleaned;
    for (char c : text) {
        if (c != ' ' && c != '\t') {
            cleaned += c;
        }
    }
    if (cleaned.empty()) {
        return bytes;
    }
    size_t pos = 0;
    while (true) {
        if (pos + 2 > cleaned.size()) {
            return std::nullopt;
        }
        int high = HexDigit(cleaned[pos]);
        int low = HexDigit(cleaned[pos + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        pos += 2;
        if (pos == cleaned.size()) {
            return bytes;
        }
        if (cleaned[pos] != ',') {
            return std::nullopt;
        }
        ++pos;
    }
}

std::optional<RegistryValue> ParseData(std::string_view data) {
    if (!data.empty() && data.front() == '"') {
        size_t pos = 0;
        std::optional<std::string> text = ParseQuoted(data, pos);
        if (!text || pos != data.size()) {
            return std::nullopt;
        }
        // A registry string ends at its first NUL, however the file was edited.
        return RegistryValue::String(text->substr(0, text->find('\0')));
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        // At most eight digits, so the number always fits in 32 bits.
        if (digits.empty() || digits.size() > 8) {
            return std::nullopt;
        }
        uint32_t number = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) {
                return std::nullopt;
            }
            number = number * 16 + static_cast<uint32_t>(d);
        }
        return RegistryValue::Dword(number);
    }
    uint32_t type = kBinaryType;
    std::string_view list;
    if (data.starts_with("hex:")) {
        list = data.substr(4);
    } else if (data.starts_with("hex(")) {
        size_t close = data.find("):");
        // The type in the parentheses must be one to eight hex digits, so close must lie between 5
        // and 12.
        if (close == std::string_view::npos || close == 4 || close > 12) {
            return std::nullopt;
        }
        type = 0;
        for (char c : data.substr(4, close - 4)) {
            int d = HexDigit(c);
            if (d < 0) {
                return std::nullopt;
            }
            type = type * 16 + static_cast<uint32_t>(d);
        }
        list = data.substr(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<std::string> bytes = ParseHexList(list);
    if (!bytes) {
        return std::nullopt;
    }
    // hex(1): becomes a String again, cut at its first NUL.
    if (type == kStringType) {
        size_t end = bytes->find('\0');
        return RegistryValue::String(bytes->substr(0, end));
    }
    // hex(4): with exactly four bytes is read little-endian: "78,56,34,12" builds 0x12, 0x1234,
    // 0x123456 and then 0x12345678. Any other length stays an Other value of type 4.
    if (type == kDwordType && bytes->size() == 4) {
        uint32_t number = 0;
        for (int i = 3; i >= 0; --i) {
            number = number << 8 | static_cast<unsigned char>((*bytes)[i]);
        }
        return RegistryValue::Dword(number);
    }
    RegistryValue value;
    value.type = RegistryValueType::Other;
    value.otherType = type;
    value.bytes = std::move(*bytes);
    return value;
}

// Hands each logical line to `take(lineNo, line)`, in order, until it returns false: a hex list
// ending in a backslash goes on in the next line and is joined with it; every other line is a
// view into the text. A settings file may hold a hundred thousand values, so lines are not
// copied one by one.
template <typename Take>
void ForEachLogicalLine(std::string_view text, Take&& take) {
    std::string joined;  // a continued line, joined so far
    size_t joinedLine = 0;
    size_t lineNo = 0;
    size_t start = 0;
    // The <= hands over a final line that has no newline. A text ending in a newline yields one
    // last empty line, which the reader skips.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Trimming CR, spaces and tabs lets CRLF files parse, and it lets a backslash followed by
        // blanks still count as a continuation.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (!joined.empty()) {
            // The continuation's leading indent is dropped before it is appended.
            size_t first = line.find_first_not_of(" \t");
            if (first != std::string_view::npos) {
                joined.append(line.substr(first));
            }
        }
        std::string_view logical = joined.empty() ? line : std::string_view(joined);
        // Only lines containing "=hex" continue. Because the test runs on the joined text, a
        // continued piece may itself continue.
        if (!logical.empty() && logical.back() == '\\' &&
            logical.find("=hex") != std::string_view::npos) {
            if (joined.empty()) {
                joined.assign(line);
                joinedLine = lineNo;
            }
            // The backslash is dropped so the pieces join directly at the comma before it.
            joined.pop_back();
            continue;
        }
        // A joined line is reported under the number of its first physical line.
        if (!take(joined.empty() ? lineNo : joinedLine, logical)) {
            return;
        }
        joined.clear();
    }
    // A text that ends in the middle of a continuation still hands over what was joined.
    if (!joined.empty()) {
        take(joinedLine, std::string_view(joined));
    }
}

}  // namespace

// Keys are written in the order Keys() yields them, and each key's values in their stored order.
// The root key has an empty path and is written as the bare root name. The default value, whose
// name is empty, is written as @.
std::string ToRegedit4(const RegistryTree& tree, std::string_view rootName) {
    std::string out = "REGEDIT4\n";
    for (const auto& [lower, key] : tree.Keys()) {
        out += "\n[";
        out += rootName;
        if (!key.path.empty()) {
            out += '\\';
            out += key.path;
        }
        out += "]\n";
        for (const auto& [name, value] : key.values) {
            out += name.empty() ? std::string("@") : Quote(name);
            out += '=';
            out += FormatValue(value);
            out += '\n';
        }
    }
    return out;
}

std::optional<RegistryTree> FromRegedit4(std::string_view text, std::string_view rootName,
                                         std::string* error) {
    RegistryTree tree;
    RegistryTree::Key* current = nullptr;
    bool sawHeader = false;
    std::string failure;
    size_t failureLine = 0;
    // fail records the line and the reason and returns false, which stops ForEachLogicalLine at
    // that line.
    auto fail = [&](size_t line, std::string why) {
        failureLine = line;
        failure = std::move(why);
        return false;
    };
    ForEachLogicalLine(text, [&](size_t lineNo, std::string_view line) {
        // Blank and ;-comment lines are skipped anywhere, even before the header.
        if (line.empty() || line.front() == ';') {
            return true;
        }
        if (!sawHeader) {
            if (line != "REGEDIT4") {
                return fail(lineNo, "the file does not start with REGEDIT4");
            }
            sawHeader = true;
            return true;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                return fail(lineNo, "a key line must end in ]");
            }
            std::string_view path = line.substr(1, line.size() - 2);
            // The path must start with the root name, in any case, followed by either nothing or a
            // backslash. With root "HKCU", "[hkcu\Software]" is kept as a key named Software,
            // "[HKCU]" is the root key, and "[HKCUX]" is refused.
            if (!EqualsIgnoreCase(path.substr(0, rootName.size()), rootName) ||
                (path.size() > rootName.size() && path[rootName.size()] != '\\')) {
                return fail(lineNo, "the key does not belong to " + std::string(rootName));
            }
            // The rest keeps its leading backslash, which Ensure normalizes away. A key header
            // that repeats gets the existing key, so the values of both sections merge.
            current = &tree.Ensure(path.substr(rootName.size()));
            return true;
        }
        if (current == nullptr) {
            return fail(lineNo, "a value comes before any key");
        }
        std::string name;
        size_t pos = 0;
        // @ stands for the default value, whose name stays empty.
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            std::optional<std::string> quoted = ParseQuoted(line, pos);
            if (!quoted) {
                return fail(lineNo, "unterminated value name");
            }
            name = std::move(*quoted);
        } else {
            return fail(lineNo, "neither a key nor a value");
        }
        if (pos >= line.size() || line[pos] != '=') {
            return fail(lineNo, "a value name must be followed by =");
        }
        std::optional<RegistryValue> value = ParseData(line.substr(pos + 1));
        if (!value) {
            return fail(lineNo, "value data not understood");
        }
        // A repeated name, in any case, replaces the earlier value but keeps the first name's
        // spelling.
        RegistryTree::SetValue(*current, name, *value);
        return true;
    });
    if (failure.empty() && !sawHeader) {
        fail(0, "the file is empty");
    }
    if (!failure.empty()) {
        if (error) {
            *error = "line " + std::to_string(failureLine) + ": " + failure;
        }
        return std::nullopt;
    }
    return tree;
}

}  // namespace glimmerbox
