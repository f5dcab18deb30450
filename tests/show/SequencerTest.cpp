/*
 * Tests Sequencer::ChooseNextCounter over item counts, display orders and the intro flag, checking
 * the index it leaves in NextItem, what it returns and what it stores in PreviousItem. The Shown
 * helper replays a show: it sets or chooses the first item, then records NextItem before each
 * further choice, so its vector is in screen order. Every test seeds its own RandomSource, so the
 * random orders are the same on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/Random.h"
#include "saver/show/Sequencer.h"

namespace glimmerbox {
namespace {

// The items a show puts on screen: the first choice at start, then one per slide change.
std::vector<int32_t> Shown(int32_t count, int32_t order, bool intro, int changes,
                           uint64_t seed = 1) {
    RandomSource random(seed);
    Sequencer s;
    // With the intro, item 0 always opens the show, so it is set directly instead of chosen.
    if (intro && count > 0) {
        s.NextItem = 0;
    } else {
        s.ChooseNextCounter(count, order, intro, random);
    }
    std::vector<int32_t> shown;
    // The pending item is recorded before its successor is chosen, so shown[0] is the first item
    // and there are exactly `changes` entries.
    for (int i = 0; i < changes; ++i) {
        shown.push_back(s.NextItem);
        s.ChooseNextCounter(count, order, intro, random);
    }
    return shown;
}

TEST(Sequencer, SequentialOrderCyclesAndTheIntroComesOnce) {
    EXPECT_EQ(Shown(3, 0, false, 7), (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
    // After the intro, only items 1 to count-1 cycle: with 2 items, item 1 repeats.
    EXPECT_EQ(Shown(3, 0, true, 7), (std::vector<int32_t>{0, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(Shown(2, 0, true, 4), (std::vector<int32_t>{0, 1, 1, 1}));
    EXPECT_EQ(Shown(1, 0, false, 3), (std::vector<int32_t>{0, 0, 0}));
    // An order only a hand-edited setting holds is taken as sequential, and still ends.
    EXPECT_EQ(Shown(3, 7, true, 4), (std::vector<int32_t>{0, 1, 2, 1}));
}

TEST(Sequencer, TransitionsStopWithFewItems) {
    RandomSource random(1);
    struct Case {
        int32_t count;
        bool intro;
        int32_t onEntry;
        bool stop;
    };
    // Two items with the intro stop once item 1 is pending, because it is then the only item left
    // to cycle over.
    const Case cases[] = {
        {0, false, -1, true}, {1, false, 0, true}, {2, false, 0, false}, {2, true, 0, false},
        {2, true, 1, true},   {3, true, 1, false}, {5, false, 3, false},
    };
    for (const Case& c : cases) {
        Sequencer s;
        s.NextItem = c.onEntry;
        EXPECT_EQ(s.ChooseNextCounter(c.count, 0, c.intro, random), c.stop)
            << c.count << " items, intro " << c.intro << ", on entry " << c.onEntry;
        // Whatever was pending on entry becomes PreviousItem, stopped or not.
        EXPECT_EQ(s.PreviousItem, c.onEntry);
    }
    Sequencer none;
    none.ChooseNextCounter(0, 1, false, random);
    EXPECT_EQ(none.NextItem, -1);  // nothing to choose from
}

TEST(Sequencer, StepBackGoesBackOnceInSequentialOrder) {
    RandomSource random(1);
    Sequencer s;
    s.NextItem = 5;  // item 4 on screen, 5 pending
    s.StepBack = true;
    s.ChooseNextCounter(8, 0, false, random);
    EXPECT_EQ(s.NextItem, 4);
    EXPECT_FALSE(s.StepBack);
    s.NextItem = 0;
    s.StepBack = true;
    // From pending 0 the step back wraps to the last index, 7 of 8.
    s.ChooseNextCounter(8, 0, false, random);
    EXPECT_EQ(s.NextItem, 7);
    s.ChooseNextCounter(8, 0, false, random);
    EXPECT_EQ(s.NextItem, 0);  // forward again
}

TEST(Sequencer, RandomOrderShowsEveryItemOnceAndNeverRepeatsAcrossRounds) {
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        const int32_t n = 6;
        std::vector<int32_t> shown = Shown(n, 1, false, n * 5, seed);
        for (int round = 0; round < 5; ++round) {
            // Each block of n picks must hold n distinct items, one whole permutation per round.
            std::set<int32_t> items(shown.begin() + round * n, shown.begin() + (round + 1) * n);
            EXPECT_EQ(items.size(), static_cast<size_t>(n)) << "seed " << seed;
        }
        // Neighbours are compared across the joins between rounds too, where a new permutation
        // could start with the item that ended the last.
        for (size_t i = 1; i < shown.size(); ++i) {
            EXPECT_NE(shown[i], shown[i - 1]) << "seed " << seed << " at " << i;
        }
    }
}

TEST(Sequencer, ShuffleRepeatsOnePermutation) {
    std::vector<int32_t> shown = Shown(5, 2, false, 15, 9);
    for (size_t i = 5; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], shown[i - 5]);
    }
    std::set<int32_t> items(shown.begin(), shown.begin() + 5);
    EXPECT_EQ(items.size(), 5u);
}

TEST(Sequencer, RandomOrderWithIntroNeverReturnsToTheIntro) {
    std::vector<int32_t> shown = Shown(4, 1, true, 40, 3);
    EXPECT_EQ(shown[0], 0);
    // Item 0 appears once in 40 picks, so random picks after the intro come from items 1 to 3
    // only.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 1);
}

TEST(Sequencer, AQueueOfAShrunkTableDropsWhatNoLongerExists) {
    RandomSource random(2);
    Sequencer s;
    s.ChooseNextCounter(6, 1, false, random);
    for (int i = 0; i < 10; ++i) {
        // The order was built for six items; with three, any queued index from 3 to 5 must be
        // dropped.
        s.ChooseNextCounter(3, 1, false, random);
        EXPECT_LT(s.NextItem, 3);
    }
}

}  // namespace
}  // namespace glimmerbox
