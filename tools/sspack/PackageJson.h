#pragma once
// The whole package of a screensaver file as JSON, by the format's own field names, with the
// SHA-256 of every entry's unpacked bytes. Reading checks everything the run time relies on;
// any fault ends the inspection with a one-line description.

#include <ostream>
#include <string>

#include "tools/sspack/JsonFields.h"

namespace glimmerbox::sspack {

class InspectError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes the inspection to `out`, laid out as Json::dump(2) lays it out, one item at a time: a
// package of any number of items costs the memory of its tables, not of their JSON. Every entry
// is read and hashed before the first byte is written, so a damaged file writes nothing and
// throws InspectError (or FormatError).
void WriteInspection(const std::string& path, std::ostream& out);

// The same, parsed: for a caller that looks at the fields of a small package.
Json InspectPackage(const std::string& path);

std::string Sha256Hex(const Bytes& bytes);

}  // namespace glimmerbox::sspack
