/*
 * Prepares feed markup for layout and reads its tags. Entities are replaced in two stages: once
 * across the whole text, through PrepareHtmlText and ReplaceHtmlEntities, and later inside each
 * run, through ReplaceRunEntities, so a run's "&lt;" never becomes a tag. HtmlTag keeps a tag's
 * own text beside an upper-cased copy. Names are found in the copy, and values are cut from the
 * original at the same offsets. Colour values go through a hexadecimal parser or the fixed name
 * table, and anything else falls back to black.
 */
#include "saver/overlays/HtmlTextMarkup.h"

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

// Names include both the "&" and the ";" and are compared with letter case ignored, so "&AMP;"
// counts as "&amp;".
struct Entity {
    std::string_view name;  // lower case
    std::string_view replacement;
};

// Replaced in the whole text before layout; the replacements are Windows-1252 bytes.
constexpr Entity kTextEntities[] = {
    {"&amp;", "&&"},    {"&quot;", "\""},   {"&sect;", "\xA7"}, {"&permil;", "\x89"},
    {"&reg;", "\xAE"},  {"&copy;", "\xA9"}, {"&para;", "\xB6"}, {"&trade;", "\x99"},
    {"&euro;", "\x80"}, {"&mdash;", "-"},
};

// Replaced inside each run of text only, so that "&nbsp;" never splits a run and "&lt;" never
// starts a tag.
constexpr Entity kRunEntities[] = {{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}};

struct NamedColour {
    std::string_view name;
    Color32 colour;
};

