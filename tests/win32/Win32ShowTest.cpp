// The show's loop, windows and shell on Windows. The window cases need a display (Wine on an X
// server, as scripts/test-windows provides).

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gfx/Bitmap32.h"
#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32EventLoop.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {
namespace {

// Bounds every wait in these tests, so a case that never reaches its condition fails instead of
// hanging.
constexpr uint32_t kGiveUpMs = 5000;

// Fills only the kind, the wParam and the desktop point; lParam stays zero, so a conversion that
// used lParam for coordinates would give 0 instead of 300 and -20.
MSG Message(UINT kind, WPARAM wParam = 0, int32_t x = 0, int32_t y = 0) {
    MSG message{};
    message.message = kind;
    message.wParam = wParam;
    message.pt = {x, y};
    return message;
}

TEST(Win32InputTest, QueuedMessagesBecomeTheShowsInputEvents) {
    struct Case {
        const char* name;
        MSG message;
        InputKind kind;
        MouseButton button;
        uint32_t key;
    };
    // A double click counts as a ButtonDown. Ordinary keys are mapped to key:: constants, while
    // system keys keep their raw virtual-key codes.
    const Case cases[] = {
        {"move", Message(WM_MOUSEMOVE, 0, 300, -20), InputKind::MouseMove, MouseButton::None, 0},
        {"left down", Message(WM_LBUTTONDOWN, 0, 300, -20), InputKind::ButtonDown,
         MouseButton::Left, 0},
        {"right double click", Message(WM_RBUTTONDBLCLK, 0, 300, -20), InputKind::ButtonDown,
         MouseButton::Right, 0},
        {"middle up", Message(WM_MBUTTONUP, 0, 300, -20), InputKind::ButtonUp, MouseButton::Middle,
         0},
        {"escape", Message(WM_KEYDOWN, VK_ESCAPE, 300, -20), InputKind::KeyDown, MouseButton::None,
         key::kEscape},
        {"F2 up", Message(WM_KEYUP, VK_F2, 300, -20), InputKind::KeyUp, MouseButton::None,
         key::kF2},
        {"alt+F4", Message(WM_SYSKEYDOWN, VK_F4, 300, -20), InputKind::SystemKeyDown,
         MouseButton::None, VK_F4},
        {"alt up", Message(WM_SYSKEYUP, VK_MENU, 300, -20), InputKind::SystemKeyUp,
         MouseButton::None, VK_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InputEvent> event = InputEventFromMessage(c.message);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, c.kind);
        EXPECT_EQ(event->button, c.button);
        EXPECT_EQ(event->key, c.key);
        // Desktop coordinates from the message, whichever window it went to.
        EXPECT_EQ(event->screenX, 300);
        EXPECT_EQ(event->screenY, -20);
    }
    // Painting, timer, character and wheel messages produce no input event.
    for (UINT other : {UINT(WM_PAINT), UINT(WM_TIMER), UINT(WM_CHAR), UINT(WM_MOUSEWHEEL)}) {
        EXPECT_FALSE(InputEventFromMessage(Message(other))) << other;
    }
}

class Win32LoopTest : public ::testing::Test {
  protected:
    // Runs the loop until `done` holds, checking every timer period; fails after kGiveUpMs.
    void RunUntil(const std::function<bool()>& done) {
        // A one-millisecond timer checks `done` on the loop's own thread. Run returns once the
        // condition holds or time runs out, and the final check reports a timeout as a failure.
        const uint64_t start = GetTickCount64();
        auto watch = loop_.CreateTimer("Watch", 1, [&] {
            if (done() || GetTickCount64() - start > kGiveUpMs) {
                loop_.Quit();
            }
        });
        watch->SetEnabled(true);
        loop_.Run();
        EXPECT_TRUE(done());
    }

