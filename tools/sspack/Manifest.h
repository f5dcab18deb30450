#pragma once
// The authoring manifest: a JSON file naming the package's files, texts and defaults (the format
// is documented in this folder's README). Paths are relative to the manifest's folder.

#include <string>

#include "tools/sspack/JsonFields.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::sspack {

// Throws ManifestError with a message that names the offending entry.
PackageSpec ReadManifest(const std::string& manifestPath);
PackageSpec ManifestToSpec(const Json& manifest, const std::string& baseFolder);

// The default header of a manifest that sets nothing: what a new screensaver starts from.
PackageHeader DefaultAuthorHeader();

}  // namespace glimmerbox::sspack
