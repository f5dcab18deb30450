/*
 * Runs the transition engine on virtual time. TransitionRun bundles a clock, a headless loop, a
 * seeded random source and an engine. It starts one transition and runs the loop until the end
 * callback quits it, keeping every presented frame with its clock reading. The tests check the
 * frame counts, times and blend levels of the fades against ComputeFadeSteps, the skip and abort
 * flags, and that pictures are copied at start. Reuse of kept pictures, reserved pictures and
 * spare memory is proven by comparing a reused engine's frames with those of a fresh engine
 * started at the same virtual time. The last tests cover the effect-selection string helpers, the
 * durations for each speed and the edge cases of the fade-step search.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/Random.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "saver/package/EffectSelection.h"
#include "saver/trans/EffectCatalog.h"
#include "saver/trans/FadeSteps.h"
#include "saver/trans/TransitionEngine.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

// A transition on virtual time, with every presented frame kept.
struct TransitionRun {
    // Declaration order matters: members are built in this order, and loop and engine take
    // references to the clock, loop and random source declared before them.
    VirtualClock clock;
    HeadlessEventLoop loop{clock};
    // A fixed seed makes any random choice by the engine the same on every run.
    RandomSource random{5};
    TransitionEngine engine{clock, loop, random};
    std::vector<Bitmap32> frames;
    std::vector<uint64_t> frameTimes;
    // The end callback sets this; tests that never reach the end see false.
    bool ended = false;
    // Starts true, so a test reads false only if the engine had already cleared TransRunning when
    // it called the end callback.
    bool runningWhenEnded = true;

    // Blocks in loop.Run until the end callback quits the loop. afterFrame receives the count of
    // frames kept so far, which lets a test set engine flags at a chosen frame.
    void Start(int32_t effect, int32_t duration, const Bitmap32& from, const Bitmap32& to,
               std::function<void(size_t)> afterFrame = nullptr) {
        bool started = engine.StartTransition(
            [&, afterFrame](const Bitmap32& frame) {
                frames.push_back(frame);
                // Drawing takes no virtual time, so this reading is the sum of the effect's pauses
                // up to this frame.
                frameTimes.push_back(clock.ElapsedMs());
                if (afterFrame) {
                    afterFrame(frames.size());
                }
            },
            to, effect, duration, WaitForEnd::No, nullptr, from,
            [&] {
                ended = true;
                runningWhenEnded = engine.TransRunning;
                // Ends the loop.Run below, so Start returns only after the transition has ended.
                loop.Quit();
            });
        // On failure ASSERT_TRUE returns from Start at once, so the loop is never run for a
        // transition that did not start.
        ASSERT_TRUE(started);
        loop.Run();
    }
};

Bitmap32 Solid(Color32 c) {
    // A small 8x6 picture keeps each run short. Every pixel is the same colour, so a single pixel
    // stands for the whole frame.
    return Bitmap32(8, 6, c);
}

// Effect 0 does not animate: it presents the new picture twice and ends.
TEST(TransitionEngine, EffectZeroShowsTheNewPictureTwice) {
    TransitionRun run;
    Bitmap32 from = Solid(MakeColor32(200, 0, 0));
    Bitmap32 to = Solid(MakeColor32(0, 0, 200));
    run.Start(0, 4000, from, to);
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[0], to);
    EXPECT_EQ(run.frames[1], to);
    EXPECT_TRUE(run.ended);
    // The engine has already cleared TransRunning when it calls the end callback.
    EXPECT_FALSE(run.runningWhenEnded);
    EXPECT_FALSE(run.engine.HasCurrentThread());
}

TEST(TransitionEngine, CrossfadeFrameCountsFollowTheDuration) {
    // q is the level step between fade frames, and pause is the sleep after each fade frame.
    struct Case {
        int32_t duration;
        double q;
        int32_t pause;
    };
    // q and the pause are those of the step search; the frames are ceil(254 / q) fade frames
    // and the final frame.
    const Case cases[] = {
        {500, std::pow(1.1, 18), 10}, {4000, 1.21, 18}, {15000, 1.21 / std::pow(1.1, 11), 24}};
    // For 4000 ms, q = 1.21, and the levels 1, 2.21, ... stay below 255 for k = 0..209. That gives
    // 210 fade frames plus the final frame, 211 in all, and the last frame arrives at 210 * 18 =
    // 3780 ms.
    for (const Case& c : cases) {
        FadeSteps steps = ComputeFadeSteps(c.duration);
        EXPECT_NEAR(steps.q, c.q, 1e-9) << c.duration;
        EXPECT_EQ(steps.pauseMs, c.pause) << c.duration;
        TransitionRun run;
        run.Start(115, c.duration, Solid(kBlack32), Solid(kWhite32));
        size_t fadeFrames = 0;
        // Walks the same levels the engine uses, counting the fade frames.
        for (double p = 1; p < 255; p += steps.q) {
            ++fadeFrames;
        }
        EXPECT_EQ(run.frames.size(), fadeFrames + 1) << c.duration;
        EXPECT_EQ(run.frames.back(), Solid(kWhite32));
        // Each fade frame is followed by the pause; drawing takes no virtual time.
        EXPECT_EQ(run.frameTimes.back(), fadeFrames * static_cast<uint64_t>(c.pause)) << c.duration;
    }
}

TEST(TransitionEngine, CrossfadeBlendsByTheRoundedLevel) {
    TransitionRun run;
    // Both pictures are solid, so pixel (3, 3) stands for every pixel of a frame.
    run.Start(115, 4000, Solid(MakeColor32(0, 100, 200)), Solid(MakeColor32(255, 0, 50)));
    // Frame k shows level round(1 + k * 1.21).
    for (size_t k : {0u, 10u, 100u}) {
        // The level is rounded, as in the engine. At 4000 ms, k = 10 gives round(13.1) = 13 and k
        // = 100 gives round(122) = 122.
        uint8_t level =
            static_cast<uint8_t>(std::nearbyint(1 + k * FadeSteps{ComputeFadeSteps(4000)}.q));
        Color32 expected = BlendPixel(MakeColor32(255, 0, 50), MakeColor32(0, 100, 200), level);
        // The mask drops every bit above the low 24, so only those bits of the blend are compared.
        EXPECT_EQ(run.frames[k].Pixel(3, 3) & 0xFFFFFF, expected & 0xFFFFFF) << k;
    }
}

// In the first half, `from` darkens with a = 255 - round(2p). For example p = 100 gives a = 55 and
// red = (250 * 55 + 127) / 255 = 54. In the second half, `to` brightens with a = 2 (round(p) -
// 127), capped at 255. For example p = 200 gives a = 146 and green = 115. Adding 127 before
// dividing by 255 rounds the scaled value.
TEST(TransitionEngine, FadeToBlackPassesThroughBlackAtTheMiddle) {
    TransitionRun run;
    Bitmap32 from = Solid(MakeColor32(250, 250, 250));
    Bitmap32 to = Solid(MakeColor32(0, 200, 0));
    run.Start(116, 4000, from, to);
    double q = ComputeFadeSteps(4000).q;
    double p = 1;
    // The final frame is left out of the level walk; the last line of the test checks it
    // separately.
    for (size_t k = 0; k + 1 < run.frames.size(); ++k, p += q) {
        Color32 pixel = run.frames[k].Pixel(0, 0) & 0xFFFFFF;
        if (p < 127) {
            int32_t a = 255 - static_cast<int32_t>(std::nearbyint(2 * p));
            EXPECT_EQ(RedOf(pixel), (250 * a + 127) / 255) << "p " << p;
        } else {
            int32_t a = std::min((static_cast<int32_t>(std::nearbyint(p)) - 127) * 2, 255);
            EXPECT_EQ(GreenOf(pixel), (200 * a + 127) / 255) << "p " << p;
        }
    }
    EXPECT_EQ(run.frames.back(), to);
}

TEST(TransitionEngine, ASkipEndsTheAnimationWithinAFrameAndShowsTheNewPicture) {
    TransitionRun run;
    Bitmap32 to = Solid(MakeColor32(1, 2, 3));
    run.Start(115, 4000, Solid(kBlack32), to, [&](size_t count) {
        if (count == 20) {
            // Set from the 20th frame's callback: the engine stops animating and presents only the
            // final frame, 21 frames in all.
            run.engine.TransSkip = true;
        }
    });
    // The frame in progress when the flag was set, then the final frame.
    ASSERT_EQ(run.frames.size(), 21u);
    EXPECT_EQ(run.frames.back(), to);
    EXPECT_TRUE(run.ended);
}

TEST(TransitionEngine, NoFinalFrameLeavesTheLastAnimatedFrame) {
    TransitionRun run;
    Bitmap32 to = Solid(MakeColor32(9, 9, 9));
    run.Start(115, 4000, Solid(kBlack32), to, [&](size_t count) {
        if (count == 5) {
            // Aborting together with TransNoFinalFrame ends the run on its fifth frame, and no
            // frame of `to` is added.
            run.engine.TransNoFinalFrame = true;
            run.engine.TransAbort = true;
        }
    });
    ASSERT_EQ(run.frames.size(), 5u);
    EXPECT_NE(run.frames.back(), to);
}

// Both pictures are changed after StartTransition and before the loop runs. The frames still show
// the original blue, so the engine works from copies taken at start.
TEST(TransitionEngine, PicturesAreCopiedWhenTheTransitionStarts) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    RandomSource random(1);
    TransitionEngine engine(clock, loop, random);
    Bitmap32 to = Solid(MakeColor32(0, 0, 255));
    Bitmap32 from = Solid(kBlack32);
    std::vector<Bitmap32> frames;
    engine.StartTransition([&](const Bitmap32& f) { frames.push_back(f); }, to, 0, 1000,
                           WaitForEnd::No, nullptr, from, [&] { loop.Quit(); });
    to.Fill(kWhite32);
    from.SetSize(1, 1);
    loop.Run();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), Solid(MakeColor32(0, 0, 255)));
}

// The frames of one transition on a run's engine, with their times from its start.
struct TransitionFrames {
    std::vector<Bitmap32> frames;
    std::vector<uint64_t> times;
    // The defaulted comparison compares frames and times element by element.
    bool operator==(const TransitionFrames&) const = default;
};

// Clears the previous run's frames and then runs for 400 ms. Times are rebased to the start, so
// runs that begin at different clock readings can still compare equal.
TransitionFrames RunTransition(TransitionRun& run, int32_t effect, const Bitmap32& from,
                               const Bitmap32& to) {
    run.frames.clear();
    run.frameTimes.clear();
    const uint64_t start = run.clock.ElapsedMs();
    run.Start(effect, 400, from, to);
    TransitionFrames result{run.frames, run.frameTimes};
    for (uint64_t& t : result.times) {
        t -= start;
    }
    return result;
}

// The same transition on an engine that has never run one, at the same virtual time (the
// effects' random draws are seeded by it).
TransitionFrames RunOnFreshEngine(uint64_t at, int32_t effect, const Bitmap32& from,
                                  const Bitmap32& to) {
    TransitionRun fresh;
    // Advancing the clock to `at` first makes the fresh engine's time-based random draws match
    // those of the reused run.
    fresh.clock.Advance(at);
    return RunTransition(fresh, effect, from, to);
}

// One engine runs every catalogue effect in turn, each time swapping the old and new pictures. Its
// frames must equal those of a fresh engine, and its kept Frame must keep the same pixel memory
// with Scratch zeroed. Then screen sizes change, including an old picture of a third size. The
// kept set must then be remade at the new width, with frames still equal to a fresh engine's.
TEST(TransitionEngine, KeptPicturesAreReusedAtTheSameSizeAndRemadeForANewOneWithTheSameFrames) {
    TransitionRun run;
    const Bitmap32 pictures[] = {testing::OldCoordinatePicture(48, 36),
                                 testing::NewCoordinatePicture(48, 36)};
    // Every effect after another: each leaves its pictures as it drew them (Scratch written,
    // draw modes and master alpha changed).
    std::vector<int32_t> order;
    for (const EffectEntry& entry : EffectCatalog()) {
        order.push_back(entry.id);
    }
    const Color32* kept = nullptr;
    for (size_t i = 0; i < order.size(); ++i) {
        // i % 2 swaps the roles of the two pictures at each step.
        const Bitmap32& from = pictures[i % 2];
        const Bitmap32& to = pictures[(i + 1) % 2];
        const uint64_t at = run.clock.ElapsedMs();
        TransitionFrames reused = RunTransition(run, order[i], from, to);
        ASSERT_TRUE(reused == RunOnFreshEngine(at, order[i], from, to)) << "effect " << order[i];
        const TransitionPictures* pictures = run.engine.KeptPictures();
        ASSERT_NE(pictures, nullptr);
        // The same memory each time, and Scratch handed back cleared.
        if (kept) {
            // Equal pixel-data pointers show the buffer was reused rather than allocated again.
            EXPECT_EQ(pictures->Frame.Pixels().data(), kept) << "effect " << order[i];
        }
        kept = pictures->Frame.Pixels().data();
        EXPECT_EQ(pictures->Scratch, Bitmap32(48, 36, 0)) << "effect " << order[i];
    }
    // A screen of another size, and an old picture of neither size.
    struct Case {
        int32_t width, height, oldWidth, oldHeight;
    };
    // In the last case the old picture, 30x60, differs from the 50x50 screen in both dimensions.
    for (const Case& c : {Case{40, 30, 40, 30}, Case{100, 20, 100, 20}, Case{50, 50, 30, 60}}) {
        const Bitmap32 from = testing::OldCoordinatePicture(c.oldWidth, c.oldHeight);
        const Bitmap32 to = testing::NewCoordinatePicture(c.width, c.height);
        for (int32_t effect : {1, 40, 115}) {
            const uint64_t at = run.clock.ElapsedMs();
            TransitionFrames reused = RunTransition(run, effect, from, to);
            ASSERT_TRUE(reused == RunOnFreshEngine(at, effect, from, to))
                << c.width << "x" << c.height << " effect " << effect;
            const TransitionPictures* pictures = run.engine.KeptPictures();
            ASSERT_NE(pictures, nullptr);
            EXPECT_EQ(pictures->Frame.Width(), c.width);
            EXPECT_EQ(pictures->Scratch, Bitmap32(c.width, c.height, 0));
        }
    }
}

TEST(TransitionEngine, PicturesReservedAheadAreTheFirstTransitionsAndChangeNoFrame) {
    TransitionRun run;
    // Reservation happens in the background. A second request while the first is pending still
    // returns true.
    EXPECT_TRUE(run.engine.ReserveAhead(48, 36));
    // Asked again while they are being made.
    EXPECT_TRUE(run.engine.ReserveAhead(48, 36));
    // Runs the background work and then the queued loop tasks. After both, the reserved set is
    // expected to be in place.
    run.loop.DrainWorkers();
    run.loop.ProcessPending();
    const TransitionPictures* reserved = run.engine.KeptPictures();
    ASSERT_NE(reserved, nullptr);
    for (const Bitmap32* picture :
         {&reserved->OldPicture, &reserved->Scratch, &reserved->Frame, &reserved->Backdrop}) {
        // All four reserved pictures have the requested size and are all zero.
        EXPECT_EQ(*picture, Bitmap32(48, 36, 0));
    }
    const Color32* frameMemory = reserved->Frame.Pixels().data();
    // Kept pictures are not reserved again.
    EXPECT_FALSE(run.engine.ReserveAhead(48, 36));
    run.loop.DrainWorkers();
    run.loop.ProcessPending();
    // A refused request leaves the kept set untouched: the same object, not a new one.
    EXPECT_EQ(run.engine.KeptPictures(), reserved);

    const Bitmap32 from = testing::OldCoordinatePicture(48, 36);
    const Bitmap32 to = testing::NewCoordinatePicture(48, 36);
    for (int32_t effect : {1, 40, 115}) {
        const uint64_t at = run.clock.ElapsedMs();
        ASSERT_TRUE(RunTransition(run, effect, from, to) == RunOnFreshEngine(at, effect, from, to))
            << "effect " << effect;
        ASSERT_NE(run.engine.KeptPictures(), nullptr);
        // Every transition draws into the reserved Frame memory and still matches a fresh engine.
        EXPECT_EQ(run.engine.KeptPictures()->Frame.Pixels().data(), frameMemory);
    }
}

TEST(TransitionEngine, NoPicturesAreReservedWhileATransitionHoldsThem) {
    // The running transition's pictures are kept for the next one; a set reserved meanwhile
    // would be a second screen's worth of memory for nothing.
    TransitionRun run;
    run.Start(40, 500, testing::OldCoordinatePicture(48, 36), testing::NewCoordinatePicture(48, 36),
              [&](size_t count) {
                  if (count == 1) {
                      // Asked from the first frame's callback, while the transition is running,
                      // the engine refuses.
                      EXPECT_FALSE(run.engine.ReserveAhead(48, 36));
                  }
              });
    ASSERT_TRUE(run.ended);
    run.loop.DrainWorkers();
    run.loop.ProcessPending();
    const TransitionPictures* kept = run.engine.KeptPictures();
    ASSERT_NE(kept, nullptr);
    // Once the run ends, the kept Frame holds the last frame shown.
    EXPECT_EQ(kept->Frame, run.frames.back());
}

TEST(TransitionEngine, ATakenPictureIsTheTransitionsNewPicture) {
    TransitionRun run;
    Bitmap32 to = testing::NewCoordinatePicture(16, 12);
    // The copy is taken before `to` is moved into the engine, so the test keeps a reference
    // picture.
    const Bitmap32 expected = to;
    const Bitmap32 from = testing::OldCoordinatePicture(16, 12);
    bool started = run.engine.StartTransition(
        [&](const Bitmap32& frame) { run.frames.push_back(frame); }, std::move(to), 115, 1000,
        WaitForEnd::No, nullptr, from, [&] { run.loop.Quit(); });
    ASSERT_TRUE(started);
    run.loop.Run();
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_EQ(run.frames.back(), expected);
    // The first frame from the moved picture matches the first frame of a fresh run with a copied
    // picture.
    EXPECT_EQ(run.frames.front(), RunOnFreshEngine(0, 115, from, expected).frames.front());
}

// TakeSparePicture is empty before any transition. After a transition it returns a bitmap in the
// memory of that transition's new picture, reset to Opaque with master alpha 255, and a second
// take straight after is empty. Assign writes the next picture into that memory, and its pointer
// is checked on the next pass.
TEST(TransitionEngine, TheNewPicturesMemoryIsSparedForComposingTheNextOne) {
    // The show composes each item in the memory of the last transition's new picture and hands
    // it over whole: the same memory each time, drawing opaque again, with a fresh engine's
    // frames.
    TransitionRun run;
    EXPECT_TRUE(run.engine.TakeSparePicture().Empty());
    const Bitmap32 from = testing::OldCoordinatePicture(48, 36);
    const Bitmap32 to = testing::NewCoordinatePicture(48, 36);
    const Color32* memory = nullptr;
    // The crossfade (115) leaves its new picture blended.
    for (int32_t effect : {115, 1, 40}) {
        Bitmap32 composed = run.engine.TakeSparePicture();
        if (memory != nullptr) {
            EXPECT_EQ(composed.Pixels().data(), memory) << effect;
            EXPECT_EQ(composed.GetDrawMode(), DrawMode::Opaque) << effect;
            EXPECT_EQ(composed.MasterAlpha(), 255) << effect;
            EXPECT_TRUE(run.engine.TakeSparePicture().Empty()) << effect;
        }
        composed.Assign(to);
        memory = composed.Pixels().data();
        const uint64_t at = run.clock.ElapsedMs();
        run.frames.clear();
        ASSERT_TRUE(run.engine.StartTransition(
            [&](const Bitmap32& frame) { run.frames.push_back(frame); }, std::move(composed),
            effect, 400, WaitForEnd::No, nullptr, from, [&] { run.loop.Quit(); }));
        run.loop.Run();
        // The frames from the handed-over memory equal a fresh engine's frames made with the plain
        // `to`.
        EXPECT_TRUE(run.frames == RunOnFreshEngine(at, effect, from, to).frames) << effect;
    }
}

TEST(TransitionEngine, TheFrameCallbackSeesEveryFrameBeforeItIsShown) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    RandomSource random(1);
    TransitionEngine engine(clock, loop, random);
    std::vector<Color32> shown;
    // The sixth argument edits each frame before it is presented. It whitens pixel (0, 0), so both
    // frames of effect 0 show white although both pictures are black.
    engine.StartTransition([&](const Bitmap32& f) { shown.push_back(f.Pixel(0, 0)); },
                           Solid(kBlack32), 0, 1000, WaitForEnd::No,
                           [](Bitmap32& frame) { frame.SetPixel(0, 0, kWhite32); }, Solid(kBlack32),
                           [&] { loop.Quit(); });
    loop.Run();
    EXPECT_EQ(shown, (std::vector<Color32>{kWhite32, kWhite32}));
}

TEST(TransitionEngine, EffectNumbersOutsideTheCatalogueRunARandomEffect) {
    // Numbers outside the catalogue still start a transition that ends on the new picture.
    for (int32_t effect : {121, 255, -1}) {
        TransitionRun run;
        run.Start(effect, 200, Solid(kBlack32), Solid(kWhite32));
        EXPECT_TRUE(run.ended) << effect;
        EXPECT_EQ(run.frames.back(), Solid(kWhite32)) << effect;
    }
}

// An empty selection yields 0. A one-entry selection yields its effect on every draw. Over 200
// draws, a three-entry selection yields exactly its three effects and no others.
TEST(EffectSelection, RandomEffectDrawsFromTheSelection) {
    RandomSource random(3);
    EXPECT_EQ(RandomEffect("", random), 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(RandomEffect("\x73", random), 115);
    }
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        seen.insert(RandomEffect("\x01\x02\x78", random));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 120}));
}

TEST(EffectSelection, ListAndStringConvertBothWays) {
    EffectTicks ticks{};
    ticks[0] = ticks[114] = ticks[119] = true;
    EXPECT_EQ(EffectListToString(ticks), "\x01\x73\x78");
    EXPECT_EQ(EffectStringToList("\x78\x01\x73"), ticks);
    // The string is built with an explicit length so its leading zero byte is kept; it gives an
    // empty list.
    EXPECT_EQ(EffectStringToList(std::string("\x00\x79\xFF", 3)), EffectTicks{});
}

// Speeds 1 to 10 index the table with speed - 1. Speeds outside that range clamp to the nearest
// end: 0 gives the slowest duration and 11 the fastest.
TEST(EffectSelection, DurationsBySpeed) {
    const int32_t expected[] = {15000, 10000, 6000, 4000, 3000, 3500, 2000, 1500, 1000, 500};
    for (int32_t speed = 1; speed <= 10; ++speed) {
        EXPECT_EQ(EffectDurations(speed), expected[speed - 1]) << speed;
    }
    EXPECT_EQ(EffectDurations(0), 15000);
    EXPECT_EQ(EffectDurations(11), 500);
}

TEST(FadeSteps, EndsForDurationsNoSearchCanSatisfy) {
    for (int32_t duration : {0, 1, 50, 1000000000}) {
        FadeSteps steps = ComputeFadeSteps(duration);
        // Every duration, including 0 and a very large one, ends the search with a positive step.
        EXPECT_GT(steps.q, 0) << duration;
    }
    // Under 10 ms the step grows until one step spans the fade, and the pause still reaches
    // 10 ms: the fade lasts its one frame and the pause, not less.
    for (int32_t duration : {1, 5, 9}) {
        FadeSteps steps = ComputeFadeSteps(duration);
        EXPECT_EQ(steps.pauseMs, 10) << duration;
        TransitionRun run;
        run.Start(115, duration, Solid(kBlack32), Solid(kWhite32));
        ASSERT_EQ(run.frames.size(), 2u) << duration;
        // One fade frame, then the 10 ms pause, then the final frame, so the run ends at 10 ms.
        EXPECT_EQ(run.frameTimes.back(), 10u) << duration;
    }
    // 0 ms: one step and no pause.
    EXPECT_EQ(ComputeFadeSteps(0).pauseMs, 0);
    // A step above 255 takes level 1 straight past 255 in one step.
    EXPECT_GT(ComputeFadeSteps(0).q, 255);
}

}  // namespace
}  // namespace glimmerbox
