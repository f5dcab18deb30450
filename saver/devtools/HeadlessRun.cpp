/*
 * Runs a show headlessly. It decides the run mode, reads every served file into memory and makes
 * or takes a working folder. It then builds the headless platform and hooks the event log, frame
 * recorder, scheduled inputs, served bodies and resource sampler onto its loop before the show
 * window starts. Recorder and sampler run from idle handlers that get the current and next virtual
 * time, so one call writes every frame or sample falling in a quiet stretch. After the loop stops
 * at the end time, the window goes first, then workers are drained, the last frames written and
 * write failures reported; the platform is torn down before the working folder is removed.
 */
#include "saver/devtools/HeadlessRun.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/Random.h"
#include "gfx/codecs/PictureWriter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "saver/core/TSSWindow.h"
#include "saver/devtools/HeadlessResources.h"
#include "saver/devtools/ShowEventLog.h"

namespace glimmerbox {

namespace {

// Writes what every window shows at F frames per virtual second.
class FrameRecorder {
  public:
    // The display must outlive the recorder; each frame time gives one PNG per window in `folder`,
    // from 0 up to endMs inclusive.
    FrameRecorder(HeadlessDisplay& display, std::string folder, double fps, uint64_t endMs)
        : display_(display), folder_(std::move(folder)), fps_(fps), endMs_(endMs) {}

    void Capture(uint64_t now, uint64_t next) {
        (void)now;
        // Frames strictly before `next` are written now, since the surfaces do not change until
        // then; a frame exactly at `next` is left for a later call or for Finish.
        while (NextTime() <= endMs_ && NextTime() < next) {
            WriteFrames(NextTime());
            ++index_;
        }
    }
    void Finish(uint64_t now) {
        // After the run, writes the frames still due up to the clock's final time, including one
        // exactly at it, but never past endMs.
        while (NextTime() <= std::min(now, endMs_)) {
            WriteFrames(NextTime());
            ++index_;
        }
    }

  private:
    uint64_t NextTime() const {
        // Each frame time is rounded from its index, so at 30 fps index 1 is 33 ms and index 2 is
        // 67 ms; working from the index keeps rounding from adding up over a long run.
        return static_cast<uint64_t>(std::llround(static_cast<double>(index_) * 1000.0 / fps_));
    }
    void WriteFrames(uint64_t ms) {
        std::vector<HeadlessWindow*> windows = display_.Windows();
        for (size_t screen = 0; screen < windows.size(); ++screen) {
            char name[64];
            // Appended straight to the folder, hence the leading slash: screen 0 at 40 ms becomes
            // "/s0_000040.png", and the zero padding keeps names in time order up to 999999 ms.
            std::snprintf(name, sizeof name, "/s%zu_%06llu.png", screen,
                          static_cast<unsigned long long>(ms));
            WritePngFile(windows[screen]->Surface(), folder_ + name, PngChannels::Opaque);
        }
    }

    HeadlessDisplay& display_;
    std::string folder_;
    double fps_;
    uint64_t endMs_;
    uint64_t index_ = 0;
};

// Gives the path of a new directory in the system temporary folder, open to its owner only. It
// gives nothing when there is no temporary folder or when no name could be created.
std::optional<std::string> MakePrivateTempFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) {
        return std::nullopt;
    }
    RandomSource random(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            base / ("glimmerbox-headless-" + std::to_string(random.Random(1 << 30)));
        // create_directory answers false when the name is taken, so another random name is tried,
        // up to 100 in all.
        if (fs::create_directory(candidate, error)) {
            // Replacing sets exactly owner read, write and execute, clearing whatever the default
            // mode granted group and others.
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            return candidate.string();
        }
    }
    return std::nullopt;
}

InputEvent EventOf(InputKind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

// Turns one scripted input into events on the loop at its virtual time; callbacks capture the
// input by value and the display by reference, so the display must outlive the pending events.
void Schedule(HeadlessEventLoop& loop, HeadlessDisplay& display, const ScheduledInput& input) {
    using Kind = ScheduledInput::Kind;
    switch (input.kind) {
        case Kind::MoveBy: {
            InputEvent move = EventOf(InputKind::MouseMove);
            // The cursor is read when the event is delivered, so moves are relative to where
            // earlier moves left it: two moves of (10, 0) from (100, 50) end at (120, 50).
            loop.ScheduleInput(input.atMs, move, [&display, input] {
                ScreenPoint p = display.CursorPosition();
                display.MoveCursorTo({p.x + input.dx, p.y + input.dy});
            });
            break;
        }
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp: {
            InputEvent down = EventOf(InputKind::KeyDown);
            down.key = input.key;
            InputEvent up = EventOf(InputKind::KeyUp);
            up.key = input.key;
            // Key schedules both a press and a release at the same time, KeyDown only the press
            // and KeyUp only the release, so a key can be held across a stretch of virtual time.
            if (input.kind != Kind::KeyUp) {
                loop.ScheduleInput(input.atMs, down);
            }
            if (input.kind != Kind::KeyDown) {
                loop.ScheduleInput(input.atMs, up);
            }
            break;
        }
        case Kind::Click: {
            InputEvent down = EventOf(InputKind::ButtonDown);
            down.button = input.button;
            InputEvent up = EventOf(InputKind::ButtonUp);
            up.button = input.button;
            // The cursor jumps to the click's point, when one is given, before the button goes
            // down, so the press and the release both land there.
            loop.ScheduleInput(input.atMs, down, [&display, input] {
                if (input.at) {
                    display.MoveCursorTo(*input.at);
                }
            });
            loop.ScheduleInput(input.atMs, up);
            break;
        }
    }
}

}  // namespace

