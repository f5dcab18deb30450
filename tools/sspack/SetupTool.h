#pragma once
// sspack's setup commands: building a setup file (the setup program, an embedded screensaver,
// the read-me, licence and language texts, the setup header and its marker) from a manifest,
// and printing the header of a setup file or an uninstaller as JSON.

#include <string>
#include <vector>

#include "common/Bytes.h"
#include "setup/SetupHeader.h"
#include "tools/sspack/JsonFields.h"

namespace glimmerbox::sspack {

struct SetupSpec {
    SetupHeader header;  // the author's fields; the layout fields are filled when writing
    Bytes screensaver;
    std::string readme;
    std::string license;
    std::string language;
};

// Throws ManifestError naming the offending entry. Paths are relative to the manifest.
SetupSpec ReadSetupManifest(const std::string& manifestPath);
SetupSpec SetupManifestToSpec(const Json& manifest, const std::string& baseFolder);

// What follows the setup program: screensaver, texts, header and "RERUzu.sig".
Bytes WriteSetupPackage(const SetupSpec& spec);

// The header fields, the marker and the sizes of the pieces; throws when the file is damaged.
Json InspectSetup(const std::string& path);

// `sspack setup ARGS...`; returns the exit status.
int RunSetupCommand(const std::vector<std::string>& arguments, const std::string& argv0);

}  // namespace glimmerbox::sspack
