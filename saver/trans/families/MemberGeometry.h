#pragma once
// What every member table is written in: the picture's width W and height H and the
// transition's duration D in milliseconds, with the names the effects' geometry uses.

#include <cstdint>

#include "saver/trans/TTransThread.h"
#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

struct MemberGeometry {
    int32_t W = 0;
    int32_t H = 0;
    int32_t D = 0;
};

inline MemberGeometry GeometryOf(const TTransThread& t) {
    return {t.Width, t.Height, t.Duration()};
}

// An empty picture has nothing to reveal: the family returns at once and the final frame (an
// empty one) follows.
inline bool NothingToDraw(const TTransThread& t) {
    return t.Width <= 0 || t.Height <= 0;
}

}  // namespace glimmerbox