int RunHeadless(const HeadlessOptions& options) {
    // The lookup passed here answers nothing for any name it is asked.
    StartDecisionResult start = DecideRunMode(options.programPath, options.modeArguments,
                                              [](std::string_view) { return std::nullopt; });
    if (!start.error.empty()) {
        std::cerr << "saver: " << start.error << "\n";
        return 2;
    }
    // Served files are read before the platform exists, so an unreadable one ends the run with
    // status 2 before anything is shown.
    std::vector<std::pair<std::string, std::string>> served;  // address, body
    for (const auto& [address, file] : options.servedFiles) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream body;
        body << in.rdbuf();
        // A file that cannot be opened leaves `in` failed.
        if (!in) {
            std::cerr << "saver: cannot read " << file << "\n";
            return 2;
        }
        served.emplace_back(address, body.str());
    }
    std::optional<std::string> folder = options.folder ? options.folder : MakePrivateTempFolder();
    if (!folder) {
        std::cerr << "saver: cannot make a private temporary folder\n";
        return 1;
    }
    if (options.framesFolder) {
        std::error_code error;
        std::filesystem::create_directories(*options.framesFolder, error);
    }
    int status = 0;
    {
        // Everything from here lives in this block, so the platform and its loop are destroyed
        // before the folder is removed.
        HeadlessPlatform headless(
            {options.now, options.monitors, options.programPath, *folder});
        VirtualClock& clock = headless.Clock();
        HeadlessEventLoop& loop = headless.Loop();
        HeadlessDisplay& display = headless.Display();
        Platform& platform = headless.Services();

        // Events are stamped with the platform's virtual milliseconds, not wall time.
        ShowEventLog log([&clock] { return clock.ElapsedMs(); });
        if (options.eventsFile) {
            log.WriteTo(*options.eventsFile);
        }
        // For example, 90 seconds give 90000 ms, the end time shared by the loop, the recorder and
        // the sampler.
        const uint64_t endMs = options.seconds * 1000;
        std::optional<FrameRecorder> recorder;
        if (options.framesFolder) {
            recorder.emplace(display, *options.framesFolder, options.fps, endMs);
            // Captures `recorder` by reference; the optional lives in this block with the loop, so
            // it is there for every call.
            loop.AddIdleHandler([&](uint64_t now, uint64_t next) { recorder->Capture(now, next); });
        }
        for (const ScheduledInput& input : options.inputs) {
            Schedule(loop, display, input);
        }
        for (const auto& [address, body] : served) {
            headless.Http().ServeBody(address, body);
        }
        std::optional<ResourceSampler> sampler;
        if (options.resourcesFile) {
            // One sample per virtual minute, so a full hour's run gives up to 61 lines, from 0 to
            // 3600 s.
            constexpr uint64_t kSampleEveryMs = 60'000;
            sampler.emplace(*options.resourcesFile, kSampleEveryMs, endMs);
            loop.AddIdleHandler([&](uint64_t, uint64_t next) { sampler->Reach(next); });
        }

        // The show's random choices all come from this one seed.
        RandomSource random(options.seed);
        {
            // The window has its own block, so it is destroyed before workers are drained and the
            // last frames are written.
            TSSWindow window(platform, start.decision, log, random);
            StartOutcome outcome = window.FormCreate();
            // Only a message is given here; the run itself goes on.
            if (start.decision.mode == RunMode::Configuration && window.Data().HasPackage()) {
                std::cerr << "saver: the settings dialog is not available in this build\n";
            }
            if (outcome == StartOutcome::Run) {
                window.FormShow();
                loop.SetEndTime(endMs);
                loop.Run();
                if (sampler) {
                    // The idle handler covers only the times before the loop stopped; this call
                    // writes the sample times up to the final clock, such as one exactly at the
                    // end.
                    sampler->Reach(clock.ElapsedMs());
                }
            }
            // Every dialog message the show raised is echoed, and any one makes the exit status 1.
            for (const RecordedMessage& message : headless.Dialogs().Messages()) {
                std::cerr << message.caption << ": " << message.text << "\n";
                status = 1;
            }
        }
        loop.DrainWorkers();
        if (recorder) {
            recorder->Finish(clock.ElapsedMs());
        }
        // The sampler's stream fails on a write error or on a failed reading of /proc, and either
        // gives status 1.
        if (sampler && !sampler->Good()) {
            std::cerr << "saver: cannot write the resource samples\n";
            status = 1;
        }
        if (!log.Good()) {
            std::cerr << "saver: cannot write the events file\n";
            status = 1;
        }
    }
    std::error_code ignored;
    // Removes the working folder and all in it, whether made here or given in the options; errors
    // are ignored so they cannot change the exit status.
    std::filesystem::remove_all(*folder, ignored);
    return status;
}

}  // namespace glimmerbox
