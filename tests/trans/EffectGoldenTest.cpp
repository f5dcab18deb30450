// Golden frames: a few members of every family at fixed virtual times, on 64 x 48 pictures whose
// pixels encode their own coordinates (old and new differ in blue), 4000 ms transitions.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "saver/devtools/TransitionRenderer.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

struct GoldenCase {
    int32_t effectId;
    std::vector<uint64_t> moments;  // virtual ms since the start
};

const GoldenCase kGoldenCases[] = {
    // Slides: a whole-picture slide, the doors, the iris, staggered windows, blinds.
    {1, {1000}},
    {5, {2000}},
    {10, {2000}},
    {12, {1500}},
    {14, {2000}},
    {19, {2000}},
    {20, {2000}},
    {21, {1000}},
    // Unfolds.
    {23, {1000}},
    {27, {2000}},
    {34, {1500}},
    {36, {2000}},
    {41, {2000}},
    {42, {3000}},
    // Stepped, swept and cross lines; sweeps and downloads; line drops.
    {43, {500}},
    {46, {1000}},
    {47, {1000, 3000}},
    {53, {2000}},
    {57, {800}},
    {60, {1500}},
    {61, {1000}},
    {63, {400}},
    {64, {1500}},
    {65, {2000}},
    {68, {1000}},
    // Box, ellipses, triangles, random shapes, spirals.
    {69, {1000}},
    {70, {2000}},
    {71, {2000}},
    {72, {2000}},
    {73, {1000, 3500}},
    {76, {2500}},
    {77, {1000}},
    {81, {1000}},
    {83, {1500}},
    {85, {1000}},
    {87, {2000}},
    {88, {2500}},
    {93, {2000}},
    {96, {1000}},
    {98, {500}},
    {100, {2000}},
    {101, {1000}},
    {102, {2000}},
    // Zooms, fades, fade unfolds.
    {103, {2000}},
    {112, {2000}},
    {114, {1000}},
    {115, {2000}},
    {116, {1000, 3000}},
    {117, {2000}},
    {120, {1000}},
};

std::string GoldenName(int32_t effectId, uint64_t moment) {
    char name[32];
    std::snprintf(name, sizeof name, "%03d-t%04llu", int(effectId),
                  static_cast<unsigned long long>(moment));
    return name;
}

TEST(EffectGolden, FramesAtFixedTimesMatchTheGoldenFrames) {
    Bitmap32 from = testing::OldCoordinatePicture(64, 48);
    Bitmap32 to = testing::NewCoordinatePicture(64, 48);
    for (const GoldenCase& c : kGoldenCases) {
        std::vector<Bitmap32> frames =
            RenderTransitionFrames(c.effectId, from, to, 4000, c.moments);
        ASSERT_EQ(frames.size(), c.moments.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            std::string name = GoldenName(c.effectId, c.moments[i]);
            EXPECT_TRUE(testing::MatchesTransGolden(frames[i], name)) << name;
            // A golden frame in the middle of a transition shows both pictures.
            EXPECT_NE(frames[i], to) << name;
            EXPECT_NE(frames[i], from) << name;
        }
    }
}

}  // namespace
}  // namespace glimmerbox
