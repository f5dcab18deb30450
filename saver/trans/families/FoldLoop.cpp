/*
 * Builds the stepped folds and the time-driven sweeps from the plan. Each frame then restores the
 * backdrop and draws the new picture through every rectangle, folds first and sweeps after.
 */
#include "saver/trans/families/FoldLoop.h"

namespace glimmerbox {

void RunFoldLoop(TTransThread& t, const FoldPlan& plan) {
    uint32_t start = t.Now();
    std::vector<TFold> folds;
    folds.reserve(plan.steps.size());
    for (const FoldSpec& spec : plan.steps) {
        folds.emplace_back(spec, t.Width, t.Height);
    }
    std::vector<TSmoothFold> sweeps;
    sweeps.reserve(plan.sweeps.size());
    for (const SweepSpec& spec : plan.sweeps) {
        sweeps.emplace_back(spec, t.Width, t.Height, start);
    }
    while (true) {
        t.RestoreFrame();
        bool running = false;
        for (TFold& fold : folds) {
            // A fold with no steps left stays where it last revealed, which the backdrop
            // already holds.
            if (fold.Finished()) {
                continue;
            }
            // Step is written before the || so every element advances, even once running is
            // already true.
            running = fold.Step() || running;
            if (!fold.Rectangle().Empty()) {
                t.SrcRect = t.DstRect = fold.Rectangle();
                t.DrawNewPart();
            }
        }
        // One time read serves all sweeps in a frame, so they stay level with each other.
        uint32_t now = t.Now();
        for (TSmoothFold& sweep : sweeps) {
            running = sweep.Step(now) || running;
            if (!sweep.Rectangle().Empty()) {
                t.SrcRect = t.DstRect = sweep.Rectangle();
                t.DrawNewPart();
            }
        }
        // A frame in which nothing moved is not presented and ends the loop. A stop request ends
        // the loop only after the frame is presented.
        if (running) {
            t.PresentFrame();
        }
        if (!running || t.StopRequested()) {
            return;
        }
        t.Pause(plan.pauseMs);
    }
}

}  // namespace glimmerbox
