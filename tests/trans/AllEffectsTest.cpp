// What holds for every effect: it has a family and a name, it ends on the complete new picture
// (also when stopped halfway and on pictures too small for its geometry), and it moves on
// virtual time.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "saver/trans/EffectCatalog.h"
#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FrameDrawing.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::NewCoordinatePicture;
using testing::RecordEffect;
using testing::Recording;
using testing::RecordOptions;

std::string Label(int32_t effectId) {
    const EffectEntry* entry = FindEffect(effectId);
    return std::to_string(effectId) + " " + (entry ? std::string(entry->name) : "?");
}

TEST(EffectCatalog, ListsTheHundredAndTwentyEffectsInOrderWithTheirFamilies) {
    ASSERT_EQ(EffectCatalog().size(), 120u);
    std::set<std::string_view> names;
    for (size_t i = 0; i < EffectCatalog().size(); ++i) {
        const EffectEntry& entry = EffectCatalog()[i];
        EXPECT_EQ(entry.id, int32_t(i + 1));
        names.insert(entry.name);
        const EffectFamily* family = FindEffectFamily(entry.id);
        ASSERT_NE(family, nullptr) << Label(entry.id);
        // Every family routine draws effects of one catalogue letter only.
        EXPECT_EQ(FindEffect(family->first)->family, entry.family) << Label(entry.id);
    }
    EXPECT_EQ(names.size(), 120u);
    EXPECT_EQ(FindEffect(0), nullptr);
    EXPECT_EQ(FindEffect(121), nullptr);
    EXPECT_EQ(FindEffectFamily(0), nullptr);
    EXPECT_EQ(FindEffectFamily(121), nullptr);
}

TEST(EffectCatalog, NamesAndLettersAreThePanelsCharacterForCharacter) {
    struct Case {
        int32_t id;
        const char* name;
        char family;
    };
    const Case cases[] = {
        {1, "Slide From Up Left", 'S'},
        {20, "Sliding Columns From Up & Bottom", 'S'},
        {23, "Unfold From Left", 'U'},
        {44, "Horizontal Lines From Up & Bottom", 'L'},
        {47, "Horizontal Lines From Left", 'N'},
        {57, "Cross Lines From Bottom Left", 'C'},
        {64, "Download From Up", 'W'},
        {65, "Line Drop From Right", 'R'},
        {70, "Box In", 'B'},
        {76, "Ellipse From Bottom", 'E'},
        {82, "Propeller Counter-Clockwise", 'T'},
        {85, "Chaos Star", 'T'},
        {90, "Quarter Clock To Up Left 2", 'T'},
        {100, "Random Large Ellipses", 'X'},
        {102, "Sweep From Outside In", 'P'},
        {114, "Quattro Zoom In", 'Z'},
        {116, "Fade To Black", 'F'},
        {120, "Fade Unfold From Bottom", 'G'},
    };
    for (const Case& c : cases) {
        const EffectEntry* entry = FindEffect(c.id);
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->family, c.family) << c.name;
        EXPECT_EQ(FindEffectByName(c.name), c.id);
    }
    EXPECT_EQ(FindEffectByName("chaos star"), 85);
    EXPECT_EQ(FindEffectByName("Chaos"), std::nullopt);
}

TEST(AllEffects, EndOnTheCompleteNewPicture) {
    Bitmap32 to = NewCoordinatePicture(64, 48);
    for (const EffectEntry& entry : EffectCatalog()) {
        Recording run = RecordEffect(entry.id, 64, 48);
        ASSERT_TRUE(run.summary.started) << Label(entry.id);
        // At least one animated frame before the final one.
        ASSERT_GE(run.Count(), 2u) << Label(entry.id);
        EXPECT_EQ(run.last, to) << Label(entry.id);
        // Something of the old picture is still there in the first frame.
        EXPECT_NE(run.first, to) << Label(entry.id);
    }
}

