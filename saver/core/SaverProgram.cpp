/*
 * Runs one start of the saver and returns its exit status, writing text to the given streams
 * instead of the process's own. RunSaverProgram follows a fixed order: help, the caller's
 * developer tools, developer options and native switches, then DecideRunMode, and only after that
 * a platform. The platform's dialogs are wrapped in StartMessages before the TSSWindow is built,
 * so a start another program began reports on standard error. FirstPictureClock observes the show
 * for --stats, and any message that went unseen turns the status into 1.
 */
#include "saver/core/SaverProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Random.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/NativePlatform.h"
#include "platform/Shell.h"
#include "platform/shared/MemoryRegistryStore.h"
#include "platform/shared/MonitorLayout.h"
#include "saver/config/ConfigDialog.h"
#include "saver/core/RunMode.h"
#include "saver/core/TSSWindow.h"
#include "saver/package/SaverData.h"
#include "saver/show/ShowObserver.h"
#include "ui/Form.h"

namespace glimmerbox {

namespace {

// The switches of every system; Usage appends the native switches, the developer options and the
// tools' own text after it.
constexpr const char* kUsage =
    "usage: saver [SWITCH]\n"
    "  /s, -s            run the show full screen\n"
    "  /p WINDOW         draw the preview into WINDOW\n"
    "  /c, no argument   the settings dialog (also how xscreensaver's settings reach it:\n"
    "                    run the installed hack with /c)\n"
    "  /a WINDOW         change the password (nothing to do on Linux)\n"
    "  -root             run under xscreensaver (into $XSCREENSAVER_WINDOW when set)\n"
    "  -window-id ID     run the show inside the window ID (decimal, or hexadecimal after 0x)\n"
    "A copy whose name ends in .exe runs a presentation.\n";

constexpr const char* kDeveloperOptionsUsage =
    "  --windowed WxH    run in a normal window of that size (for trying a show)\n"
    "  --stats           print frames presented per second, missed frames and when the\n"
    "                    first picture was shown at the end\n\n";

// Period, in milliseconds, of the poll for a vanished host window.
constexpr uint32_t kHostWatchMs = 250;

// For --stats: when the show's first item was on screen, on the system clock, so that a
// benchmark can measure the start from the moment it ran the program (process creation and
// loading included). That is the first picture the platform put on screen once the item was
// composed.
class FirstPictureClock : public ShowObserver {
  public:
    // Only the first shown item counts; later calls leave the time as it was.
    void ItemShown(int32_t, int32_t) override {
        if (!composed_) {
            composed_ = std::chrono::system_clock::now();
        }
    }
    // Relies on presents being in ascending order: lower_bound finds the first present at or after
    // the composed time. With composed at 10.20 s and presents at 10.10, 10.25 and 10.30, the
    // report gives 10.25; with no later present the line says the picture was not seen.
    std::string Report(const std::vector<std::chrono::system_clock::time_point>& presents) const {
        if (!composed_) {
            return "first picture: none shown\n";
        }
        auto seconds = [](std::chrono::system_clock::time_point t) {
            return std::chrono::duration<double>(t.time_since_epoch()).count();
        };
        // snprintf cuts a longer line to fit the 120 bytes.
        char line[120];
        auto onScreen = std::lower_bound(presents.begin(), presents.end(), *composed_);
        if (onScreen == presents.end()) {
            std::snprintf(line, sizeof line,
                          "first picture: composed at %.6f s since 1970, not seen on screen\n",
                          seconds(*composed_));
        } else {
            std::snprintf(line, sizeof line, "first picture: shown at %.6f s since 1970\n",
                          seconds(*onScreen));
        }
        return line;
    }

