#pragma once
// The manifest's "clock" and "calendar" objects: the analog clock's pictures and place, the
// calendar's background, fonts, colours and place, written as the named entries the run time
// reads (the format is documented in this folder's README).

#include <string>
#include <vector>

#include "tools/sspack/JsonFields.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::sspack {

// Appends the entries of the manifest's "clock" and "calendar" objects, if present, to `named`.
// Throws ManifestError for unknown keys, a clock without face, a calendar without background,
// or an entry that the manifest's "named" list gives as well.
void ClockCalendarToNamed(const Json& manifest, const std::string& baseFolder,
                          std::vector<PackageSpec::Named>& named);

}  // namespace glimmerbox::sspack
