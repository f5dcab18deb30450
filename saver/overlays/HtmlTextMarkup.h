#pragma once
// The text side of the HTML-subset renderer, without fonts or pictures: character entities, the
// preparation of a text before layout, tag attributes and colour values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// Replaces the whole-text entities ("&amp;" becomes "&&", which the prefix rule shows as one
// "&"), letter case ignored, until none is left. An entity's replacement can complete another
// one ("&amp;quot;" ends as "&" and a quote), and so it does here.
std::string ReplaceHtmlEntities(std::string_view text);

// The entities replaced inside each run of text: "&nbsp;", "&lt;" and "&gt;".
std::string ReplaceRunEntities(std::string_view run);

// A text ready for layout: entities replaced, the "<" and the next ">" of the first "<#" field
// tag removed, every CR a "<BR>" and every LF gone.
std::string PrepareHtmlText(std::string_view text);

// A tag's text from its "<" up to and including its ">" (or to the end of the text when it has
// none), with the upper-cased copy that attributes are looked up in.
class HtmlTag {
  public:
    explicit HtmlTag(std::string_view text);

    bool Closing() const { return closing_; }
    // The name's first and second characters, upper-cased; 0 past the tag's end.
    char First() const { return NameChar(0); }
    char Second() const { return NameChar(1); }
    // The tag is exactly this one letter followed by ">" or a blank, as "<B>" or "<A HREF=...".
    bool IsSingleLetter(char letter) const;
    // The tag text starts with `prefix`, letter case ignored.
    bool StartsWith(std::string_view prefix) const;

    // Nothing when the name is not in the tag; else the text between the first pair of double
    // quotes after the name, in the tag's own letter case (empty when there is no such pair).
    std::optional<std::string> Attribute(std::string_view upperName) const;
    // The same value upper-cased.
    std::optional<std::string> UpperAttribute(std::string_view upperName) const;
    // A whole number, quoted or not ("SIZE=3" and SIZE="3" alike); nothing when there is none.
    std::optional<int32_t> NumberAttribute(std::string_view upperName) const;

  private:
    char NameChar(size_t index) const;

    std::string text_;
    std::string upper_;
    bool closing_ = false;
};

// A colour value of the markup: "#" and six hexadecimal digits RRGGBB, or a colour name such as
// "clred" or "clbtnface", letter case ignored. Anything else, an empty value included, is black.
Color32 HtmlColour(std::string_view value);

// The desktop scheme's colours the names "clhighlight" and "clhighlighttext" stand for.
Color32 HighlightColour();
Color32 HighlightTextColour();

}  // namespace glimmerbox
