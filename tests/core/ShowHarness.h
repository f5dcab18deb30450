#pragma once
// A whole show on the headless platform: a package made in the test, virtual monitors, virtual
// time, recorded events and the screens' pictures.

#include <memory>
#include <string>
#include <vector>

#include "common/Random.h"
#include "platform/headless/HeadlessPlatform.h"
#include "saver/core/TSSWindow.h"
#include "saver/devtools/ShowEventLog.h"
#include "tests/support/TempFolder.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::testing {

// A package of solid-colour pictures; item i has colour ItemColour(i).
Color32 ItemColour(int32_t item);
sspack::PackageSpec SolidPictures(int32_t count, int32_t width = 64, int32_t height = 48);

class ShowRun {
  public:
    explicit ShowRun(const std::string& monitors = "320x240");
    ~ShowRun();

    // Writes the package after a small program part as `name` and makes it the program.
    void Package(const sspack::PackageSpec& spec, const std::string& name = "show.scr");
    // `beforeShow` runs once the show is made, before it starts.
    StartOutcome Start(const std::vector<std::string>& arguments = {"/s"},
                       const std::function<void()>& beforeShow = nullptr);
    void RunUntil(uint64_t ms);
    void Input(uint64_t at, const InputEvent& event, std::function<void()> before = nullptr);
    void MoveBy(uint64_t at, int32_t dx, int32_t dy);
    void Key(uint64_t at, uint32_t key, InputKind kind = InputKind::KeyDown);

    std::vector<int64_t> ShownItems() const;
    Color32 ScreenPixel(int32_t screen, int32_t x, int32_t y) const;
    bool Exited() const;

    TempFolder temp;
    HeadlessPlatform headless;
    VirtualClock& clock;
    HeadlessEventLoop& loop;
    HeadlessDisplay& display;
    HeadlessShell& shell;
    HeadlessDialogs& dialogs;
    StoredRegistry& registry;
    Platform& platform;
    ShowEventLog recorder;
    RandomSource random{1};
    std::string programPath;
    std::unique_ptr<TSSWindow> window;
};

}  // namespace glimmerbox::testing