    Win32EventLoop loop_;
    // Initialised with the fixture, on the thread that runs the test and the loop.
    const DWORD mainThread_ = GetCurrentThreadId();
};

TEST_F(Win32LoopTest, WorkersCallIntoTheMainThreadAndEndThere) {
    std::atomic<DWORD> syncThread{0};
    std::atomic<DWORD> postThread{0};
    std::atomic<DWORD> endThread{0};
    std::atomic<bool> syncReturnedAfterCall{false};
    loop_.StartWorker(
        [&] {
            loop_.Synchronize([&] { syncThread = GetCurrentThreadId(); });
            // This is true only if Synchronize returned after the main thread had already run the
            // call, because syncThread is set inside it.
            syncReturnedAfterCall = syncThread != 0;
            loop_.Post([&] { postThread = GetCurrentThreadId(); });
        },
        [&] { endThread = GetCurrentThreadId(); });
    // Both conditions are waited for, because the end call and the posted call are not checked in
    // a fixed order.
    RunUntil([&] { return endThread != 0 && postThread != 0; });
    EXPECT_EQ(syncThread, mainThread_);
    EXPECT_TRUE(syncReturnedAfterCall);
    EXPECT_EQ(postThread, mainThread_);
    EXPECT_EQ(endThread, mainThread_);

    // On the main thread, Synchronize runs the call at once instead of waiting for itself.
    bool ran = false;
    loop_.Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(Win32LoopTest, BackgroundWorkersRunBelowTheShow) {
    // The error value as a starting point means a worker that never recorded its priority fails
    // the comparisons.
    std::atomic<int> normal{THREAD_PRIORITY_ERROR_RETURN};
    std::atomic<int> background{THREAD_PRIORITY_ERROR_RETURN};
    std::atomic<int> ended{0};
    loop_.StartWorker([&] { normal = GetThreadPriority(GetCurrentThread()); }, [&] { ++ended; });
    loop_.StartWorker([&] { background = GetThreadPriority(GetCurrentThread()); }, [&] { ++ended; },
                      WorkerPriority::Background);
    RunUntil([&] { return ended == 2; });
    EXPECT_EQ(normal, THREAD_PRIORITY_NORMAL);
    // Only "below normal" is required, not one particular level.
    EXPECT_LT(background, THREAD_PRIORITY_NORMAL);
}

TEST_F(Win32LoopTest, WorkersAreServedWhileAnotherLoopPumpsTheQueue) {
    // A message box or a window being dragged pumps the queue in a loop of its own; a worker
    // waiting in Synchronize must not wait for it to end.
    std::atomic<bool> called{false};
    bool servedInside = false;
    auto modal = loop_.CreateTimer("Modal", 1, [&] {
        // The worker starts inside the timer call, while the outer Run is blocked, so only the
        // nested loop below can serve its Synchronize.
        loop_.StartWorker([&] { loop_.Synchronize([&] { called = true; }); }, nullptr);
        const uint64_t start = GetTickCount64();
        MSG message;
        while (!called && GetTickCount64() - start < kGiveUpMs) {
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            } else {
                // Waits up to 20 ms for any new message instead of spinning while the queue is
                // empty.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
        }
        // Recorded before Quit, so the check after Run shows whether the call was served inside
        // the nested loop rather than later by Run.
        servedInside = called;
        loop_.Quit();
    });
    modal->SetEnabled(true);
    loop_.Run();
    EXPECT_TRUE(servedInside);
}

TEST_F(Win32LoopTest, TimersFireOnTheirIntervalUntilDisabled) {
    int fast = 0;
    int disabled = 0;
    // Declared before it is assigned, so that the timer's own call can capture it and disable it
    // on the third tick.
    std::unique_ptr<WindowTimer> fastTimer;
    fastTimer = loop_.CreateTimer("Fast", 20, [&] {
        if (++fast == 3) {
            fastTimer->SetEnabled(false);
        }
    });
    // Created but never enabled, so it must never fire.
    auto disabledTimer = loop_.CreateTimer("Disabled", 20, [&] { ++disabled; });
    fastTimer->SetEnabled(true);
    // At 300 ms this ends the run long after three 20 ms ticks, so a fourth tick would have had
    // time to show up.
    auto later = loop_.CreateTimer("Later", 300, [&] { loop_.Quit(); });
    later->SetEnabled(true);
    loop_.Run();
    EXPECT_EQ(fast, 3);
    EXPECT_EQ(disabled, 0);
}

class Win32DisplayTest : public Win32LoopTest {
  protected:
    // The base class, and with it loop_, is constructed before this member, so the display gets a
    // live loop.
    Win32Display display_{loop_, Win32DisplayOptions{}};
};

TEST_F(Win32DisplayTest, TheMonitorListPutsThePrimaryFirstAndTestsCanSplitIt) {
    std::vector<MonitorInfo> real = display_.Monitors();
    ASSERT_FALSE(real.empty());
    EXPECT_TRUE(real[0].primary);
    EXPECT_GT(real[0].bounds.width, 0);

    // Each entry is width x height + left + top, and the variable overrides the real monitor list.
    _putenv_s("SAVER_MONITORS", "320x200+0+0,160x100+320+0");
    std::vector<MonitorInfo> split = display_.Monitors();
    // Setting the variable to an empty value removes it, so later cases see the real monitors
    // again.
    _putenv_s("SAVER_MONITORS", "");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].bounds.left, 320);
    EXPECT_EQ(split[1].bounds.width, 160);
}

