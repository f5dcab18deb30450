#pragma once
// Runs transitions on virtual time, where drawing takes no time and only the effects' own
// sleeps move the clock, and picks out the frames shown at given moments. Behind
// `saver --render-transition` and the effect gallery, and how tests look at effects.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// What the run does after a frame: go on; stop at once without the final frame; or skip to the
// end as the presentation controls do (the animation stops, the final frame still comes).
enum class FrameVerdict { Continue, Stop, SkipToEnd };

// Sees every presented frame with its virtual time in milliseconds since the start.
using FrameVisitor = std::function<FrameVerdict(const Bitmap32& frame, uint64_t atMs)>;

struct TransitionRunSummary {
    bool started = false;
    size_t frames = 0;   // frames presented (the visitor saw them all)
    uint64_t endMs = 0;  // virtual time when the transition had ended
};

// Runs the effect from the old to the new picture on a fresh virtual clock. The pictures should
// have the same size (the thread works in the new picture's).
TransitionRunSummary RunTransitionOnVirtualTime(int32_t effectId, const Bitmap32& oldPicture,
                                                const Bitmap32& newPicture, int32_t durationMs,
                                                const FrameVisitor& visit);

// For each moment (ms since the start) the last frame presented at or before it; at 0 the first
// frame, at or after the end the final frame. Stops the run once every moment is settled.
std::vector<Bitmap32> RenderTransitionFrames(int32_t effectId, const Bitmap32& oldPicture,
                                             const Bitmap32& newPicture, int32_t durationMs,
                                             std::span<const uint64_t> moments);

// saver --render-transition EFFECT --old A.png --new B.png [--duration D] --at T -o OUT.png
// (documented in saver --help). `arguments` are the program's arguments after its name.
// Returns the exit status: 0, 1 when a file cannot be read or written, 2 for a bad command.
int RunRenderTransitionCommand(const std::vector<std::string>& arguments, std::ostream& out,
                               std::ostream& err);

}  // namespace glimmerbox
