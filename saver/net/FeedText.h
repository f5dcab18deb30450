#pragma once
// Text taken out of feed documents: XML hands over UTF-8, the show's texts are Windows-1252
// bytes, and addresses must reach the HTTP client as plain ASCII.

#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace glimmerbox {

// The longest text a feed field keeps, in bytes of the show's encoding. Headlines are drawn
// into one box and captions are short strings; anything longer only costs time and memory.
constexpr size_t kMaxFeedFieldBytes = 64 * 1024;

// Characters Windows-1252 cannot hold become "?", as the classic conversion to the ANSI code
// page does; malformed UTF-8 bytes too. The result is cut at kMaxFeedFieldBytes.
std::string Utf8ToShowText(std::string_view utf8);

// An address as the HTTP client takes it: blanks and controls trimmed from both ends, and every
// byte outside printable ASCII percent-encoded (the UTF-8 of an international address, a blank
// inside it).
std::string AddressFromFeed(std::string_view utf8);

// The text of an element: its text and CDATA children joined; an element that holds elements
// gives all its content as markup (text escaped again), so HTML embedded without escaping
// reaches the HTML renderer as HTML.
std::string ElementText(const pugi::xml_node& element);

// Whether the XML declaration names Windows-1252, the one encoding old feeds declare that
// pugixml cannot decode itself; such a document is converted to UTF-8 before parsing.
bool DeclaresWindows1252(std::string_view document);

// The name after any namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);

}  // namespace glimmerbox
