#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "saver/show/ItemPreparation.h"
#include "saver/show/Slideshow.h"
#include "tests/core/ShowHarness.h"

namespace glimmerbox::testing {
namespace {

// Counts the items prepared and, from `slowFrom` on, makes each take `slowMs` of virtual time,
// as a large picture decoding on a slow machine would.
struct CountingWork {
    VirtualClock& clock;
    int32_t slowFrom = 1 << 30;
    uint32_t slowMs = 0;
    std::shared_ptr<std::vector<int32_t>> prepared = std::make_shared<std::vector<int32_t>>();

    ItemPreparation::Work Make() {
        // The work may outlive this object (a show ending mid-decode lets it finish).
        return [&clock = clock, slowFrom = slowFrom, slowMs = slowMs,
                prepared = prepared](const ItemRequest& request) {
            if (request.index >= slowFrom) {
                for (uint32_t spent = 0; spent < slowMs; spent += 10) {
                    clock.Sleep(10);
                }
            }
            prepared->push_back(request.index);
            return PrepareItem(request);
        };
    }
};

TEST(ItemPreparation, EachItemIsPreparedOnceAheadOfItsTurnWithTheSameTimes) {
    ShowRun run;
    run.Package(SolidPictures(3));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    CountingWork work{run.clock};
    run.window->Show()->Preparation().SetWork(work.Make());
    run.RunUntil(7000);
    // Each item is prepared once, while the one before it is on screen (the first one before
    // the work was counted), and the slides change on time.
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1, 2, 0}));
    EXPECT_EQ(*work.prepared, (std::vector<int32_t>{1, 2, 0, 1}));
    std::vector<uint64_t> times;
    for (const ShowEvent& e : run.recorder.Of("show")) {
        times.push_back(e.t);
    }
    EXPECT_EQ(times, (std::vector<uint64_t>{0, 2000, 4000, 6000}));
    EXPECT_EQ(run.ScreenPixel(0, 10, 10), ItemColour(0));
}

TEST(ItemPreparation, AnExitInputDuringALongDecodeEndsTheShowAtOnce) {
    ShowRun run;
    run.Package(SolidPictures(3));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Item 2 takes 15 s to prepare: its turn at 4000 comes while it is still being decoded.
    CountingWork work{run.clock, 2, 15000};
    run.window->Show()->Preparation().SetWork(work.Make());
    run.Key(5000, key::kEscape);
    run.RunUntil(8000);
    ASSERT_TRUE(run.Exited());
    const uint64_t exitAt = run.recorder.Of("exit")[0].t;
    EXPECT_GE(exitAt, 5000u);
    EXPECT_LT(exitAt, 5200u);
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1}));
    // Item 2 was still being prepared when the show ended; when that ends, nothing more is
    // shown.
    EXPECT_EQ(*work.prepared, (std::vector<int32_t>{1}));
    run.loop.DrainWorkers();
    EXPECT_EQ(*work.prepared, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1}));
}

TEST(ItemPreparation, ASlideWaitingForItsDecodeComesWhenItIsReady) {
    ShowRun run;
    run.Package(SolidPictures(3));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    CountingWork work{run.clock, 2, 3000};
    run.window->Show()->Preparation().SetWork(work.Make());
    run.RunUntil(8000);
    EXPECT_FALSE(run.Exited());
    std::vector<uint64_t> times;
    for (const ShowEvent& e : run.recorder.Of("show")) {
        times.push_back(e.t);
    }
    // Item 2's preparation started when item 1 came (2000) and ends at 5000; its slide, due at
    // 4000, comes then, and the next one its time after.
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1, 2, 0}));
    EXPECT_EQ(times, (std::vector<uint64_t>{0, 2000, 5000, 7000}));
}

}  // namespace
}  // namespace glimmerbox::testing