// The sixteen basic colours and the desktop scheme's colours. Linux has no system colour scheme,
// so the system names stand for the classic desktop's standard scheme.
constexpr NamedColour kColourNames[] = {
    {"clred", MakeColor32(0xFF, 0x00, 0x00)},
    {"clblack", MakeColor32(0x00, 0x00, 0x00)},
    {"clblue", MakeColor32(0x00, 0x00, 0xFF)},
    {"clgreen", MakeColor32(0x00, 0x80, 0x00)},
    {"claqua", MakeColor32(0x00, 0xFF, 0xFF)},
    {"clyellow", MakeColor32(0xFF, 0xFF, 0x00)},
    {"clfuchsia", MakeColor32(0xFF, 0x00, 0xFF)},
    {"clwhite", MakeColor32(0xFF, 0xFF, 0xFF)},
    {"cllime", MakeColor32(0x00, 0xFF, 0x00)},
    {"clsilver", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clgray", MakeColor32(0x80, 0x80, 0x80)},
    {"clolive", MakeColor32(0x80, 0x80, 0x00)},
    {"clnavy", MakeColor32(0x00, 0x00, 0x80)},
    {"clpurple", MakeColor32(0x80, 0x00, 0x80)},
    {"clteal", MakeColor32(0x00, 0x80, 0x80)},
    {"clmaroon", MakeColor32(0x80, 0x00, 0x00)},
    {"clbackground", MakeColor32(0x00, 0x80, 0x80)},
    {"clactivecaption", MakeColor32(0x00, 0x00, 0x80)},
    {"clinactivecaption", MakeColor32(0x80, 0x80, 0x80)},
    {"clmenu", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clwindow", MakeColor32(0xFF, 0xFF, 0xFF)},
    {"clwindowframe", MakeColor32(0x00, 0x00, 0x00)},
    {"clmenutext", MakeColor32(0x00, 0x00, 0x00)},
    {"clwindowtext", MakeColor32(0x00, 0x00, 0x00)},
    {"clcaptiontext", MakeColor32(0xFF, 0xFF, 0xFF)},
    {"clactiveborder", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clinactiveborder", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clappworkspace", MakeColor32(0x80, 0x80, 0x80)},
    {"clhighlight", MakeColor32(0x00, 0x00, 0x80)},
    {"clhighlighttext", MakeColor32(0xFF, 0xFF, 0xFF)},
    {"clbtnface", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clbtnshadow", MakeColor32(0x80, 0x80, 0x80)},
    {"clgraytext", MakeColor32(0x80, 0x80, 0x80)},
    {"clbtntext", MakeColor32(0x00, 0x00, 0x00)},
    {"clinactivecaptiontext", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clbtnhighlight", MakeColor32(0xFF, 0xFF, 0xFF)},
    {"cl3ddkshadow", MakeColor32(0x00, 0x00, 0x00)},
    {"cl3dlight", MakeColor32(0xC0, 0xC0, 0xC0)},
    {"clinfotext", MakeColor32(0x00, 0x00, 0x00)},
    {"clinfobk", MakeColor32(0xFF, 0xFF, 0xE1)},
};

char UpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Returns false when too few bytes remain after `at` to hold the name; callers only pass an `at`
// inside the text.
bool MatchesAt(std::string_view text, size_t at, std::string_view lowerName) {
    if (text.size() - at < lowerName.size()) {
        return false;
    }
    return EqualsIgnoreCase(text.substr(at, lowerName.size()), lowerName);
}

// Gives 0 to 15 for a hexadecimal digit in either case, or -1 for any other character, which makes
// HtmlColour give up.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = UpperChar(c);
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string ReplaceHtmlEntities(std::string_view text) {
    // Entities never overlap (each runs from an "&" to the first ";"), and a replacement never
    // breaks another one, so however the replacements are ordered the text ends the same. One
    // pass from left to right gets there in linear time: after "&amp;" its second "&" is put
    // back in front of the text that follows, where it may start another entity.
    std::string in(text);
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const Entity* found = nullptr;
        if (in[i] == '&') {
            for (const Entity& entity : kTextEntities) {
                if (MatchesAt(in, i, entity.name)) {
                    found = &entity;
                    break;
                }
            }
        }
        if (found == nullptr) {
            out += in[i++];
        } else if (found == &kTextEntities[0]) {
            // The first table entry is "&amp;". It writes one "&" and leaves `i` on the entity's
            // ";", which is overwritten with "&" in the private copy `in`. So "&amp;x" gives
            // "&&x", and "&amp;quot;" gives "&" followed by a quote.
            out += '&';
            i += found->name.size() - 1;
            in[i] = '&';
        } else {
            // No other replacement contains "&", so it cannot start a new entity, and the scan
            // simply moves past it.
            out += found->replacement;
            i += found->name.size();
        }
    }
    return out;
}

// Works like ReplaceHtmlEntities without the "&amp;" case: every replacement is one character
// other than "&", so nothing is rescanned.
std::string ReplaceRunEntities(std::string_view run) {
    std::string out;
    out.reserve(run.size());
    size_t i = 0;
    while (i < run.size()) {
        const Entity* found = nullptr;
        if (run[i] == '&') {
            for (const Entity& entity : kRunEntities) {
                if (MatchesAt(run, i, entity.name)) {
                    found = &entity;
                    break;
                }
            }
        }
        if (found == nullptr) {
            out += run[i++];
        } else {
            out += found->replacement;
            i += found->name.size();
        }
    }
    return out;
}

std::string PrepareHtmlText(std::string_view text) {
    std::string replaced = ReplaceHtmlEntities(text);
    size_t field = replaced.find("<#");
    if (field != std::string::npos) {
        // The ">" is erased before the "<" so that `field` still points at the "<". A field with
        // no ">" loses only its "<".
        size_t end = replaced.find('>', field);
        if (end != std::string::npos) {
            replaced.erase(end, 1);
        }
        replaced.erase(field, 1);
    }
    std::string out;
    out.reserve(replaced.size());
    // A CR LF pair becomes one "<BR>" and a lone LF becomes nothing, so only a CR breaks a line.
    for (char c : replaced) {
        if (c == '\r') {
            out += "<BR>";
        } else if (c != '\n') {
            out += c;
        }
    }
    return out;
}

HtmlTag::HtmlTag(std::string_view text)
    : text_(text), upper_(AsciiUpper(text)), closing_(text.size() > 1 && text[1] == '/') {}

char HtmlTag::NameChar(size_t index) const {
    // Skips the "<" and, in a closing tag, the "/". In "</B>", index 0 is "B" and index 1 is ">".
    size_t at = (closing_ ? 2 : 1) + index;
    return at < upper_.size() ? upper_[at] : '\0';
}

bool HtmlTag::IsSingleLetter(char letter) const {
    char next = Second();
    return First() == letter && (next == '>' || next == ' ' || next == '\t' || next == '\0');
}

bool HtmlTag::StartsWith(std::string_view prefix) const {
    // The comparison starts at the tag's "<", so a prefix has to start with it too.
    return MatchesAt(text_, 0, prefix);
}

std::optional<std::string> HtmlTag::Attribute(std::string_view upperName) const {
    // The first occurrence anywhere in the upper-cased tag is used, and its offset is reused in
    // text_ so the value keeps its own case. For example, `<FONT COLOR="Red">` with "COLOR" gives
    // "Red".
    size_t at = upper_.find(upperName);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    size_t open = text_.find('"', at + upperName.size());
    if (open == std::string::npos) {
        // A name without a quoted value, as in COLOR=red, gives an empty string rather than
        // nothing.
        return std::string();
    }
    size_t close = text_.find('"', open + 1);
    if (close == std::string::npos) {
        return std::string();
    }
    return text_.substr(open + 1, close - open - 1);
}

std::optional<std::string> HtmlTag::UpperAttribute(std::string_view upperName) const {
    std::optional<std::string> value = Attribute(upperName);
    if (value) {
        *value = AsciiUpper(*value);
    }
    return value;
}

std::optional<int32_t> HtmlTag::NumberAttribute(std::string_view upperName) const {
    size_t at = upper_.find(upperName);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Blanks, tabs, "=" and quotes after the name are skipped, then an optional sign and the
    // digits are kept. SIZE="+2" hands "+2" to ParseInt32, while SIZE=big hands it an empty text.
    size_t i = at + upperName.size();
    while (i < text_.size() &&
           (text_[i] == ' ' || text_[i] == '=' || text_[i] == '"' || text_[i] == '\t')) {
        ++i;
    }
    size_t start = i;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) {
        ++i;
    }
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') {
        ++i;
    }
    return ParseInt32(std::string_view(text_).substr(start, i - start));
}

Color32 HtmlColour(std::string_view value) {
    // Exactly six digits after the "#" are read, and anything after them is ignored. "#1A2B3C"
    // gives 0xFF1A2B3C, with the top byte set.
    if (!value.empty() && value.front() == '#') {
        if (value.size() < 7) {
            return kBlack32;
        }
        uint32_t rgb = 0;
        for (size_t i = 1; i <= 6; ++i) {
            int digit = HexDigit(value[i]);
            if (digit < 0) {
                return kBlack32;
            }
            rgb = rgb << 4 | uint32_t(digit);
        }
        return 0xFF000000u | rgb;
    }
    // Names are compared exactly after lower-casing, so "ClRed" matches but " clred" does not.
    std::string name = AsciiLower(value);
    for (const NamedColour& named : kColourNames) {
        if (named.name == name) {
            return named.colour;
        }
    }
    return kBlack32;
}

Color32 HighlightColour() {
    return HtmlColour("clhighlight");
}

Color32 HighlightTextColour() {
    return HtmlColour("clhighlighttext");
}

}  // namespace glimmerbox
