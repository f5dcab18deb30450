// The platform of a real start on Linux: an X display, the registry files, the desktop shell,
// GTK dialogs and FreeType text.

#include <algorithm>
#include <cstdio>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "platform/NativePlatform.h"
#include "platform/linux/CurlHttp.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/GtkDialogs.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/MpvMedia.h"
#include "platform/linux/PrivateFolder.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/XScreensaverConfig.h"

namespace glimmerbox {

namespace {

// Owns every service behind the Platform table and wires them together. services_ holds raw
// pointers into these members, so the table is valid only while this object lives.
class LinuxPlatform : public NativePlatform {
  public:
    // Members are initialised in declaration order. That puts connection_ in place before loop_
    // and display_ dereference it, and builds registryStore_ before registry_ is made on it.
    LinuxPlatform(std::unique_ptr<X11Connection> connection, const NativePlatformOptions& options)
        : connection_(std::move(connection)),
          loop_(*connection_),
          display_(*connection_, loop_, X11DisplayOptions{options.windowed, options.windowTitle}),
          registryStore_(FileRegistryStore::DefaultFolder()),
          registry_(registryStore_) {
        // The dialogs get the loop's signal descriptor and the loop itself, so a dialog that waits
        // watches the same descriptor the loop does.
        dialogs_.SetInterruptDescriptor(loop_.SignalDescriptor());
        dialogs_.SetEventLoop(&loop_);
        services_.clock = &clock_;
        services_.loop = &loop_;
        services_.http = &http_;
        services_.display = &display_;
        services_.registry = &registry_;
        services_.shell = &shell_;
        services_.media = &media_;
        services_.dialogs = &dialogs_;
        services_.text = &text_;
        services_.osCode = kOsUnidentified;
    }

    Platform& Services() override { return services_; }

    // One handler serves both ways the show ends: the loop's termination and the display's close.
    void SetTerminationHandler(std::function<void()> handler) override {
        loop_.SetTerminationHandler(handler);
        display_.SetCloseHandler(handler);
    }

    // Gathers the first-present times of every screen into one list, sorted oldest first, so times
    // from several screens form a single timeline.
    std::vector<std::chrono::system_clock::time_point> PresentTimes() const override {
        std::vector<std::chrono::system_clock::time_point> times;
        for (const PresentStats& s : display_.Stats()) {
            times.insert(times.end(), s.firstTimes.begin(), s.firstTimes.end());
        }
        std::sort(times.begin(), times.end());
        return times;
    }

    std::string PresentReport() const override {
        std::string report;
        int index = 0;
        for (const PresentStats& s : display_.Stats()) {
            char line[200];
            // Zero seconds of transition gives 0 instead of a division by zero; 90 frames over 1.5
            // s gives 60.0.
            double fps = s.burstSeconds > 0 ? s.burstFrames / s.burstSeconds : 0;
            // The 200-byte buffer cuts a longer line short. The longest gap goes from seconds to
            // milliseconds, so 0.025 prints as 25.0 ms. Screens are numbered from 0 in the order
            // Stats gives them.
            std::snprintf(line, sizeof line,
                          "screen %d (%dx%d): %llu frames, %.1f frames/s in transitions, %llu "
                          "missed at 60/s, longest %.1f ms\n",
                          index++, s.width, s.height, static_cast<unsigned long long>(s.frames),
                          fps, static_cast<unsigned long long>(s.missed),
                          s.longestBurstGapSeconds * 1000);
            report += line;
        }
        return report;
    }

  private:
    // First, so it goes last: the loop waits for the workers when it goes, and a feed reader
    // may still be ending its cancelled request.
    CurlHttp http_;
    // Declared before loop_ and display_, which both keep using it, so it is destroyed after them.
    std::unique_ptr<X11Connection> connection_;
    X11EventLoop loop_;
    // After the loop, so the players go before it.
    MpvMedia media_{loop_};
    X11Display display_;
    SystemClock clock_;
    FileRegistryStore registryStore_;
    StoredRegistry registry_;
    LinuxShell shell_;
    GtkDialogs dialogs_;
    FreeTypeTextRenderer text_;
    Platform services_;
};

}  // namespace

// Without an X connection no platform is made: the result is null and `error` holds what
// X11Connection::Open wrote.
std::unique_ptr<NativePlatform> CreateNativePlatform(const NativePlatformOptions& options,
                                                     std::string& error) {
    std::unique_ptr<X11Connection> connection = X11Connection::Open(error);
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<LinuxPlatform>(std::move(connection), options);
}

std::string NativeProgramPath() {
    // A temporary shell is enough, because ProgramPath only reads /proc/self/exe and makes no work
    // folder for the destructor to remove.
    return LinuxShell().ProgramPath();
}

std::optional<std::string> NativeProcessFolder(const std::string& purpose) {
    return PrepareProcessFolder(PrivateFolderBase(), purpose);
}

std::vector<NativeSwitch> NativeSwitches() {
    NativeSwitch xscreensaver;
    xscreensaver.name = "--install-xscreensaver";
    xscreensaver.help = "add this screensaver to ~/.xscreensaver's programs";
    // Returns 0 after printing to `out`, or 1 after writing the failure to `err`. `edit` starts as
    // Added and is read after the call to choose between "added" and "already in".
    xscreensaver.run = [](const std::string& programPath, const std::string& title,
                          std::ostream& out, std::ostream& err) {
        ProgramsEdit edit = ProgramsEdit::Added;
        std::string config = DefaultXScreensaverConfigPath();
        if (std::optional<std::string> failure =
                RegisterWithXScreensaver(config, title, programPath, edit)) {
            err << "saver: " << *failure << "\n";
            return 1;
        }
        out << (edit == ProgramsEdit::Added ? "added " : "already in ") << config << ": " << title
            << "\n";
        return 0;
    };
    return {xscreensaver};
}

}  // namespace glimmerbox