  private:
    // Empty until the first ItemShown, which is how Report tells that no item was shown.
    std::optional<std::chrono::system_clock::time_point> composed_;
};

// A shell that knows only the program's file: enough for reading the package's title.
class ProgramFileShell : public Shell {
  public:
    explicit ProgramFileShell(std::string path) : path_(std::move(path)) {}
    std::string ProgramPath() override { return path_; }
    std::optional<std::string> Folder(SpecialFolder) override { return std::nullopt; }
    bool OpenAddress(std::string_view, ShowCommand) override { return false; }
    bool InstallScreensaver(std::string_view) override { return false; }
    bool CreateShortcut(const ShortcutSpec&) override { return false; }
    bool SetWallpaper(std::string_view, WallpaperPlacement) override { return false; }
    std::optional<int32_t> StartProcess(const ProcessSpec&, bool) override { return std::nullopt; }
    bool DeleteAtRestart(std::string_view) override { return false; }

  private:
    std::string path_;
};

// The package's title, read without the user's settings; nothing when the file carries no
// package.
std::optional<std::string> ReadPackageTitle(const std::string& programPath) {
    // A registry over a fresh MemoryRegistryStore local to this call, so each call starts from an
    // empty store.
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    ProgramFileShell shell(programPath);
    Platform platform;
    platform.registry = &registry;
    platform.shell = &shell;
    SaverData data(platform);
    if (!data.ReadData(ReadScope::ConfigOnly, false)) {
        return std::nullopt;
    }
    return data.ApplicationTitle();
}

// The switch runs only when the program file carries a package; otherwise this prints why and
// returns 1 without calling it.
int RunNativeSwitch(const NativeSwitch& nativeSwitch, const std::string& programPath,
                    std::ostream& out, std::ostream& err) {
    std::optional<std::string> title = ReadPackageTitle(programPath);
    if (!title) {
        err << "saver: " << programPath << " carries no screensaver package\n";
        return 1;
    }
    // The switch's own status becomes the program's.
    return nativeSwitch.run(programPath, *title, out, err);
}

// Messages of a start: errors also go to standard error, so that a message nobody sees (a
// session manager's start, a log) still tells what went wrong. A show another program started
// shows no dialog at all: its messages go to standard error only.
class StartMessages : public Dialogs {
  public:
    // native may be null; dialogsAllowed is false when another program started the show.
    StartMessages(Dialogs* native, bool dialogsAllowed, std::ostream& err)
        : native_(native), dialogsAllowed_(dialogsAllowed), err_(err) {}

    MessageResult ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon,
                              MessageButtons buttons) override {
        // An error always reaches standard error, and any message does when it cannot be shown; an
        // information message with dialogs allowed goes to the dialog only.
        if (icon == MessageIcon::Error || !dialogsAllowed_ || !native_) {
            err_ << "saver: " << caption << ": " << TextOnOneLine(text) << "\n";
        }
        if (!dialogsAllowed_ || !native_) {
            // The caller gets the declining answer, No for a Yes/No question and Cancel otherwise,
            // so it takes the path of a user who said no.
            unseen_ = true;
            return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Cancel;
        }
        return native_->ShowMessage(caption, text, icon, buttons);
    }
    std::vector<std::string> ChooseFiles(std::string_view title,
                                         const std::vector<FileFilter>& filters,
                                         bool multiple) override {
        // Without a dialog, choosers return nothing chosen and Forms returns null, which
        // RunSaverProgram treats as having no graphical display.
        return dialogsAllowed_ && native_ ? native_->ChooseFiles(title, filters, multiple)
                                          : std::vector<std::string>{};
    }
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialFolder) override {
        return dialogsAllowed_ && native_ ? native_->ChooseFolder(title, initialFolder)
                                          : std::nullopt;
    }
    std::vector<std::string> ChooseFilesIn(std::string_view title,
                                           const std::vector<FileFilter>& filters, bool multiple,
                                           std::string_view initialFolder) override {
        return dialogsAllowed_ && native_
                   ? native_->ChooseFilesIn(title, filters, multiple, initialFolder)
                   : std::vector<std::string>{};
    }
    ui::FormHost* Forms() override {
        return dialogsAllowed_ && native_ ? native_->Forms() : nullptr;
    }

