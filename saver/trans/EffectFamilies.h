#pragma once
// Which routine draws which effect: each family covers a range of effect numbers and receives
// the number within its family, counted from 1.

#include <cstdint>

namespace glimmerbox {

class TTransThread;

using FamilyRoutine = void (*)(TTransThread& thread, int32_t member);

struct EffectFamily {
    int32_t first;
    int32_t last;
    FamilyRoutine routine;
    // Every frame is drawn whole from the pictures when they have the frame's size (and the
    // frame shortcuts are taken): the frame and the backdrop need not start as the old picture.
    bool drawsWholeFrames = false;
};

// The family of an effect number 1 to 120; nothing for a number no family draws.
const EffectFamily* FindEffectFamily(int32_t effectId);

// Family routines.
void RunSlides(TTransThread& thread, int32_t member);        // 1-22 moving windows
void RunUnfolds(TTransThread& thread, int32_t member);       // 23-42 sweeping rectangles
void RunSteppedLines(TTransThread& thread, int32_t member);  // 43-46
void RunLineSweeps(TTransThread& thread, int32_t member);    // 47-56
void RunCrossLines(TTransThread& thread, int32_t member);    // 57-60
void RunSweeps(TTransThread& thread, int32_t member);        // 61-64 sweeps and downloads
void RunLineDrops(TTransThread& thread, int32_t member);     // 65-68
void RunBoxes(TTransThread& thread, int32_t member);         // 69 box out, 70 box in
void RunEllipses(TTransThread& thread, int32_t member);      // 71-76
void RunTriangles(TTransThread& thread, int32_t member);     // 77-95 triangle masks
void RunRandomShapes(TTransThread& thread, int32_t member);  // 96-100
void RunSpirals(TTransThread& thread, int32_t member);       // 101-102
void RunZooms(TTransThread& thread, int32_t member);         // 103-114
void RunFades(TTransThread& thread, int32_t member);         // 115 crossfade, 116 fade to black
void RunFadeUnfolds(TTransThread& thread, int32_t member);   // 117-120

}  // namespace glimmerbox
