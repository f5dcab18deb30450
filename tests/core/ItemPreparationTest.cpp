#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "gfx/codecs/PictureWriter.h"
#include "platform/headless/InlineWorkerLoop.h"
#include "platform/shared/FreedMemory.h"
#include "saver/core/RunMode.h"
#include "saver/show/ItemPreparation.h"
#include "saver/show/Slideshow.h"
#include "saver/trans/TransitionEngine.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/TestPictures.h"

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

// The first transition's working pictures are made ahead, but only once the item it goes to is
// prepared: the two never need their memory at once.
TEST(ItemPreparation, TheFirstTransitionsPicturesAreMadeOnceTheNextItemIsPrepared) {
    ShowRun run;
    run.Package(SolidPictures(3));
    // Item 1 takes 1.5 s of virtual time to prepare.
    CountingWork work{run.clock, 1, 1500};
    ASSERT_EQ(run.Start({"/s"}, [&] { run.window->Show()->Preparation().SetWork(work.Make()); }),
              StartOutcome::Run);
    const TransitionEngine& engine = run.window->Engine();
    run.RunUntil(1000);  // item 1 is being prepared
    EXPECT_TRUE(work.prepared->empty());
    EXPECT_EQ(engine.KeptPictures(), nullptr);
    run.RunUntil(1600);  // item 1 is prepared
    EXPECT_EQ(*work.prepared, (std::vector<int32_t>{1}));
    const TransitionPictures* kept = engine.KeptPictures();
    ASSERT_NE(kept, nullptr);
    for (const Bitmap32* picture :
         {&kept->OldPicture, &kept->Scratch, &kept->Frame, &kept->Backdrop}) {
        EXPECT_EQ(*picture, Bitmap32(320, 240, 0));
    }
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

// The allocator's free memory goes back to the system once an item is prepared ahead and the
// next slide change's pictures exist: not while the first transition's pictures are still to be
// made (they take what lies free), nor when a slide waited for its item.
TEST(ItemPreparation, FreedMemoryIsHandedBackOnceTheNextSlideChangeHasItsPictures) {
    static std::vector<int32_t>* log = nullptr;
    static constexpr int32_t kHandedBack = -1;
    struct HandBackHook {
        explicit HandBackHook(std::vector<int32_t>& into) {
            log = &into;
            SetFreedMemoryHandBack([] { log->push_back(kHandedBack); });
        }
        ~HandBackHook() { SetFreedMemoryHandBack(nullptr); }
    };
    ShowRun run;
    run.Package(SolidPictures(3));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Item 2's slide waits for its work.
    CountingWork work{run.clock, 2, 3000};
    HandBackHook hook(*work.prepared);
    run.window->Show()->Preparation().SetWork(work.Make());
    run.RunUntil(8000);
    EXPECT_EQ(*work.prepared, (std::vector<int32_t>{1, 2, 0, kHandedBack, 1, kHandedBack}));
}

// A picture in which a wrong placement, scale, mirror or cut shows.
Bitmap32 PatternPicture(int32_t width, int32_t height, int32_t seed) {
    Bitmap32 picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.SetPixel(x, y,
                             MakeColor32(uint8_t(x * 7 + seed * 40), uint8_t(y * 5),
                                         uint8_t((x * y) ^ seed), uint8_t(128 + (x + y) % 128)));
        }
    }
    return picture;
}

struct PlacementCase {
    int32_t sizeMode;
    int32_t pictureEffects;
    bool tilt;
    int32_t width;
    int32_t height;
    PngChannels channels;
    bool placedAhead;
};

// Every frame a show presents, as (virtual time, hash of the screen) pairs.
struct PresentedFrames {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> frames;
};

