#pragma once
// The manifest of `sspack quick`: every picture of one folder, in the order of their names,
// with the defaults a screensaver of one's own photos wants.

#include <string>

#include "tools/sspack/JsonFields.h"

namespace glimmerbox::sspack {

// Pictures are found by their first bytes (JPEG, PNG, GIF, BMP), not by their names; other
// files and sub-folders are passed over. Each picture whose extension names no format or
// another one gets the extension of what it is, so the show decodes it right. The show fits
// each picture to the screen, draws its transition at random from all effects and shows no
// captions; the preview is made from the first picture. Paths in the result are relative to
// `folder`. Throws ManifestError when the folder cannot be read or holds no picture.
Json QuickManifest(const std::string& folder, const std::string& saverName);

}  // namespace glimmerbox::sspack
