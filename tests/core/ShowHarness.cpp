/*
 * Builds the test shows: packages of solid-colour pictures, and a ShowRun that ties a headless
 * platform with virtual monitors and a virtual clock to a TSSWindow. Package writes the package
 * after a block of filler into the temp folder and makes that file the program path, so it has to
 * be called before Start, which decides the run mode from that path. Start creates the window and
 * shows it. Input, MoveBy and Key queue events on the loop, and RunUntil advances virtual time so
 * they fire. ShownItems, ScreenPixel and Exited read results back from the recorder and the
 * display.
 */
#include "tests/core/ShowHarness.h"

#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {

Color32 ItemColour(int32_t item) {
    static const Color32 kColours[] = {
        MakeColor32(200, 30, 30),  MakeColor32(30, 200, 30),  MakeColor32(30, 30, 200),
        MakeColor32(200, 200, 30), MakeColor32(200, 30, 200), MakeColor32(30, 200, 200),
    };
    // The colours cycle with a period of six, so item 7 gets the same colour as item 1.
    return kColours[item % 6];
}

// Every item is a .png of one solid colour. The header gives a 2 s slide time, stretch to fill,
// every exit trigger and permission to run as a presentation, so each test changes only what it
// checks.
sspack::PackageSpec SolidPictures(int32_t count, int32_t width, int32_t height) {
    sspack::PackageSpec spec;
    spec.header.Seconds = 2;
    spec.header.EffectSpeed = 4;
    spec.header.Stretch = 1;  // stretch: the picture fills the screen
    spec.header.ExitMouseMove = true;
    spec.header.ExitMouseButton = true;
    spec.header.ExitKeyboard = true;
    spec.header.ExitESC = true;
    spec.header.AllowPresentation = true;
    spec.strings[PackageString::SaverName] = "Test Show";
    for (int32_t i = 0; i < count; ++i) {
        sspack::PackageSpec::Item item;
        item.record.Ext = ".png";
        item.data.bytes = SolidPng(width, height, ItemColour(i));
        spec.items.push_back(std::move(item));
    }
    return spec;
}

// The platform is built from the parsed monitor layout and from the temp folder's path, which
// works because temp is declared before headless. The reference members are then taken from the
// platform. The parse result is dereferenced directly, so the layout text must parse. Recorder
// timestamps come from the virtual clock.
ShowRun::ShowRun(const std::string& monitors)
    : headless({LocalDateTime{2026, 1, 1, 12, 0, 0, 0, 4}, *ParseMonitorLayout(monitors), "",
                temp.Path().string()}),
      clock(headless.Clock()),
      loop(headless.Loop()),
      display(headless.Display()),
      shell(headless.Shell()),
      dialogs(headless.Dialogs()),
      registry(headless.Registry()),
      platform(headless.Services()),
      recorder([this] { return clock.ElapsedMs(); }) {}

// Destroys the window first and then drains the loop's workers, before the members the window was
// built from are destroyed.
ShowRun::~ShowRun() {
    window.reset();
    loop.DrainWorkers();
}

void ShowRun::Package(const sspack::PackageSpec& spec, const std::string& name) {
    // The package is written after 2048 bytes of filler, the way a program file carries a package
    // appended to it.
    Bytes file(2048, 0x90);
    Bytes package = sspack::WritePackage(spec);
    file.insert(file.end(), package.begin(), package.end());
    programPath = temp.File(name);
    WriteFile(programPath, file);
    shell.SetProgramPath(programPath);
}

StartOutcome ShowRun::Start(const std::vector<std::string>& arguments,
                            const std::function<void()>& beforeShow) {
    // The environment lookup always answers nullopt, so in these tests -root never finds a host
    // window.
    StartDecisionResult start =
        DecideRunMode(programPath, arguments, [](std::string_view) { return std::nullopt; });
    window = std::make_unique<TSSWindow>(platform, start.decision, recorder, random);
    StartOutcome outcome = window->FormCreate();
    // beforeShow and FormShow run only when FormCreate returns Run; with End the window is made
    // but never shown.
    if (outcome == StartOutcome::Run) {
        if (beforeShow) {
            beforeShow();
        }
        window->FormShow();
    }
    return outcome;
}

void ShowRun::RunUntil(uint64_t ms) {
    // Sets the loop's end time and runs it; each later call with a larger time goes on from there.
    loop.SetEndTime(ms);
    loop.Run();
}

void ShowRun::Input(uint64_t at, const InputEvent& event, std::function<void()> before) {
    loop.ScheduleInput(at, event, std::move(before));
}

void ShowRun::MoveBy(uint64_t at, int32_t dx, int32_t dy) {
    InputEvent move;
    move.kind = InputKind::MouseMove;
    // The cursor moves inside the callback that runs when the event fires, so the offset is added
    // to the cursor position at that moment, not at the moment of scheduling.
    Input(at, move, [this, dx, dy] {
        ScreenPoint p = display.CursorPosition();
        display.MoveCursorTo({p.x + dx, p.y + dy});
    });
}

void ShowRun::Key(uint64_t at, uint32_t key, InputKind kind) {
    InputEvent event;
    event.kind = kind;
    event.key = key;
    Input(at, event);
}

std::vector<int64_t> ShowRun::ShownItems() const {
    std::vector<int64_t> items;
    // The a field of each show event holds the item index.
    for (const ShowEvent& e : recorder.Of("show")) {
        items.push_back(e.a);
    }
    return items;
}

Color32 ShowRun::ScreenPixel(int32_t screen, int32_t x, int32_t y) const {
    // The alpha byte is forced to opaque, so the pixel compares equal to ItemColour and
    // MakeColor32 values whatever alpha the surface holds.
    return display.Windows().at(static_cast<size_t>(screen))->Surface().Pixel(x, y) | 0xFF000000u;
}

bool ShowRun::Exited() const {
    // True as soon as any exit event has been recorded.
    return !recorder.Of("exit").empty();
}

}  // namespace glimmerbox::testing
