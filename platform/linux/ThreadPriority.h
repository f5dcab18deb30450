#pragma once
// Linux gives every thread its own nice value, so a background worker can yield to the show's
// threads without touching the rest of the process.

namespace glimmerbox {

// How much nicer than the process a background worker runs.
constexpr int kBackgroundNiceIncrement = 10;

// Lowers the calling thread's priority by kBackgroundNiceIncrement; returns false when the
// system refused (the worker then simply runs at normal priority).
bool LowerThisThreadPriority();

}  // namespace glimmerbox