    // A message went to standard error instead of a dialog.
    bool Unseen() const { return unseen_; }

  private:
    // Drops carriage returns and turns line feeds into spaces, so "a\r\nb" becomes "a b".
    static std::string TextOnOneLine(std::string_view text) {
        std::string line;
        for (char c : text) {
            if (c == '\r') {
                continue;
            }
            line += c == '\n' ? ' ' : c;
        }
        return line;
    }

    Dialogs* native_;
    bool dialogsAllowed_;
    std::ostream& err_;
    // Set once, never cleared, and read after the run.
    bool unseen_ = false;
};

std::string Usage(const DeveloperTools* tools) {
    std::string usage = kUsage;
    for (const NativeSwitch& s : NativeSwitches()) {
        std::string name = "  " + s.name;
        // Pads each indented name to 20 columns but always leaves two spaces: "  /x" becomes 20
        // characters, a 21-character one becomes 23.
        name.resize(std::max<size_t>(name.size() + 2, 20), ' ');
        usage += name + s.help + "\n";
    }
    usage += kDeveloperOptionsUsage;
    // Without tools, their usage is left out.
    if (tools) {
        usage += tools->usage;
    }
    return usage;
}

}  // namespace

int RunSaverProgram(const std::vector<std::string>& arguments, const DeveloperTools* tools,
                    std::ostream& out, std::ostream& err) {
    // Help is recognised only as the first argument, before anything else runs.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << Usage(tools);
        return 0;
    }
    const std::string programPath = NativeProgramPath();
    if (tools) {
        // The tools see every argument first; nullopt means they did not handle the start, which
        // then goes on.
        if (std::optional<int> status = tools->run(programPath, arguments, out, err)) {
            return *status;
        }
    }

    // Developer options of a real start, and the system's own switches.
    NativePlatformOptions native;
    bool stats = false;
    std::vector<std::string> modeArguments;
    const std::vector<NativeSwitch> nativeSwitches = NativeSwitches();
    for (size_t i = 0; i < arguments.size(); ++i) {
        // --windowed consumes the next argument as a size that must parse to exactly one monitor,
        // e.g. "1280x720"; a trailing --windowed with nothing after it is kept as a mode argument.
        if (arguments[i] == "--windowed" && i + 1 < arguments.size()) {
            std::optional<std::vector<MonitorInfo>> size = ParseMonitorLayout(arguments[++i]);
            if (!size || size->size() != 1) {
                err << "saver: --windowed needs a size like 1280x720\n";
                return 2;
            }
            native.windowed = Size{(*size)[0].bounds.width, (*size)[0].bounds.height};
        } else if (arguments[i] == "--stats") {
            stats = true;
        } else {
            modeArguments.push_back(arguments[i]);
        }
    }
    // A native switch must equal a mode argument exactly; when several are given, the first in
    // NativeSwitches order wins, and it runs before any mode is decided or platform created.
    for (const NativeSwitch& nativeSwitch : nativeSwitches) {
        for (const std::string& argument : modeArguments) {
            if (argument == nativeSwitch.name) {
                return RunNativeSwitch(nativeSwitch, programPath, out, err);
            }
        }
    }
    // Only a windowed start gets a default switch and a title.
    if (native.windowed) {
        // Trying a show in a window: without a switch that is the show, not the settings, and
        // the window carries the screensaver's name.
        if (modeArguments.empty()) {
            modeArguments.push_back("/s");
        }
        // Without a package windowTitle is left as the options had it.
        if (std::optional<std::string> title = ReadPackageTitle(programPath)) {
            native.windowTitle = *title;
        }
    }

    StartDecisionResult start =
        DecideRunMode(programPath, modeArguments, [](std::string_view name) {
            const char* value = std::getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
    // Malformed switches print the error and the full usage and exit with 2.
    if (!start.error.empty()) {
        err << "saver: " << start.error << "\n" << Usage(tools);
        return 2;
    }
    // Returns before a platform is created, so this mode needs no display.
    if (start.decision.mode == RunMode::PasswordChange) {
        return 0;  // the screen locker owns passwords on Linux
    }
    std::string error;
    std::unique_ptr<NativePlatform> platform = CreateNativePlatform(native, error);
    if (!platform) {
        err << "saver: " << error << "\n";
        return 1;
    }
    Platform& services = platform->Services();
    // Dialogs are allowed unless another program started the show.
    StartMessages messages(services.dialogs, !start.decision.startedByHost, err);
    // Installed before the window and the settings dialog exist, so every message they show passes
    // through the wrapper.
    services.dialogs = &messages;
    FirstPictureClock observer;
    RandomSource random(
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    int status = 0;
    // Kept by the show on the systems where the address must wait until the process ends.
    std::string deferredExitAddress;
    {
        TSSWindow window(services, start.decision, observer, random);
        StartOutcome outcome = window.FormCreate();
        // After the window: it goes first, while the data it edits is still there.
        std::unique_ptr<ConfigDialog> configDialog;
        // Only a package's settings are edited; without a package the dialog is skipped and the
        // outcome below decides the status.
        if (start.decision.mode == RunMode::Configuration && window.Data().HasPackage()) {
            ui::FormHost* host = services.dialogs->Forms();
            // No form host means dialogs are not allowed or the platform has none; the start fails
            // with 1 without running the loop.
            if (!host) {
                err << "saver: the settings dialog needs a graphical display\n";
                status = 1;
            } else {
                configDialog =
                    std::make_unique<ConfigDialog>(services, window.Data(), window.Controls());
                // Set before the loop so a termination request while editing also closes the
                // window.
                platform->SetTerminationHandler([&window] { window.FormClose(EndedBy::Host); });
                // Closing the dialog, by any means, closes the window, which writes the
                // settings and ends the loop.
                configDialog->ScreenSaverConfigBoxActive(
                    *host, [&window] { window.FormClose(EndedBy::User); });
                // Runs until the window closes, from the dialog or the termination handler.
                services.loop->Run();
            }
        }
        if (outcome == StartOutcome::Run) {
            // Replaces any handler set for the settings dialog; a termination request closes the
            // window as ended by the host.
            platform->SetTerminationHandler([&window] { window.FormClose(EndedBy::Host); });
            // A preview or a hack ends with the window it draws into.
            std::unique_ptr<WindowTimer> hostWatch;
            if (start.decision.embedded && window.Screens()[0].window) {
                ShowWindow* host = window.Screens()[0].window;
                // Every 250 ms the timer checks the host and closes the window once it is gone;
                // the timer is destroyed at the end of this branch, before the window.
                hostWatch = services.loop->CreateTimer("HostWatch", kHostWatchMs, [&window, host] {
                    if (host->HostGone()) {
                        window.FormClose(EndedBy::Host);
                    }
                });
                hostWatch->SetEnabled(true);
            }
            window.FormShow();
            services.loop->Run();
            // Read while the window still exists; the address is opened only after the block has
            // destroyed the window.
            deferredExitAddress = window.DeferredExitAddress();
        } else if (!window.Data().HasPackage() && start.decision.mode != RunMode::Preview) {
            status = 1;
        }
    }
    // Opened after the window's block ends, once the show is torn down.
    if (!deferredExitAddress.empty()) {
        services.shell->OpenAddressAfterExit(deferredExitAddress);
    }
    // A message that went to standard error instead of a dialog turns any status into 1, even
    // after a show that ran to its end.
    if (messages.Unseen()) {
        status = 1;
    }
    if (stats) {
        // The platform's frame report, then the first picture's time matched against the
        // platform's present times.
        err << platform->PresentReport() << observer.Report(platform->PresentTimes());
    }
    return status;
}

}  // namespace glimmerbox
