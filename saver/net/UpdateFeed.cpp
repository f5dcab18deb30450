#include "saver/net/UpdateFeed.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>

#include "common/TextUtil.h"
#include "common/Windows1252.h"
#include "saver/net/FeedText.h"

namespace glimmerbox {

namespace {

constexpr size_t kMaxFileNameBytes = 200;
// A longer "extension" is part of the name and is cut with it.
constexpr size_t kMaxExtensionBytes = 16;

bool IsDeviceName(std::string_view upperStem) {
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upperStem == device) {
            return true;
        }
    }
    return upperStem.size() == 4 &&
           (upperStem.starts_with("COM") || upperStem.starts_with("LPT")) && upperStem[3] >= '0' &&
           upperStem[3] <= '9';
}

// The first child element of that exact name; a missing one reads as empty text.
pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
    return parent.child(name);
}

std::string TextOf(const pugi::xml_node& element) {
    return element ? Utf8ToShowText(ElementText(element)) : std::string();
}

std::string AttributeOf(const pugi::xml_node& element, const char* name) {
    return Utf8ToShowText(element.attribute(name).value());
}

// A caption flag is set when its attribute is missing or says exactly "no"; any other value,
// "yes" included, clears it. Feeds written for this format rely on that reading, odd as it is.
bool FlagOf(const pugi::xml_node& element, const char* name) {
    pugi::xml_attribute attribute = element.attribute(name);
    return !attribute || std::string_view(attribute.value()) == "no";
}

TUpdateCommand CommandOf(const pugi::xml_node& item) {
    TUpdateCommand command;
    command.Command = AsciiLower(Trim(TextOf(Child(item, "command"))));
    pugi::xml_node url = Child(item, "url");
    command.Url = url ? AddressFromFeed(ElementText(url)) : std::string();
    command.FileName = FileNameOfUrl(command.Url);

    ItemAttributes& a = command.Attributes;
    pugi::xml_node caption = Child(item, "caption");
    a.caption = TextOf(caption);
    a.labelposition = AttributeOf(caption, "labelposition");
    a.fontcolor = AttributeOf(caption, "fontcolor");
    a.labelx = AttributeOf(caption, "labelx");
    a.labely = AttributeOf(caption, "labely");
    a.labelbg = AttributeOf(caption, "fontbg");
    a.labeltransparent = FlagOf(caption, "transparent");
    a.labelantialiased = FlagOf(caption, "antialiased");
    a.labelshadow = FlagOf(caption, "shadow");
    a.fontname = AttributeOf(caption, "fontname");
    a.fontsize = AttributeOf(caption, "fontsize");
    a.fontitalic = FlagOf(caption, "italic");
    a.fontbold = FlagOf(caption, "bold");
    pugi::xml_node imagesize = Child(item, "imagesize");
    a.imagesize = TextOf(imagesize);
    a.imagepos = AttributeOf(imagesize, "position");
    return command;
}

size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
    size_t found = text.find(end, from);
    return found == std::string_view::npos ? std::string_view::npos : found + end.size();
}

// Whether the element whose start tag begins at `start` (its "<") is closed before `end`.
// Reading the source is the only way to tell: a parser that stops at a fault keeps the
// elements it had opened, complete or not.
bool ClosedBefore(std::string_view text, size_t start, size_t end, std::string_view name) {
    end = std::min(end, text.size());
    int32_t depth = 0;
    size_t at = start;
    while (at < end) {
        size_t open = text.find('<', at);
        if (open == std::string_view::npos || open >= end) {
            return false;
        }
        std::string_view rest = text.substr(open);
        if (rest.starts_with("<!--")) {
            at = SkipPast(text, open + 4, "-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            at = SkipPast(text, open + 9, "]]>");
            continue;
        }
        if (rest.starts_with("<?") || rest.starts_with("<!")) {
            at = SkipPast(text, open + 2, ">");
            continue;
        }
        bool closing = rest.starts_with("</");
        size_t nameStart = open + (closing ? 2 : 1);
        // The tag's end, past any ">" inside quoted attribute values.
        size_t close = nameStart;
        char quote = '\0';
        while (close < end && (quote != '\0' || text[close] != '>')) {
            if (quote == '\0' && (text[close] == '"' || text[close] == '\'')) {
                quote = text[close];
            } else if (text[close] == quote) {
                quote = '\0';
            }
            ++close;
        }
        if (close >= end) {
            return false;
        }
        std::string_view tagName = text.substr(nameStart, name.size());
        char after = nameStart + name.size() < text.size() ? text[nameStart + name.size()] : '\0';
        bool named = tagName == name && (after == '>' || after == '/' || after == ' ' ||
                                         after == '\t' || after == '\r' || after == '\n');
        if (named) {
            bool selfClosing = !closing && text[close - 1] == '/';
            if (closing) {
                --depth;
            } else if (!selfClosing) {
                ++depth;
            }
            if (depth <= 0) {
                return true;
            }
        }
        at = close + 1;
    }
    return false;
}

}  // namespace

