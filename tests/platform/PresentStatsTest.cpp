/*
 * Checks how PresentStats counts presented frames. Every call to Count adds to frames, but only
 * gaps between transition frames of one burst add to burstFrames, missed and
 * longestBurstGapSeconds. Each table row feeds its times in order and compares all four counters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/X11Window.h"

namespace glimmerbox {
namespace {

struct PacingCase {
    const char* name;
    std::vector<int> frameMs;  // when each transition frame reached the screen
    uint64_t burstFrames;
    uint64_t missed;
    double longestMs;
};

TEST(PresentStats, CountsTransitionFramesAndStallsButNotTheTimeBetweenSlides) {
    // As the rows show, gaps of 16, 40, 16 give three timed frames, one missed, and a longest gap
    // of 40. The 2000 and 600 ms gaps between slides are never timed. Stalls of 150 and 300 inside
    // a transition are timed, unless the frame after the stall stands alone, as 182 does in the
    // lone-frame row.
    const PacingCase cases[] = {
        {"a steady transition", {0, 16, 32, 48, 64}, 4, 0, 16},
        {"a late frame", {0, 16, 56, 72}, 3, 1, 40},
        {"two transitions a slide apart", {0, 16, 32, 2032, 2050, 2066}, 4, 0, 18},
        {"a stall within a transition", {0, 16, 32, 182, 198, 214}, 5, 1, 150},
        {"a stall right after the transition's first frame", {0, 16, 316, 332}, 3, 1, 300},
        {"a lone frame after a transition", {0, 16, 32, 182, 2182, 2198}, 3, 0, 16},
        {"frames at the start before the first transition", {0, 159, 186, 2186, 2202}, 2, 1, 27},
        {"transitions closer than a slide", {0, 16, 32, 632, 648}, 3, 0, 16},
    };
    const auto start = std::chrono::steady_clock::time_point{};
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        PresentStats stats;
        for (int ms : c.frameMs) {
            stats.Count(start + std::chrono::milliseconds(ms), PresentedFrame::Transition);
        }
        EXPECT_EQ(stats.frames, c.frameMs.size());
        EXPECT_EQ(stats.burstFrames, c.burstFrames);
        EXPECT_EQ(stats.missed, c.missed);
        EXPECT_NEAR(stats.longestBurstGapSeconds * 1000, c.longestMs, 1e-6);
    }
}

TEST(PresentStats, OnlyTransitionFramesAreTimed) {
    // The first paint, the first picture 40 ms later and a slide settling 30 ms after its
    // transition's last frame are counted as frames, but no gap before or after them is one of
    // a transition.
    const auto at = [](int ms) {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms);
    };
    PresentStats stats;
    // The transition frame at 2040 follows an Other frame, so its gap is not timed, and neither is
    // the 30 ms to the settling frame. That leaves 3 + 2 timed gaps of 12 ms.
    stats.Count(at(0), PresentedFrame::Other);
    stats.Count(at(40), PresentedFrame::Other);
    for (int ms : {2040, 2052, 2064, 2076}) {
        stats.Count(at(ms), PresentedFrame::Transition);
    }
    stats.Count(at(2106), PresentedFrame::Other);
    for (int ms : {4106, 4118, 4130}) {
        stats.Count(at(ms), PresentedFrame::Transition);
    }
    EXPECT_EQ(stats.frames, 10u);
    EXPECT_EQ(stats.burstFrames, 5u);
    EXPECT_EQ(stats.missed, 0u);
    EXPECT_NEAR(stats.longestBurstGapSeconds * 1000, 12, 1e-6);
}

}  // namespace
}  // namespace glimmerbox
