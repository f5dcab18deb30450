#pragma once
// A whole show on the headless platform: a package made in the test, virtual monitors, virtual
// time, recorded events and the screens' pictures.

#include <memory>
#include <string>
#include <vector>

#include "common/Random.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/headless/VirtualClock.h"
#include "platform/shared/RegistryTree.h"
#include "saver/core/TSSWindow.h"
#include "saver/show/ShowObserver.h"
#include "tests/support/TempFolder.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::testing {

struct ShowEvent {
    uint64_t t = 0;
    std::string kind;  // show, transition, timer, open, exit
    int64_t a = 0;     // item / effect / interval
    int64_t b = 0;     // screen / duration
    int64_t c = 0;     // screen of a transition
    std::string url;
};

class EventRecorder : public ShowObserver {
  public:
    explicit EventRecorder(VirtualClock& clock) : clock_(clock) {}
    void ItemShown(int32_t item, int32_t screen) override { Add({0, "show", item, screen}); }
    void TransitionStarted(int32_t effect, int32_t duration, int32_t screen) override {
        Add({0, "transition", effect, duration, screen});
    }
    void SlideTimerStarted(uint32_t interval) override { Add({0, "timer", interval}); }
    void AddressOpened(std::string_view url) override {
        Add({0, "open", 0, 0, 0, std::string(url)});
    }
    void ShowClosed() override { Add({0, "exit"}); }

    std::vector<ShowEvent> events;
    std::vector<ShowEvent> Of(const std::string& kind) const;

  private:
    void Add(ShowEvent e) {
        e.t = clock_.ElapsedMs();
        events.push_back(e);
    }
    VirtualClock& clock_;
};

// A package of solid-colour pictures; item i has colour ItemColour(i).
Color32 ItemColour(int32_t item);
sspack::PackageSpec SolidPictures(int32_t count, int32_t width = 64, int32_t height = 48);

class ShowRun {
  public:
    explicit ShowRun(const std::string& monitors = "320x240");
    ~ShowRun();

    // Writes the package after a small program part as `name` and makes it the program.
    void Package(const sspack::PackageSpec& spec, const std::string& name = "show.scr");
    StartOutcome Start(const std::vector<std::string>& arguments = {"/s"});
    void RunUntil(uint64_t ms);
    void Input(uint64_t at, const InputEvent& event, std::function<void()> before = nullptr);
    void MoveBy(uint64_t at, int32_t dx, int32_t dy);
    void Key(uint64_t at, uint32_t key, InputKind kind = InputKind::KeyDown);

    std::vector<int64_t> ShownItems() const;
    Color32 ScreenPixel(int32_t screen, int32_t x, int32_t y) const;
    bool Exited() const;

    TempFolder temp;
    VirtualClock clock;
    HeadlessEventLoop loop;
    HeadlessDisplay display;
    HeadlessShell shell;
    HeadlessDialogs dialogs;
    MemoryRegistryStore store;
    StoredRegistry registry;
    FreeTypeTextRenderer text;
    Platform platform;
    EventRecorder recorder;
    RandomSource random{1};
    std::string programPath;
    std::unique_ptr<TSSWindow> window;
};

}  // namespace glimmerbox::testing