TEST(AllEffects, AStopFlagHalfwayEndsTheAnimationAndShowsTheNewPicture) {
    Bitmap32 to = NewCoordinatePicture(64, 48);
    for (const EffectEntry& entry : EffectCatalog()) {
        size_t whole = RecordEffect(entry.id, 64, 48).Count();
        size_t stopAt = whole / 2;
        ASSERT_GE(stopAt, 1u) << Label(entry.id);
        RecordOptions options;
        options.after = [&](size_t count) {
            return count == stopAt ? FrameVerdict::SkipToEnd : FrameVerdict::Continue;
        };
        options.keep = [&](size_t index, uint64_t) { return index + 1 == stopAt; };
        Recording run = RecordEffect(entry.id, 64, 48, options);
        // The frame in progress when the flag was raised, then the final frame.
        ASSERT_EQ(run.Count(), stopAt + 1) << Label(entry.id);
        EXPECT_NE(run.frames[stopAt - 1], to) << Label(entry.id);
        EXPECT_EQ(run.last, to) << Label(entry.id);
    }
}

TEST(AllEffects, PicturesTooSmallForTheGeometryStillEndOnTheNewPicture) {
    // Sizes under a step, a grid cell, a strip or a block of the effects' geometry, and
    // durations down to zero; none may divide by zero, loop for ever or draw outside.
    struct Case {
        int32_t width;
        int32_t height;
        int32_t duration;
    };
    const Case cases[] = {{1, 1, 300},  {2, 3, 300}, {7, 5, 300}, {3, 40, 300},
                          {40, 3, 300}, {9, 9, 0},   {5, 17, 1}};
    for (const Case& c : cases) {
        Bitmap32 to = NewCoordinatePicture(c.width, c.height);
        for (const EffectEntry& entry : EffectCatalog()) {
            RecordOptions options;
            options.durationMs = c.duration;
            Recording run = RecordEffect(entry.id, testing::OldCoordinatePicture(c.width, c.height),
                                         to, options);
            std::string where = Label(entry.id) + " at " + std::to_string(c.width) + "x" +
                                std::to_string(c.height) + ", " + std::to_string(c.duration) +
                                " ms";
            ASSERT_TRUE(run.summary.started) << where;
            ASSERT_GE(run.Count(), 1u) << where;
            EXPECT_EQ(run.last, to) << where;
            // Nothing ran away in time.
            EXPECT_LE(run.summary.endMs, uint64_t(c.duration) + 30000) << where;
        }
    }
}

TEST(AllEffects, ShortcutsDrawTheSameFramesAsThePlainPrimitives) {
    // The families skip restoring what they draw over and copy only what is new; every frame
    // must be the one the plain sequence of primitives gives. Odd sizes and an old picture of
    // another size included.
    struct Case {
        int32_t width;
        int32_t height;
        int32_t duration;
        Size oldSize;
    };
    const Case cases[] = {{64, 48, 1000, {64, 48}},
                          {37, 29, 700, {37, 29}},
                          {5, 40, 300, {5, 40}},
                          {30, 20, 500, {24, 26}}};
    auto frameHashes = [](int32_t effectId, const Case& c) {
        std::vector<uint64_t> hashes;
        RunTransitionOnVirtualTime(effectId,
                                   testing::OldCoordinatePicture(c.oldSize.width, c.oldSize.height),
                                   NewCoordinatePicture(c.width, c.height), c.duration,
                                   [&](const Bitmap32& frame, uint64_t atMs) {
                                       uint64_t hash = 1469598103934665603ull ^ atMs;
                                       for (Color32 pixel : frame.Pixels()) {
                                           hash = (hash ^ pixel) * 1099511628211ull;
                                       }
                                       hashes.push_back(hash);
                                       return FrameVerdict::Continue;
                                   });
        return hashes;
    };
    for (const Case& c : cases) {
        for (const EffectEntry& entry : EffectCatalog()) {
            std::vector<uint64_t> fast = frameHashes(entry.id, c);
            SetFrameShortcuts(FrameShortcuts::Skip);
            std::vector<uint64_t> plain = frameHashes(entry.id, c);
            SetFrameShortcuts(FrameShortcuts::Take);
            ASSERT_FALSE(plain.empty());
            EXPECT_EQ(fast, plain) << Label(entry.id) << " at " << c.width << "x" << c.height;
        }
    }
}

}  // namespace
}  // namespace glimmerbox
