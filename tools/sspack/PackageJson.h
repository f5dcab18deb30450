#pragma once
// The whole package of a screensaver file as JSON, by the format's own field names, with the
// SHA-256 of every entry's unpacked bytes. Reading checks everything the run time relies on;
// any fault ends the inspection with a one-line description.

#include <string>

#include "tools/sspack/JsonFields.h"

namespace glimmerbox::sspack {

class InspectError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws InspectError (or FormatError) when the file is damaged.
Json InspectPackage(const std::string& path);

std::string Sha256Hex(const Bytes& bytes);

}  // namespace glimmerbox::sspack