TEST_F(Win32DisplayTest, APresentedPictureIsWhatTheDesktopShows) {
    const ScreenRect area{16, 24, 64, 48};
    auto window = display_.CreateFullScreenWindow(MonitorInfo{area, true}, WindowGrab::GrabInput);
    ASSERT_TRUE(window);
    HWND handle = static_cast<Win32Window*>(window.get())->Handle();
    EXPECT_TRUE(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);  // no taskbar button
    EXPECT_TRUE(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Four quadrants, so that a picture upside down or shifted shows.
    Bitmap32 picture(64, 48, MakeColor32(200, 30, 30));
    // The picture is 64 by 48, so its quadrants are 32 by 24 each, with a different colour in
    // each.
    picture.FillRect({32, 0, 64, 24}, MakeColor32(30, 200, 30));
    picture.FillRect({0, 24, 32, 48}, MakeColor32(30, 30, 200));
    picture.FillRect({32, 24, 64, 48}, MakeColor32(220, 220, 40));
    int paints = 0;
    window->SetPaintHandler([&] {
        ++paints;
        window->Present(picture, 0, 0);
    });
    window->Show();
    RunUntil([&] { return paints > 0; });
    // Let the system put the drawing on screen before reading it back.
    auto settle = loop_.CreateTimer("Settle", 200, [&] { loop_.Quit(); });
    settle->SetEnabled(true);
    loop_.Run();

    Bitmap32 seen;
    ASSERT_TRUE(display_.CopyDesktop(area, seen));
    ASSERT_EQ(seen.Width(), 64);
    ASSERT_EQ(seen.Height(), 48);
    struct Probe {
        int32_t x, y;
        Color32 colour;
    };
    for (const Probe& p :
         {Probe{8, 8, picture.Pixel(8, 8)}, Probe{56, 8, picture.Pixel(56, 8)},
          Probe{8, 40, picture.Pixel(8, 40)}, Probe{56, 40, picture.Pixel(56, 40)}}) {
        // Only the low 24 colour bits are compared; the alpha of the copy is checked separately.
        EXPECT_EQ(seen.Pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.x << "," << p.y;
        EXPECT_EQ(AlphaOf(seen.Pixel(p.x, p.y)), 255);
        // Read once more pixel by pixel, so that a row order both directions share shows too.
        HDC screen = GetDC(nullptr);
        const COLORREF pixel = GetPixel(screen, area.left + p.x, area.top + p.y);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(Color32FromWindows(pixel) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.x << "," << p.y;
    }

    // Hidden, it shows nothing more.
    window->Hide();
    const uint64_t presents = static_cast<Win32Window*>(window.get())->PresentCount();
    window->Present(picture, 0, 0);
    // A hidden window must not count a Present.
    EXPECT_EQ(static_cast<Win32Window*>(window.get())->PresentCount(), presents);
}

TEST_F(Win32DisplayTest, ClosingAShowWindowAsksTheProgramInsteadOfDestroyingIt) {
    int closes = 0;
    display_.SetCloseHandler([&] { ++closes; });
    auto window =
        display_.CreateFullScreenWindow(MonitorInfo{{0, 0, 40, 30}, true}, WindowGrab::GrabInput);
    ASSERT_TRUE(window);
    HWND handle = static_cast<Win32Window*>(window.get())->Handle();
    // SendMessageW delivers the close synchronously, so the handler has already run when it
    // returns.
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(IsWindow(handle));
    // The window is destroyed only when the program releases it.
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(Win32DisplayTest, QueuedInputPassesTheHookBeforeTheWindowGetsIt) {
    auto window =
        display_.CreateFullScreenWindow(MonitorInfo{{0, 0, 40, 30}, true}, WindowGrab::GrabInput);
    ASSERT_TRUE(window);
    HWND handle = static_cast<Win32Window*>(window.get())->Handle();
    std::vector<InputEvent> seen;
    loop_.SetInputHook([&](const InputEvent& event) { seen.push_back(event); });
    PostMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    // Both messages wait in the queue until something dispatches them.
    PostMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // A worker's call is served while input waits for the loop.
    std::atomic<bool> served{false};
    loop_.StartWorker([&] { loop_.Synchronize([&] { served = true; }); }, nullptr);
    // Serves only worker calls; queued input stays untouched, which is why nothing has reached the
    // hook yet.
    loop_.ServeWorkersUntil([&] { return served.load(); });
    EXPECT_TRUE(served);
    EXPECT_TRUE(seen.empty());

    RunUntil([&] { return seen.size() >= 2; });
    ASSERT_GE(seen.size(), 2u);
    // The hook sees the events in the order in which they were posted.
    EXPECT_EQ(seen[0].kind, InputKind::KeyDown);
    EXPECT_EQ(seen[0].key, key::kEscape);
    EXPECT_EQ(seen[1].kind, InputKind::ButtonDown);
    EXPECT_EQ(seen[1].button, MouseButton::Left);
}

// The host a preview draws into: a window of another part of the program, as the display
// settings' window would be.
class HostWindow {
  public:
    HostWindow(int32_t width, int32_t height) {
        // A visible popup of the system's static class stands in for the host window.
        window_ = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 100, 100, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~HostWindow() {
        // The case may destroy the host itself first, so the destructor checks before destroying.
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
    }
    // Returns the handle as an integer because CreateEmbeddedWindow takes the host as a number.
    uint64_t Handle() const { return reinterpret_cast<uintptr_t>(window_); }
    HWND window_;
};

TEST_F(Win32DisplayTest, APreviewFillsItsHostFollowsItsSizeAndNoticesItGoing) {
    HostWindow host(152, 112);
    ASSERT_TRUE(host.window_);
    auto preview = display_.CreateEmbeddedWindow(host.Handle());
    ASSERT_TRUE(preview);
    HWND child = static_cast<Win32Window*>(preview.get())->Handle();
    EXPECT_EQ(GetParent(child), host.window_);
    EXPECT_FALSE(IsWindowEnabled(child));  // the host keeps the input
    EXPECT_EQ(preview->Width(), 152);
    EXPECT_EQ(preview->Height(), 112);
    int paints = 0;
    preview->SetPaintHandler([&] { ++paints; });
    preview->Show();
    // The first paint comes from showing the preview.
    RunUntil([&] { return paints == 1; });

    SetWindowPos(host.window_, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    // Resizing the host must resize the child and cause a second paint.
    RunUntil([&] { return paints == 2; });
    EXPECT_EQ(preview->Width(), 200);
    EXPECT_EQ(preview->Height(), 150);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 200);

    EXPECT_FALSE(preview->HostGone());
    DestroyWindow(host.window_);
    // HostGone is checked right after the host is destroyed, without running the loop.
    EXPECT_TRUE(preview->HostGone());
    preview.reset();  // the window went with its host: nothing left to destroy

    // Neither the handle of a destroyed window nor zero can host a preview.
    EXPECT_FALSE(display_.CreateEmbeddedWindow(host.Handle()));
    EXPECT_FALSE(display_.CreateEmbeddedWindow(0));
}

TEST(Win32ShellTest, TheWorkFolderIsPrivateToTheProcessAndGoesWithTheShell) {
    std::optional<std::string> temporary = TemporaryFolder();
    ASSERT_TRUE(temporary);
    // A folder that a process no longer running left behind, and one whose name is no
    // process's.
    const std::filesystem::path base = std::filesystem::path(WidePath(*temporary)) / L"glimmerbox";
    const std::filesystem::path stale = base / L"work-4294967290";
    const std::filesystem::path foreign = base / L"work-notanumber";
    // stale uses a numeric name, foreign a non-numeric one; only the numeric one is expected to be
    // cleared.
    std::filesystem::create_directories(stale);
    std::filesystem::create_directories(foreign);
    // A file inside makes sure the stale folder is removed together with its contents.
    std::ofstream(stale / L"SSIMG.jpg") << "left over";

    std::string work;
    {
        Win32Shell shell;
        std::optional<std::string> folder = shell.Folder(SpecialFolder::Work);
        ASSERT_TRUE(folder);
        work = *folder;
        EXPECT_EQ(work.back(), '\\');
        EXPECT_NE(work.find("work-" + std::to_string(GetCurrentProcessId())), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_directory(WidePath(work)));
        EXPECT_EQ(shell.Folder(SpecialFolder::Work), folder);  // one per process
        // Creating the work folder clears the stale folder, but leaves alone a folder whose name
        // does not parse as a process number.
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::exists(foreign));
        // A file left in the work folder checks that destroying the shell removes the folder along
        // with its contents.
        std::ofstream(std::filesystem::path(WidePath(work)) / L"SSDATA.DAT") << "x";
    }
    // Destroying the shell at the end of the block removed the work folder.
    EXPECT_FALSE(std::filesystem::exists(WidePath(work)));
    std::filesystem::remove_all(foreign);
}

TEST(Win32ShellTest, OnlyWebAndMailAddressesReachTheShell) {
    Win32Shell shell;
    // A local program, a file URL, a bare name, a network share and an empty string are all
    // refused before anything reaches the shell.
    for (const char* address : {"C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe",
                                "notepad", "\\\\server\\share\\run.bat", ""}) {
        EXPECT_FALSE(shell.OpenAddress(address, ShowCommand::Normal)) << address;
    }
    std::string program = shell.ProgramPath();
    EXPECT_TRUE(program.ends_with(".exe")) << program;
    EXPECT_TRUE(std::filesystem::is_regular_file(WidePath(program)));
}

}  // namespace
}  // namespace glimmerbox
