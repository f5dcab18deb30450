#pragma once
// The authoring manifest: a JSON file naming the package's files, texts and defaults (the format
// is documented in this folder's README). Paths are relative to the manifest's folder.

#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "tools/sspack/JsonFields.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::sspack {

// Checked: every picture must be a JPEG, PNG, GIF or BMP by its bytes (and its extension must
// not name another of them), and the preview becomes the bitmap the run time wants, made from
// the first picture of the show when none is given. AsIs takes files as they are, for packages
// whose contents do not matter (fuzzing seeds, tests of the package layout).
enum class FileChecks { Checked, AsIs };

// Throws ManifestError with a message that names the offending entry.
PackageSpec ReadManifest(const std::string& manifestPath, FileChecks checks = FileChecks::Checked);
PackageSpec ManifestToSpec(const Json& manifest, const std::string& baseFolder,
                           FileChecks checks = FileChecks::Checked);
// Parses manifest text; a key given twice in one object is an error, as is bad JSON. `name`
// prefixes the parser's messages.
Json ParseManifest(std::istream& in, const std::string& name);

// The range of an integer field outside which the run time misreads it; -1 may also stand
// for "not set" where `unsetAllowed`.
struct FieldRange {
    std::string_view field;
    int32_t min;
    int32_t max;
    bool unsetAllowed;
};
std::span<const FieldRange> HeaderRanges();
std::span<const FieldRange> ItemRanges();
const FieldRange* FindRange(std::span<const FieldRange> ranges, std::string_view field);

// The default header of a manifest that sets nothing: what a new screensaver starts from.
PackageHeader DefaultAuthorHeader();

}  // namespace glimmerbox::sspack