UpdateFeed ParseUpdateFeed(std::string_view document) {
    UpdateFeed feed;
    if (document.size() > kMaxUpdateFeedBytes) {
        feed.error = true;
        return feed;
    }
    std::string converted;
    std::string_view source = document;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (DeclaresWindows1252(document)) {
        converted = Windows1252ToUtf8(document);
        source = converted;
        encoding = pugi::encoding_utf8;
    }
    // The document type declaration is skipped, never read: no entity of it is expanded.
    constexpr unsigned kOptions = pugi::parse_default & ~pugi::parse_doctype;
    pugi::xml_document xml;
    pugi::xml_parse_result parsed =
        xml.load_buffer(source.data(), source.size(), kOptions, encoding);
    feed.error = !parsed;
    pugi::xml_node items = xml.document_element();
    if (std::string_view(items.name()) != "items") {
        feed.error = true;
        return feed;
    }
    // Offsets into the source hold only when pugixml read it as it is.
    bool offsetsUsable = parsed.encoding == pugi::encoding_utf8;
    for (pugi::xml_node item = items.child("item"); item; item = item.next_sibling("item")) {
        if (feed.commands.size() >= kMaxUpdateCommands) {
            break;
        }
        if (!parsed) {
            // Only the last element before the fault can be unfinished; an item cut off inside
            // its address must not become a command for another file.
            bool complete = false;
            if (offsetsUsable && item.offset_debug() > 0 && parsed.offset > 0) {
                // pugixml reports the character it stopped at, which at the end of a cut
                // document is the last one read.
                complete = ClosedBefore(source, static_cast<size_t>(item.offset_debug() - 1),
                                        static_cast<size_t>(parsed.offset) + 1, "item");
            } else {
                complete = static_cast<bool>(item.next_sibling());
            }
            if (!complete) {
                break;
            }
        }
        feed.commands.push_back(CommandOf(item));
    }
    return feed;
}

std::string FileNameOfUrl(std::string_view url) {
    size_t slash = url.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string SafeFileName(std::string_view name) {
    std::string safe;
    for (char c : name) {
        auto byte = static_cast<uint8_t>(c);
        bool unsafe = byte < 0x20 || byte == 0x7F ||
                      std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        safe += unsafe ? '_' : c;
    }
    // A device name opens the device on Windows, with any extension after it.
    std::string stem = AsciiUpper(safe.substr(0, safe.find('.')));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    if (IsDeviceName(stem)) {
        safe.insert(0, 1, '_');
    }
    if (safe.size() > kMaxFileNameBytes) {
        size_t dot = safe.rfind('.');
        size_t extensionLength = dot == std::string::npos ? 0 : safe.size() - dot;
        if (extensionLength > kMaxExtensionBytes) {
            extensionLength = 0;
        }
        safe = safe.substr(0, kMaxFileNameBytes - extensionLength) +
               safe.substr(safe.size() - extensionLength);
    }
    // Windows drops trailing dots and blanks from a name, so "a.jpg. " would become another
    // file than the one checked for; they go here on every system alike, after the cut, which
    // may end the name on one.
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) {
        safe.pop_back();
    }
    if (safe.empty()) {
        safe.assign(1, '_');
    }
    return safe;
}

}  // namespace glimmerbox
