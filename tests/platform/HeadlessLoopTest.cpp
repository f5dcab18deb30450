/*
 * Tests the headless event loop, which runs on a VirtualClock and jumps time forward to the next
 * due event instead of waiting. The cases cover timers that fire at virtual times, a zero interval
 * and Quit, and worker threads that sleep on the clock and whose Synchronize calls land at fixed
 * virtual times. They also cover input that reaches the hook before the window dispatcher. The
 * HeadlessDisplay cases parse monitor layout strings, paint a full-screen window when the loop is
 * idle, and copy desktop pixels.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/VirtualClock.h"

namespace glimmerbox {
namespace {

// Timers start disabled. The 1 ms timer fires at 16, 32 and 48 and disables itself on the third
// entry in fired. The slow timer first fires at 5000, and its SetInterval(12000) puts the next
// firing at 17000; the one after that would fall past the end time of 20000, where the run stops
// with the clock.
TEST(HeadlessEventLoop, TimersFireAtTheirVirtualTimes) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    std::vector<std::pair<std::string, uint64_t>> fired;
    std::unique_ptr<WindowTimer> slow;
    std::unique_ptr<WindowTimer> fast;
    slow = loop.CreateTimer("slow", 5000, [&] {
        fired.emplace_back("slow", clock.ElapsedMs());
        slow->SetInterval(12000);  // restarts the period
    });
    fast = loop.CreateTimer("fast", 1, [&] {
        fired.emplace_back("fast", clock.ElapsedMs());
        if (fired.size() == 3) {
            fast->SetEnabled(false);
        }
    });
    EXPECT_FALSE(slow->Enabled());
    slow->SetEnabled(true);
    fast->SetEnabled(true);
    loop.SetEndTime(20000);
    loop.Run();
    // A 1 ms timer fires at the timer resolution, not every millisecond.
    std::vector<std::pair<std::string, uint64_t>> expected = {
        {"fast", 16}, {"fast", 32}, {"fast", 48}, {"slow", 5000}, {"slow", 17000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.ElapsedMs(), 20000u);
}

// Without an end time the run ends at the Quit call, with the clock at the quit timer's 300.
TEST(HeadlessEventLoop, AZeroIntervalNeverFiresAndQuitEndsTheRun) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    int zero = 0;
    auto never = loop.CreateTimer("zero", 0, [&] { ++zero; });
    never->SetEnabled(true);
    auto quit = loop.CreateTimer("quit", 300, [&] { loop.Quit(); });
    quit->SetEnabled(true);
    loop.Run();
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(clock.ElapsedMs(), 300u);
}

// A worker that sleeps and calls into the main thread runs the same way every time: each call
// lands at the virtual time the worker's sleeps add up to, timers interleave by their times.
TEST(HeadlessEventLoop, WorkersRunAsCoroutinesOfTheLoop) {
    // Twenty runs catch any order that comes from real thread timing. The worker logs a frame
    // every 30 ms from 0 to 120 and ends at 150, while the 50 ms ticks fall between the frames.
    // The end callback disables the timer, and the run then returns without an end time or Quit.
    for (int run = 0; run < 20; ++run) {
        VirtualClock clock;
        HeadlessEventLoop loop(clock);
        std::vector<std::string> log;
        auto timer = loop.CreateTimer(
            "tick", 50, [&] { log.push_back("tick@" + std::to_string(clock.ElapsedMs())); });
        timer->SetEnabled(true);
        loop.StartWorker(
            [&] {
                for (int frame = 0; frame < 5; ++frame) {
                    loop.Synchronize(
                        [&] { log.push_back("frame@" + std::to_string(clock.ElapsedMs())); });
                    clock.Sleep(30);
                }
            },
            [&] {
                log.push_back("ended@" + std::to_string(clock.ElapsedMs()));
                timer->SetEnabled(false);
            });
        loop.Run();
        std::vector<std::string> expected = {"frame@0",  "frame@30", "tick@50",   "frame@60",
                                             "frame@90", "tick@100", "frame@120", "ended@150"};
        ASSERT_EQ(log, expected) << "run " << run;
    }
}

// The timer fires at 16 and sleeps 50 ms on the main thread. During that sleep the worker's three
// 10 ms steps all finish, but its Synchronize call waits until the main thread is free.
TEST(HeadlessEventLoop, AMainThreadSleepLetsWorkersRunButHoldsTheirCalls) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    std::atomic<int> steps = 0;
    std::vector<uint64_t> calls;
    loop.StartWorker(
        [&] {
            for (int i = 0; i < 3; ++i) {
                clock.Sleep(10);
                ++steps;
            }
            loop.Synchronize([&] { calls.push_back(clock.ElapsedMs()); });
        },
        nullptr);
    auto sleeper = loop.CreateTimer("sleeper", 16, [&] {
        clock.Sleep(50);  // as the Next command does while a transition stops
        EXPECT_EQ(steps.load(), 3);
        EXPECT_TRUE(calls.empty());
        loop.Quit();
    });
    sleeper->SetEnabled(true);
    loop.Run();
    // 16 plus the 50 ms sleep gives 66.
    EXPECT_EQ(clock.ElapsedMs(), 66u);
    // The held call runs only when the workers are drained, and it is stamped 66 because the clock
    // did not move after Quit.
    loop.DrainWorkers();
    EXPECT_EQ(calls, std::vector<uint64_t>{66});
}

TEST(HeadlessEventLoop, InputPassesTheHookFirstAtItsTime) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    std::vector<std::string> seen;
    loop.SetInputHook([&](const InputEvent& e) {
        seen.push_back("hook " + std::to_string(e.key) + "@" + std::to_string(clock.ElapsedMs()));
    });
    loop.SetInputDispatcher(
        [&](const InputEvent& e) { seen.push_back("window " + std::to_string(e.key)); });
    InputEvent escape;
    escape.kind = InputKind::KeyDown;
    escape.key = key::kEscape;
    loop.ScheduleInput(700, escape);
    loop.SetEndTime(1000);
    loop.Run();
    // The event reaches the hook at its scheduled 700 and then the dispatcher; 27 is kEscape
    // printed as a number.
    EXPECT_EQ(seen, (std::vector<std::string>{"hook 27@700", "window 27"}));
}

// A layout is a comma-separated list of WxH with an optional +X+Y, and the first monitor is the
// primary one. Offsets may be negative ("+-640"). A zero size, a missing part, one or three
// offsets, and a trailing comma are all rejected.
TEST(HeadlessDisplay, ParsesMonitorLayouts) {
    auto two = ParseMonitorLayout("1024x768,800x600+1024+0");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_TRUE((*two)[0].primary);
    EXPECT_FALSE((*two)[1].primary);
    EXPECT_EQ((*two)[1].bounds.left, 1024);
    EXPECT_EQ((*two)[1].bounds.height, 600);
    auto negative = ParseMonitorLayout("640x480+-640+0");
    ASSERT_TRUE(negative);
    EXPECT_EQ((*negative)[0].bounds.left, -640);
    for (const char* bad :
         {"", "1024", "1024x", "x768", "0x768", "10x10+5", "10x10+5+5+5", "10x10,"}) {
        EXPECT_FALSE(ParseMonitorLayout(bad)) << bad;
    }
}

TEST(HeadlessDisplay, WindowsPaintWhenInvalidAndTheLoopIsIdle) {
    VirtualClock clock;
    HeadlessEventLoop loop(clock);
    // The second monitor is 32x32 at left 64, and the window covers it.
    HeadlessDisplay display(loop, *ParseMonitorLayout("64x48,32x32+64+0"));
    auto window = display.CreateFullScreenWindow(display.Monitors()[1], WindowGrab::GrabInput);
    ASSERT_EQ(display.Windows().size(), 1u);
    Bitmap32 picture(32, 32, MakeColor32(10, 20, 30));
    int paints = 0;
    window->SetPaintHandler([&] {
        ++paints;
        window->Present(picture, 0, 0);
    });
    window->Show();
    loop.SetEndTime(100);
    loop.Run();
    // Shown once and run for 100 ms, the window paints exactly once, and Present puts the picture
    // into its Surface.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(display.Windows()[0]->Surface().Pixel(5, 5), MakeColor32(10, 20, 30));

    Bitmap32 desktop;
    // The copied rectangle starts at desktop x 64, so pixel (3, 4) equals DesktopPixel(67, 4).
    display.CopyDesktop({64, 0, 32, 32}, desktop);
    EXPECT_EQ(desktop.Pixel(3, 4), HeadlessDisplay::DesktopPixel(67, 4));
    // Destroying the window removes it from the display's list.
    window.reset();
    EXPECT_TRUE(display.Windows().empty());
}

}  // namespace
}  // namespace glimmerbox
