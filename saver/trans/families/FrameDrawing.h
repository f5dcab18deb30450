#pragma once
// Shortcuts for frames that are mostly redrawn. Each gives exactly the frame the plain sequence
// of primitives gives, with less copying of whole frames:
//   - RestoreFrame followed by an opaque draw over part of the frame only needs the backdrop
//     where nothing is drawn over it;
//   - RestoreFrame followed by an opaque draw of the whole of Scratch needs no restore at all.
// Pictures are drawn opaque unless their draw mode says otherwise; the shortcuts check it.
// The other shortcuts of the families (copying only the new part of a growing mask, blending
// a fade straight into the frame, putting back only the last box of Box In) follow the same
// switch, so that tests can compare every frame with the plain primitives.

#include <span>

#include "gfx/Geometry.h"
#include "saver/trans/TTransThread.h"

namespace glimmerbox {

// The program takes the shortcuts; tests also run without them and compare.
enum class FrameShortcuts { Take, Skip };
void SetFrameShortcuts(FrameShortcuts shortcuts);
bool TakingShortcuts();

// RestoreFrame, except inside the rectangles, which the caller is about to cover completely
// with opaque draws. Rectangles may overlap and reach outside the picture.
void RestoreFrameOutside(TTransThread& t, std::span<const Rect> covered);

// RestoreFrame, then the whole of Scratch drawn into the frame.
void DrawWholeScratch(TTransThread& t);

// SrcRect of the picture drawn into DstRect of Scratch, then that part of Scratch into the
// frame. When both draws are plain copies the picture goes straight into the frame: at 4K a
// zoom's stretch then costs one pass over its rectangle instead of two.
void DrawPartThroughScratch(TTransThread& t, const Bitmap32& picture);

// The part of a destination rectangle that a draw from `source` of `picture` covers completely:
// the rectangle cut to the frame when the source lies wholly inside the picture and the picture
// draws opaque; nothing otherwise.
Rect CoveredBy(const TTransThread& t, const Rect& destination, const Rect& source,
               const Bitmap32& picture);

}  // namespace glimmerbox
