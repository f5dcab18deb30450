#pragma once
// Finding a font file for a Windows face name. The classic faces the show's packages name map
// to the closest installed ones (the faces the install script provides); any other name goes
// to fontconfig, which falls back to its default sans-serif face.

#include <cstdint>
#include <string>
#include <string_view>

namespace glimmerbox {

struct FontFile {
    std::string path;
    int32_t index = 0;
    std::string family;       // the family found
    bool emboldened = false;  // bold was asked for and the file is not bold: draw it bolder
    bool slanted = false;     // italic was asked for and the file is upright: slant it
    bool symbol = false;      // texts hold Symbol-encoded codes
};

// The installed family a Windows face name stands for (the name itself when it has no alias).
std::string FamilyForFace(std::string_view face);

// Never fails while any scalable font is installed; an empty path means none is.
FontFile FindFontFile(std::string_view face, bool bold, bool italic);

}  // namespace glimmerbox
