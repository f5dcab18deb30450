/*
 * Turns what pugixml hands over into the show's texts. ElementText gathers an element's content as
 * plain text or as re-serialized markup, Utf8ToShowText converts that UTF-8 sequence by sequence
 * into Windows-1252, and AddressFromFeed percent-encodes addresses. ElementText cuts at four times
 * kMaxFeedFieldBytes, which leaves the later conversion enough input to reach its own limit.
 */
#include "saver/net/FeedText.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/TextUtil.h"
#include "common/Windows1252.h"

namespace glimmerbox {

namespace {

// The length of the UTF-8 sequence that starts at `lead`, 0 for a byte that cannot start one.
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 start only overlong forms, and 0xF5 and up lie beyond U+10FFFF, so they give
    // 0, as the continuation bytes 0x80 to 0xBF do.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Appends each chunk that pugixml prints to the string it refers to, so that string must outlive
// the writer.
class StringWriter : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

}  // namespace

std::string Utf8ToShowText(std::string_view utf8) {
    std::string out;
    out.reserve(std::min(utf8.size(), kMaxFeedFieldBytes));
    for (size_t i = 0; i < utf8.size() && out.size() < kMaxFeedFieldBytes;) {
        size_t length = SequenceLength(static_cast<uint8_t>(utf8[i]));
        if (length == 1) {
            out += utf8[i++];
            continue;
        }
        // A stray byte, or a sequence cut off by the end of the input, gives one "?" per byte; a
        // complete sequence such as C3 A9 goes whole to Utf8ToWindows1252.
        if (length == 0 || i + length > utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        std::optional<std::string> converted = Utf8ToWindows1252(utf8.substr(i, length));
        out += converted ? *converted : std::string("?");
        i += length;
    }
    return out;
}

std::string AddressFromFeed(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string trimmed = Trim(utf8);
    std::string out;
    for (char c : trimmed.substr(0, kMaxFeedFieldBytes)) {
        auto byte = static_cast<uint8_t>(c);
        // A blank inside becomes "%20" and UTF-8 C3 A9 becomes "%C3%A9"; the cut at
        // kMaxFeedFieldBytes comes before encoding, so the result can be up to three times longer.
        if (byte > 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string ElementText(const pugi::xml_node& element) {
    std::string text;
    bool markup = false;
    // One element child anywhere makes every child, text ones included, be printed as raw markup.
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
            markup = true;
            break;
        }
    }
    for (pugi::xml_node child : element.children()) {
        if (markup) {
            StringWriter writer(text);
            child.print(writer, "", pugi::format_raw);
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
        // Feeds are small next to the field limit; a huge one is cut here, before any further
        // copy, with room for the widest characters.
        if (text.size() > 4 * kMaxFeedFieldBytes) {
            // The cut can split a UTF-8 sequence; Utf8ToShowText then turns that tail into "?".
            text.resize(4 * kMaxFeedFieldBytes);
            break;
        }
    }
    return text;
}

bool DeclaresWindows1252(std::string_view document) {
    if (document.substr(0, 5) != "<?xml") {
        return false;
    }
    std::string_view head = document.substr(0, 256);
    std::string declaration = AsciiLower(head.substr(0, head.find("?>")));
    return declaration.find("windows-1252") != std::string::npos ||
           declaration.find("cp1252") != std::string::npos;
}

std::string_view LocalName(const pugi::xml_node& node) {
    std::string_view name = node.name();
    size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace glimmerbox
