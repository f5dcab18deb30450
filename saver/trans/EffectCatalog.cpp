/*
 * Holds the fixed list of 120 transition effects and answers lookups by number and by name. The
 * table is stored in number order, with effect n at position n-1, and FindEffect depends on that
 * order to index directly. FindEffectByName instead scans the whole table. EffectCatalog returns a
 * view of the same constant storage, so returned pointers and spans stay valid for the whole run
 * of the program.
 */
#include "saver/trans/EffectCatalog.h"

#include <array>
#include <cctype>

namespace glimmerbox {

namespace {

// Each row holds the id, the name and the family letter. Ids must stay consecutive from 1, because
// lookups compute the position from the id. The ranges of each letter match the number ranges in
// the family table.
constexpr std::array<EffectEntry, 120> kCatalog = {{
    {1, "Slide From Up Left", 'S'},
    {2, "Slide From Up Right", 'S'},
    {3, "Slide From Bottom Right", 'S'},
    {4, "Slide From Bottom Left", 'S'},
    {5, "Slide From Left", 'S'},
    {6, "Slide From Right", 'S'},
    {7, "Slide From Bottom", 'S'},
    {8, "Slide From Up", 'S'},
    {9, "Door Close", 'S'},
    {10, "Door Open", 'S'},
    {11, "Close From Corners", 'S'},
    {12, "Iris Close", 'S'},
    {13, "Sliding Jaws Vertical", 'S'},
    {14, "Falling Columns", 'S'},
    {15, "Sliding Jaws Horizontal", 'S'},
    {16, "Sliding Columns", 'S'},
    {17, "Vertical Two Part Slide", 'S'},
    {18, "Horizontal Two Part Slide", 'S'},
    {19, "Sliding Columns From Sides", 'S'},
    {20, "Sliding Columns From Up & Bottom", 'S'},
    {21, "Blinds Slide Right", 'S'},
    {22, "Blinds Slide Left", 'S'},
    {23, "Unfold From Left", 'U'},
    {24, "Unfold From Right", 'U'},
    {25, "Unfold From Up", 'U'},
    {26, "Unfold From Bottom", 'U'},
    {27, "Unfold From Up Left", 'U'},
    {28, "Unfold From Up Right", 'U'},
    {29, "Unfold From Bottom Right", 'U'},
    {30, "Unfold From Bottom Left", 'U'},
    {31, "Unfold From Both Sides", 'U'},
    {32, "Unfold From Middle To Sides", 'U'},
    {33, "Unfold From All Corners", 'U'},
    {34, "Unfolding Iris", 'U'},
    {35, "Unfolding Vertical Jaws", 'U'},
    {36, "Unfolding Falling Columns", 'U'},
    {37, "Unfolding Horizontal Jaws", 'U'},
    {38, "Unfolding Horizontal Columns", 'U'},
    {39, "Vertical Two Part Unfold", 'U'},
    {40, "Horizontal Two Part Unfold", 'U'},
    {41, "Unfolding Columns Horizontally", 'U'},
    {42, "Unfolding Columns Vertically", 'U'},
    {43, "Vertical Lines From Sides", 'L'},
    {44, "Horizontal Lines From Up & Bottom", 'L'},
    {45, "Vertical Lines From Left & Back", 'L'},
    {46, "Horizontal Lines From Up & Back", 'L'},
    {47, "Horizontal Lines From Left", 'N'},
    {48, "Horizontal Lines From Right", 'N'},
    {49, "Horizontal Lines From Left & Back", 'N'},
    {50, "Horizontal Lines From Right & Back", 'N'},
    {51, "Horizontal Lines From Both Sides", 'N'},
    {52, "Vertical Lines From Up", 'N'},
    {53, "Vertical Lines From Bottom", 'N'},
    {54, "Vertical Lines From Up & Back", 'N'},
    {55, "Vertical Lines From Bottom & Back", 'N'},
    {56, "Vertical Lines From Up & Bottom", 'N'},
    {57, "Cross Lines From Bottom Left", 'C'},
    {58, "Cross Lines From Up Left", 'C'},
    {59, "Cross Lines From Bottom Right", 'C'},
    {60, "Cross Lines From Up Right", 'C'},
    {61, "Sweep From Left", 'W'},
    {62, "Sweep From Up", 'W'},
    {63, "Download From Left", 'W'},
    {64, "Download From Up", 'W'},
    {65, "Line Drop From Right", 'R'},
    {66, "Line Drop From Left", 'R'},
    {67, "Line Drop From Bottom", 'R'},
    {68, "Line Drop From Up", 'R'},
    {69, "Box Out", 'B'},
    {70, "Box In", 'B'},
    {71, "Ellipse Out", 'E'},
    {72, "Ellipse In", 'E'},
    {73, "Ellipse From Left", 'E'},
    {74, "Ellipse From Right", 'E'},
    {75, "Ellipse From Up", 'E'},
    {76, "Ellipse From Bottom", 'E'},
    {77, "Diagonal Unfold From Up Left", 'T'},
    {78, "Diagonal Unfold From Up Right", 'T'},
    {79, "Diagonal Unfold From Bottom Right", 'T'},
    {80, "Diagonal Unfold From Bottom Left", 'T'},
    {81, "Propeller Clockwise", 'T'},
    {82, "Propeller Counter-Clockwise", 'T'},
    {83, "Clock", 'T'},
    {84, "Clock Counter-Clockwise", 'T'},
    {85, "Chaos Star", 'T'},
    {86, "Window Washer", 'T'},
    {87, "Triangles", 'T'},
    {88, "Quarter Clock To Bottom Right", 'T'},
    {89, "Quarter Clock To Up Left 1", 'T'},
    {90, "Quarter Clock To Up Left 2", 'T'},
    {91, "Quarter Clock To Bottom Left", 'T'},
    {92, "Diamond In", 'T'},
    {93, "Diamond Out", 'T'},
    {94, "Diagonal Unfold From Corners 1", 'T'},
    {95, "Diagonal Unfold From Corners 2", 'T'},
    {96, "Random Horizontal Lines", 'X'},
    {97, "Random Vertical Lines", 'X'},
    {98, "Random Rectangles", 'X'},
    {99, "Random Ellipses", 'X'},
    {100, "Random Large Ellipses", 'X'},
    {101, "Sweep From Inside Out", 'P'},
    {102, "Sweep From Outside In", 'P'},
    {103, "Zoom In", 'Z'},
    {104, "Zoom From Up Left", 'Z'},
    {105, "Zoom From Up Right", 'Z'},
    {106, "Zoom From Bottom Left", 'Z'},
    {107, "Zoom From Bottom Right", 'Z'},
    {108, "Zoom From Left", 'Z'},
    {109, "Zoom From Up", 'Z'},
    {110, "Zoom From Right", 'Z'},
    {111, "Zoom From Bottom", 'Z'},
    {112, "Zoom Door Close Horizontal", 'Z'},
    {113, "Zoom Door Close Vertical", 'Z'},
    {114, "Quattro Zoom In", 'Z'},
    {115, "Crossfade", 'F'},
    {116, "Fade To Black", 'F'},
    {117, "Fade Unfold From Left", 'G'},
    {118, "Fade Unfold From Right", 'G'},
    {119, "Fade Unfold From Up", 'G'},
    {120, "Fade Unfold From Bottom", 'G'},
}};

// Compares the two names byte by byte after lowercasing. The cast to unsigned char keeps
// std::tolower defined for bytes above 127. Only single-byte letters are folded, so "BOX IN"
// matches "Box In" but every other character must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Names of different lengths can never match, which also lets the loop below index both views
    // with the same i.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The span covers the whole constant array, so its size is 120 and entry i has id i+1.
std::span<const EffectEntry> EffectCatalog() {
    return kCatalog;
}

const EffectEntry* FindEffect(int32_t effectId) {
    // The range is checked first: 0, negative numbers and 121 or more give null instead of reading
    // outside the array.
    if (effectId < 1 || effectId > static_cast<int32_t>(kCatalog.size())) {
        return nullptr;
    }
    // For example, effect 115 reads position 114, the Crossfade entry.
    return &kCatalog[static_cast<size_t>(effectId - 1)];
}

std::optional<int32_t> FindEffectByName(std::string_view name) {
    // Scans in number order and returns the first row whose name matches; "fade to black" gives
    // 116.
    for (const EffectEntry& entry : kCatalog) {
        if (SameIgnoringCase(entry.name, name)) {
            return entry.id;
        }
    }
    // Partial and trimmed names do not match: "Crossfade " with a trailing space gives nothing.
    return std::nullopt;
}

}  // namespace glimmerbox
