#include "gfx/text/FontFaces.h"

// Finding faces on Windows, where the classic faces are installed under their own names: a face
// name is looked up as it is among the fonts of the system's fonts folder and the user's own,
// which FreeType reads once. The folders come from the environment every Windows process has,
// so this stays plain C++.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/TextUtil.h"
#include "common/Windows1252.h"

namespace glimmerbox {

namespace {

// Tried in turn when a face is not installed; Wine provides Tahoma where Arial is missing.
constexpr const char* kFallbackFamilies[] = {"Arial", "Tahoma", "Microsoft Sans Serif"};

struct IndexedFace {
    std::string path;
    int32_t index = 0;
    std::string family;
    std::string familyKey;  // lower case
    bool bold = false;
    bool italic = false;
};

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::vector<std::filesystem::path> FontFolders() {
    std::vector<std::filesystem::path> folders;
    const char* windows = std::getenv("WINDIR");
    if (windows == nullptr) {
        windows = std::getenv("SystemRoot");
    }
    folders.emplace_back(std::filesystem::path(windows != nullptr ? windows : "C:\\Windows") /
                         "Fonts");
    // Fonts installed for one user only live under the user's local application data.
    if (const char* local = std::getenv("LOCALAPPDATA")) {
        folders.emplace_back(std::filesystem::path(local) / "Microsoft" / "Windows" / "Fonts");
    }
    return folders;
}

void IndexFile(FT_Library library, const std::string& path, std::vector<IndexedFace>& faces) {
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
            return;
        }
        count = face->num_faces;
        if (FT_IS_SCALABLE(face) && face->family_name != nullptr) {
            IndexedFace entry;
            entry.path = path;
            entry.index = static_cast<int32_t>(index);
            entry.family = face->family_name;
            entry.familyKey = AsciiLower(entry.family);
            entry.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            entry.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            faces.push_back(std::move(entry));
        }
        FT_Done_Face(face);
    }
}

std::vector<IndexedFace> ReadFontFolders() {
    std::vector<IndexedFace> faces;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return faces;
    }
    for (const std::filesystem::path& folder : FontFolders()) {
        std::error_code error;
        std::filesystem::directory_iterator entries(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        std::vector<std::string> paths;
        for (; !error && entries != std::filesystem::directory_iterator();
             entries.increment(error)) {
            std::string extension = AsciiLower(entries->path().extension().string());
            if (extension == ".ttf" || extension == ".ttc" || extension == ".otf") {
                paths.push_back(entries->path().string());
            }
        }
        // The folder's order is the file system's; sorting keeps the choice among equals stable.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            IndexFile(library, path, faces);
        }
    }
    FT_Done_FreeType(library);
    return faces;
}

const std::vector<IndexedFace>& InstalledFaces() {
    static const std::vector<IndexedFace> faces = ReadFontFolders();
    return faces;
}

// The family's face closest to the asked style: its own bold or italic face before one that
// has to be made bolder or slanted.
bool Match(const std::string& family, bool bold, bool italic, FontFile& file) {
    std::string key = AsciiLower(family);
    const IndexedFace* best = nullptr;
    int bestMismatch = 0;
    for (const IndexedFace& face : InstalledFaces()) {
        if (face.familyKey != key) {
            continue;
        }
        int mismatch = (face.bold != bold ? 2 : 0) + (face.italic != italic ? 1 : 0);
        if (best == nullptr || mismatch < bestMismatch) {
            best = &face;
            bestMismatch = mismatch;
        }
    }
    if (best == nullptr) {
        return false;
    }
    file.path = best->path;
    file.index = best->index;
    file.family = best->family;
    file.emboldened = bold && !best->bold;
    file.slanted = italic && !best->italic;
    return true;
}

}  // namespace

std::string FamilyForFace(std::string_view face) {
    std::string utf8 = Trimmed(Windows1252ToUtf8(face));
    return utf8.empty() ? kFallbackFamilies[0] : utf8;
}

FontFile FindFontFile(std::string_view face, bool bold, bool italic) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    FontFile file;
    bool found = Match(FamilyForFace(face), bold, italic, file);
    for (const char* fallback : kFallbackFamilies) {
        if (found) {
            break;
        }
        found = Match(fallback, bold, italic, file);
    }
    // Then any installed family, in the style asked where the family has it.
    if (!found && !InstalledFaces().empty()) {
        Match(InstalledFaces().front().family, bold, italic, file);
    }
    file.symbol = AsciiLower(Trimmed(Windows1252ToUtf8(face))) == "symbol";
    return file;
}

}  // namespace glimmerbox