// Runs a show of three such pictures on a 320 x 240 screen with the given work from its first
// item on, and records its frames.
void RunPlacementShow(const PlacementCase& c, ItemPreparation::Work work,
                      PresentedFrames& presented) {
    sspack::PackageSpec spec = SolidPictures(0);
    spec.header.MotionTilt = c.tilt;
    for (int32_t i = 0; i < 3; ++i) {
        sspack::PackageSpec::Item item;
        item.record.Ext = ".png";
        item.record.SizeMode = c.sizeMode;
        item.record.PictureEffects = c.pictureEffects;
        item.data.bytes = EncodePng(PatternPicture(c.width, c.height, i), c.channels);
        spec.items.push_back(std::move(item));
    }
    ShowRun run;
    run.Package(spec);
    StartDecisionResult start =
        DecideRunMode(run.programPath, {"/s"}, [](std::string_view) { return std::nullopt; });
    run.window =
        std::make_unique<TSSWindow>(run.platform, start.decision, run.recorder, run.random);
    ASSERT_EQ(run.window->FormCreate(), StartOutcome::Run);
    run.window->Show()->Preparation().SetWork(std::move(work));
    for (HeadlessWindow* window : run.display.Windows()) {
        window->SetPresentObserver([&presented, &run, window] {
            uint64_t hash = 14695981039346656037u;
            for (Color32 pixel : window->Surface().Pixels()) {
                hash = (hash ^ pixel) * 1099511628211u;
            }
            std::lock_guard lock(presented.mutex);
            presented.frames.emplace_back(run.clock.ElapsedMs(), hash);
        });
    }
    run.window->FormShow();
    run.RunUntil(9000);
    // Each picture came at least once.
    EXPECT_GE(run.ShownItems().size(), 4u);
}

TEST(ItemPreparation, APicturePlacedAheadGivesTheFramesOfOnePlacedInItsTurn) {
    using enum PngChannels;
    // Size modes without a random draw are placed ahead, the others and pictures with their own
    // alpha when their turn comes; 1 mirror, 2 flip, 4 grey, 8 border.
    const PlacementCase cases[] = {
        {0, 0, false, 200, 60, Opaque, true},     {1, 1, false, 90, 70, Opaque, true},
        {2, 8, false, 400, 300, Opaque, true},    {4, 2, true, 500, 100, Opaque, true},
        {6, 4 | 8, true, 100, 180, Opaque, true}, {2, 1, true, 100, 80, Opaque, true},
        {3, 8, false, 100, 80, Opaque, false},    {5, 0, true, 600, 100, Opaque, false},
        {0, 0, false, 200, 60, WithAlpha, false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "size mode " << c.sizeMode << ", effects " << c.pictureEffects << ", tilt "
                     << c.tilt << ", " << c.width << "x" << c.height);
        auto placed = std::make_shared<std::atomic<int32_t>>(0);
        PresentedFrames ahead;
        RunPlacementShow(
            c,
            [placed](const ItemRequest& request) {
                PreparedItem item = PrepareItem(request);
                if (item.placed) {
                    ++*placed;
                }
                return item;
            },
            ahead);
        PresentedFrames inTurn;
        RunPlacementShow(
            c,
            [](const ItemRequest& request) {
                ItemRequest decodeOnly = request;
                decodeOnly.placeAhead = false;
                return PrepareItem(decodeOnly);
            },
            inTurn);
        EXPECT_EQ(*placed > 0, c.placedAhead);
        ASSERT_GT(ahead.frames.size(), 10u);
        EXPECT_TRUE(ahead.frames == inTurn.frames);
    }
}

// A worker loop that notes the priority each piece of work asked for.
class PriorityNotingLoop : public InlineWorkerLoop {
  public:
    void StartWorker(std::function<void()> body, std::function<void()> onEnded,
                     WorkerPriority priority) override {
        priorities.push_back(priority);
        InlineWorkerLoop::StartWorker(std::move(body), std::move(onEnded), priority);
    }
    std::vector<WorkerPriority> priorities;
};

// A prefetch runs in the background, beside the transition on screen; an item the show waits
// for (the first one, or one nothing prefetched) gets the processor as the show does.
TEST(ItemPreparation, AnItemTheShowWaitsForIsNotPreparedInTheBackground) {
    PriorityNotingLoop loop;
    ItemPreparation preparation(loop, [](const ItemRequest&) { return PreparedItem{}; });
    ItemRequest first;
    first.index = 0;
    ItemRequest second;
    second.index = 1;
    int handed = 0;
    preparation.Take(first, [&](PreparedItem&) { ++handed; });
    loop.ProcessPending();
    preparation.Prefetch(second);
    preparation.Take(second, [&](PreparedItem&) { ++handed; });  // prepared already
    loop.ProcessPending();
    EXPECT_EQ(loop.priorities,
              (std::vector<WorkerPriority>{WorkerPriority::Normal, WorkerPriority::Background}));
    EXPECT_EQ(handed, 2);
}

}  // namespace
}  // namespace glimmerbox::testing
