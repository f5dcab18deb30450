/*
 * Finds a scalable font file for a face name given in Windows-1252, through fontconfig.
 * FamilyForFace converts the name to UTF-8 and trims it. It then compares the name in lower case
 * with the alias table, returning the first matching family or else the trimmed name unchanged.
 * FindFontFile runs one fontconfig match for that family with the wanted weight and slant, and a
 * second one for DejaVu Sans when the first yields no scalable font. All queries share one
 * configuration, built on the first match and guarded by one mutex.
 */
#include "gfx/text/FontFaces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

#include "common/Windows1252.h"

namespace glimmerbox {

namespace {

// Serves both as the alias of a blank name and as the family of the second query in FindFontFile.
constexpr const char* kFallbackFamily = "DejaVu Sans";

// Entries are compared with the trimmed, lower-cased face name, and the first equal one wins; the
// empty entry catches blank names.
struct Alias {
    const char* face;  // lower case
    const char* family;
};

// Verdana's closest relative is DejaVu Sans (both wide, with a tall x-height); Tahoma is its
// narrow sibling; MS Sans Serif and Arial have Liberation Sans's metrics.
constexpr Alias kAliases[] = {
    {"", kFallbackFamily},
    {"verdana", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans Condensed"},
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"ms shell dlg 2", "DejaVu Sans Condensed"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"symbol", "Standard Symbols PS"},
};

// Only ASCII letters change; bytes of UTF-8 sequences pass through, so other letters keep their
// case in the comparison.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return out;
}

// Only spaces and tabs, at both ends: " Arial\t" becomes "Arial".
std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

// A configuration of our own, not fontconfig's current one: destroying it when the program ends
// leaves leak checkers a clean exit without pulling the shared configuration from under other
// users of fontconfig in the process (GTK's dialogs).
class FontconfigConfig {
  public:
    FontconfigConfig() : config_(FcInitLoadConfigAndFonts()) {}
    ~FontconfigConfig() {
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }
    // A copy would destroy the same configuration twice.
    FontconfigConfig(const FontconfigConfig&) = delete;
    FontconfigConfig& operator=(const FontconfigConfig&) = delete;
    FcConfig* Get() const { return config_; }

  private:
    FcConfig* config_;
};

// One fontconfig query; false when the match is not a scalable font.
bool Match(const std::string& family, bool bold, bool italic, FontFile& file) {
    // Held for the whole query and over the static's first construction, since every query shares
    // one configuration.
    std::lock_guard<std::mutex> lock(FontconfigMutex());
    static const FontconfigConfig owned;
    FcConfig* config = owned.Get();
    if (config == nullptr) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults fill in the pattern before matching, as
    // fontconfig expects.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* path = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcBool scalable = FcFalse;
    // A match that has no file or is not scalable fails, and file is then left untouched.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
              FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily);
        file.path = reinterpret_cast<const char*>(path);
        file.index = index;
        file.family = matchedFamily ? reinterpret_cast<const char*>(matchedFamily) : "";
        // Set when bold was asked but the match is lighter than demibold. The slanted flag is set
        // when italic was asked but the match is upright; an oblique match leaves it false.
        file.emboldened = bold && weight < FC_WEIGHT_DEMIBOLD;
        file.slanted = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

// " Tahoma " gives the key "tahoma" and so "DejaVu Sans Condensed"; a name with no alias comes
// back trimmed, in its own case.
std::string FamilyForFace(std::string_view face) {
    std::string utf8 = Trimmed(Windows1252ToUtf8(face));
    std::string key = Lower(utf8);
    for (const Alias& alias : kAliases) {
        if (key == alias.face) {
            return alias.family;
        }
    }
    return utf8;
}

FontFile FindFontFile(std::string_view face, bool bold, bool italic) {
    FontFile file;
    std::string family = FamilyForFace(face);
    if (!Match(family, bold, italic, file)) {
        // If this fails too, file keeps its defaults apart from symbol.
        Match(kFallbackFamily, bold, italic, file);
    }
    // Decided by the face name, not the family, so it still holds after the fallback.
    file.symbol = Lower(Trimmed(Windows1252ToUtf8(face))) == "symbol";
    return file;
}

}  // namespace glimmerbox
