/*
 * Runs the screensaver with no display, against a virtual clock. ParseHeadlessOptions turns the
 * command line into options: monitors, run length, an input script, a seed, a start time, and
 * frame and event outputs. RunHeadless then builds a headless platform from them, queues the
 * scripted input on the event loop, and creates and runs the show window until the end time. It
 * reports dialog messages and output failures through the exit status. EventLog receives the
 * show's notifications and writes them as JSON lines, FrameRecorder writes each screen as a PNG
 * from the loop's idle handler, and a private temporary folder is removed at the end.
 */
#include "saver/core/HeadlessRun.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "common/Random.h"
#include "common/TextUtil.h"
#include "gfx/codecs/PictureWriter.h"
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

namespace glimmerbox {

// The options listed here are the ones ParseHeadlessOptions recognises; every other argument is
// passed on as a mode argument.
const char* const kHeadlessUsage =
    "headless runs (virtual time, no display):\n"
    "  FILE.scr --headless [OPTIONS] [ARGS]\n"
    "  saver --package FILE --headless [OPTIONS] [ARGS]\n"
    "    runs the show in the mode FILE's name and ARGS select (as a real start would)\n"
    "  --monitors WxH[+X+Y][,...]  virtual monitors, the primary first (default 1024x768)\n"
    "  --seconds N                 virtual seconds to run (default 60), unless the show ends\n"
    "  --frames DIR --fps F        write what each screen shows as DIR/s<screen>_<ms>.png,\n"
    "                              F times per virtual second\n"
    "  --events FILE               write one JSON object per line: show, transition, timer,\n"
    "                              open, exit\n"
    "  --seed S                    seed of the random choices (default 1)\n"
    "  --now YYYY-MM-DDTHH:MM:SS   the local time the show starts at\n"
    "  --input \"T:EVENT[,...]\"     input at virtual times T (ms): mousemove+DX+DY,\n"
    "                              key=NAME (ESC, F1, F2, SPACE, A...), keydown=NAME,\n"
    "                              keyup=NAME, click=left|right|middle[@X,Y]\n";

namespace {

// The whole text must be one decimal number. "12" gives 12 and "-3" gives -3, while "", "+3",
// "12a" or a value past the int64 range give nothing.
std::optional<int64_t> Integer(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> KeyCode(std::string_view name) {
    // Names are matched after upper-casing, so "esc" and "Esc" also find the escape key.
    static const std::map<std::string, uint32_t> kNames = {
        {"ESC", key::kEscape}, {"ESCAPE", key::kEscape}, {"SPACE", key::kSpace},
        {"ENTER", 0x0D},       {"RETURN", 0x0D},         {"TAB", 0x09},
        {"LEFT", key::kLeft},  {"RIGHT", key::kRight},   {"UP", 0x26},
        {"DOWN", 0x28},        {"SHIFT", 0x10},          {"CTRL", 0x11},
        {"ALT", 0x12},
    };
    std::string upper = AsciiUpper(name);
    if (auto found = kNames.find(upper); found != kNames.end()) {
        return found->second;
    }
    // Function keys map onto consecutive codes: "F1" gives 0x70 and "F12" gives 0x70 + 11, while
    // "F0" and "F25" are rejected.
    if (upper.size() >= 2 && upper[0] == 'F') {
        if (std::optional<int64_t> n = Integer(upper.substr(1)); n && *n >= 1 && *n <= 24) {
            return static_cast<uint32_t>(0x70 + *n - 1);
        }
    }
    // A single letter or digit is its own upper-case character code, so "a" gives 'A'.
    if (upper.size() == 1 &&
        ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return static_cast<uint32_t>(upper[0]);
    }
    return std::nullopt;
}

std::optional<ScheduledInput> ParseOneInput(std::string_view text) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int64_t> at = Integer(text.substr(0, colon));
    if (!at || *at < 0) {
        return std::nullopt;
    }
    ScheduledInput input;
    input.atMs = static_cast<uint64_t>(*at);
    std::string_view event = text.substr(colon + 1);
    // A prefix test: the text after "mousemove" must be exactly the two signed offsets.
    if (event.starts_with("mousemove")) {
        // "+DX+DY", each with its sign.
        std::string_view rest = event.substr(9);
        // The search starts at 1 so the first offset's own sign is not taken as the split.
        // Example: "+10-5" splits at 3 into "+10" and "-5", giving dx 10 and dy -5, while "10"
        // alone has no second sign and is rejected.
        size_t second = rest.find_first_of("+-", 1);
        if (rest.empty() || second == std::string_view::npos) {
            return std::nullopt;
        }
        auto signedNumber = [](std::string_view s) -> std::optional<int64_t> {
            // Integer accepts a leading minus but not a plus, so a plus is dropped here.
            if (!s.empty() && s.front() == '+') {
                s.remove_prefix(1);
            }
            return Integer(s);
        };
        std::optional<int64_t> dx = signedNumber(rest.substr(0, second));
        std::optional<int64_t> dy = signedNumber(rest.substr(second));
        if (!dx || !dy) {
            return std::nullopt;
        }
        input.kind = ScheduledInput::Kind::MoveBy;
        input.dx = static_cast<int32_t>(*dx);
        input.dy = static_cast<int32_t>(*dy);
        return input;
    }
    size_t equals = event.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view verb = event.substr(0, equals);
    std::string_view value = event.substr(equals + 1);
    if (verb == "key" || verb == "keydown" || verb == "keyup") {
        std::optional<uint32_t> code = KeyCode(value);
        if (!code) {
            return std::nullopt;
        }
        // "key" becomes a press and a release at the same time; the other two verbs become only
        // one of them.
        input.kind = verb == "key"       ? ScheduledInput::Kind::Key
                     : verb == "keydown" ? ScheduledInput::Kind::KeyDown
                                         : ScheduledInput::Kind::KeyUp;
        input.key = *code;
        return input;
    }
    if (verb == "click") {
        // The button name ends at '@' or at the end of the value, and it is matched
        // case-sensitively.
        std::string_view button = value.substr(0, value.find('@'));
        if (button == "left") {
            input.button = MouseButton::Left;
        } else if (button == "right") {
            input.button = MouseButton::Right;
        } else if (button == "middle") {
            input.button = MouseButton::Middle;
        } else {
            return std::nullopt;
        }
        // The position is optional. When it is given, both coordinates must be integers, as in
        // "left@30,40".
        if (size_t at_ = value.find('@'); at_ != std::string_view::npos) {
            std::string_view where = value.substr(at_ + 1);
            size_t comma = where.find(',');
            if (comma == std::string_view::npos) {
                return std::nullopt;
            }
            std::optional<int64_t> x = Integer(where.substr(0, comma));
            std::optional<int64_t> y = Integer(where.substr(comma + 1));
            if (!x || !y) {
                return std::nullopt;
            }
            input.at = ScreenPoint{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
        }
        input.kind = ScheduledInput::Kind::Click;
        return input;
    }
    return std::nullopt;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The run's log: one JSON object per line, stamped with the virtual time.
class EventLog : public ShowObserver {
  public:
    // Without a path no file is opened, and every Write does nothing.
    EventLog(VirtualClock& clock, const std::optional<std::string>& path) : clock_(clock) {
        if (path) {
            out_.open(*path, std::ios::trunc);
        }
    }
    // True when no file was asked for; otherwise false after a write error on the stream.
    bool Good() const { return !out_.is_open() || out_.good(); }
    void ItemShown(int32_t item, int32_t screen) override {
        Write("\"event\":\"show\",\"item\":" + std::to_string(item) +
              ",\"screen\":" + std::to_string(screen));
    }
    void TransitionStarted(int32_t effect, int32_t duration, int32_t screen) override {
        Write("\"event\":\"transition\",\"effect\":" + std::to_string(effect) + ",\"duration\":" +
              std::to_string(duration) + ",\"screen\":" + std::to_string(screen));
    }
    void SlideTimerStarted(uint32_t interval) override {
        Write("\"event\":\"timer\",\"interval\":" + std::to_string(interval));
    }
    void AddressOpened(std::string_view address) override {
        Write("\"event\":\"open\",\"url\":" + JsonString(address));
    }
    void ShowClosed() override { Write("\"event\":\"exit\""); }

  private:
    void Write(const std::string& body) {
        if (out_.is_open()) {
            // Each line starts with the elapsed virtual milliseconds, e.g.
            // {"t":1500,"event":"show","item":3,"screen":0}.
            out_ << "{\"t\":" << clock_.ElapsedMs() << "," << body << "}\n";
            // Flushed after each line, so the file holds every event written so far even if the
            // run stops abruptly.
            out_.flush();
        }
    }
    VirtualClock& clock_;
    std::ofstream out_;
};

// Writes what every window shows at F frames per virtual second.
class FrameRecorder {
  public:
    FrameRecorder(HeadlessDisplay& display, std::string folder, double fps, uint64_t endMs)
        : display_(display), folder_(std::move(folder)), fps_(fps), endMs_(endMs) {}

    // Called while the loop is idle, with the current virtual time and the time of the next
    // scheduled event. It writes every frame due before `next`, since nothing runs until then;
    // frames after the end time are never written.
    void Capture(uint64_t now, uint64_t next) {
        (void)now;
        while (NextTime() <= endMs_ && NextTime() < next) {
            WriteFrames(NextTime());
            ++index_;
        }
    }
    void Finish(uint64_t now) {
        // Writes the frames still due after the loop has stopped, up to the last virtual time
        // reached or the end time, whichever is earlier.
        while (NextTime() <= std::min(now, endMs_)) {
            WriteFrames(NextTime());
            ++index_;
        }
    }

  private:
    uint64_t NextTime() const {
        // Frame times are rounded from the index rather than accumulated, so they don't drift: at
        // 30 fps index 1 is 33 ms, index 2 is 67 ms and index 30 is 1000 ms.
        return static_cast<uint64_t>(std::llround(static_cast<double>(index_) * 1000.0 / fps_));
    }
    void WriteFrames(uint64_t ms) {
        std::vector<HeadlessWindow*> windows = display_.Windows();
        for (size_t screen = 0; screen < windows.size(); ++screen) {
            char name[64];
            // Screen number and zero-padded time, e.g. "/s1_001500.png" for the second screen at
            // 1.5 s; up to 999999 ms the padding keeps names in time order.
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

// Makes a fresh, randomly named folder under the system temp folder, open only to its owner, which
// is handed to the headless shell.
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
        // create_directory returns false when the name already exists, so a clash just tries
        // another name. After 100 failed tries nothing is returned.
        if (fs::create_directory(candidate, error)) {
            // Replaces the permissions with owner read, write and execute only; an error here is
            // ignored.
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

void Schedule(HeadlessEventLoop& loop, HeadlessDisplay& display, const ScheduledInput& input) {
    using Kind = ScheduledInput::Kind;
    switch (input.kind) {
        case Kind::MoveBy: {
            InputEvent move = EventOf(InputKind::MouseMove);
            // The move is relative to where the cursor is when the event fires, not where it was
            // when scheduled. The input is captured by value.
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
            // A "key" input queues both, the press before the release at the same time; KeyDown
            // and KeyUp queue one each.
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
            // The press carries a callback that moves the cursor to the given point. Without a
            // point, the click happens wherever the cursor already is.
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

std::optional<std::vector<ScheduledInput>> ParseInputList(std::string_view text) {
    // Items are separated by commas, but a click's position has one too: a piece that does not
    // start with "T:" belongs to the item before it.
    std::vector<std::string> items;
    size_t start = 0;
    // The condition lets start reach the size, so an empty text gives one empty item. A trailing
    // comma gets appended to the last item. Either way that item fails to parse.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        size_t colon = piece.find(':');
        // An item starts with one or more digits and then a colon. Example:
        // "0:click=left@5,6,200:key=ESC" splits into "0:click=left@5", "6" and "200:key=ESC". "6"
        // has no colon, so it is rejoined as "0:click=left@5,6".
        bool startsItem = colon != std::string::npos && colon > 0 &&
                          piece.find_first_not_of("0123456789") == colon;
        if (startsItem || items.empty()) {
            items.push_back(piece);
        } else {
            items.back() += "," + piece;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    std::vector<ScheduledInput> inputs;
    for (const std::string& item : items) {
        std::optional<ScheduledInput> input = ParseOneInput(item);
        // One bad item rejects the whole list.
        if (!input) {
            return std::nullopt;
        }
        inputs.push_back(*input);
    }
    return inputs;
}

std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    // Each field goes through Integer, so a field such as "2x" fails.
    auto part = [&](size_t at, size_t length) { return Integer(text.substr(at, length)); };
    auto year = part(0, 4), month = part(5, 2), day = part(8, 2);
    auto hour = part(11, 2), minute = part(14, 2), second = part(17, 2);
    // Only the time's upper bounds are checked here; the date fields are checked together below.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    year_month_day date{std::chrono::year{static_cast<int>(*year)},
                        std::chrono::month{static_cast<unsigned>(*month)},
                        std::chrono::day{static_cast<unsigned>(*day)}};
    // year_month_day::ok rejects impossible dates such as month 13 or 2023-02-29, taking leap
    // years into account.
    if (!date.ok()) {
        return std::nullopt;
    }
    LocalDateTime result;
    result.year = static_cast<int32_t>(*year);
    result.month = static_cast<int32_t>(*month);
    result.day = static_cast<int32_t>(*day);
    result.hour = static_cast<int32_t>(*hour);
    result.minute = static_cast<int32_t>(*minute);
    result.second = static_cast<int32_t>(*second);
    // c_encoding numbers Sunday 0 through Saturday 6, so 2024-01-01, a Monday, gives 1.
    result.dayOfWeek = static_cast<int32_t>(weekday{sys_days{date}}.c_encoding());
    return result;
}

std::optional<HeadlessOptions> ParseHeadlessOptions(const std::string& ownPath,
                                                    const std::vector<std::string>& arguments,
                                                    std::string& error) {
    HeadlessOptions options;
    options.programPath = ownPath;
    // The default layout is parsed from a literal and dereferenced unchecked, so this text must
    // stay a valid layout.
    options.monitors = *ParseMonitorLayout("1024x768");
    // Takes the next argument by advancing i, so the loop skips the value. An option that comes
    // last on the line sets the error instead.
    auto value = [&](size_t& i) -> std::optional<std::string> {
        if (i + 1 >= arguments.size()) {
            error = arguments[i] + " needs a value";
            return std::nullopt;
        }
        return arguments[++i];
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // --headless is only a marker and is skipped wherever it stands.
        if (a == "--headless") {
            continue;
        }
        std::optional<std::string> v;
        if (a == "--package" || a == "--monitors" || a == "--seconds" || a == "--frames" ||
            a == "--fps" || a == "--events" || a == "--seed" || a == "--now" || a == "--input") {
            v = value(i);
            if (!v) {
                return std::nullopt;
            }
        }
        // Replaces the program's own path with the given file for the run-mode decision and the
        // shell.
        if (a == "--package") {
            options.programPath = *v;
        } else if (a == "--monitors") {
            auto monitors = ParseMonitorLayout(*v);
            if (!monitors) {
                error = "--monitors: not a layout: " + *v;
                return std::nullopt;
            }
            options.monitors = *monitors;
        } else if (a == "--seconds") {
            auto n = Integer(*v);
            if (!n || *n < 0) {
                error = "--seconds: not a number of seconds: " + *v;
                return std::nullopt;
            }
            options.seconds = static_cast<uint64_t>(*n);
        } else if (a == "--frames") {
            options.framesFolder = *v;
        } else if (a == "--fps") {
            char* end = nullptr;
            double fps = std::strtod(v->c_str(), &end);
            // The whole text must be a number above 0 and at most 1000; the form !(fps > 0) also
            // rejects NaN.
            if (end == v->c_str() || *end != '\0' || !(fps > 0) || fps > 1000) {
                error = "--fps: not a rate between 0 and 1000: " + *v;
                return std::nullopt;
            }
            options.fps = fps;
        } else if (a == "--events") {
            options.eventsFile = *v;
        } else if (a == "--seed") {
            auto n = Integer(*v);
            if (!n) {
                error = "--seed: not a number: " + *v;
                return std::nullopt;
            }
            // The cast keeps the bits, so a seed of -1 becomes 2^64 - 1.
            options.seed = static_cast<uint64_t>(*n);
        } else if (a == "--now") {
            auto now = ParseLocalDateTime(*v);
            if (!now) {
                error = "--now: not YYYY-MM-DDTHH:MM:SS: " + *v;
                return std::nullopt;
            }
            options.now = *now;
        } else if (a == "--input") {
            auto inputs = ParseInputList(*v);
            if (!inputs) {
                error = "--input: not understood: " + *v;
                return std::nullopt;
            }
            // Repeated --input options add to the list in order rather than replacing it.
            options.inputs.insert(options.inputs.end(), inputs->begin(), inputs->end());
        } else {
            // Every argument not recognised, such as a saver's mode switch, goes to the run-mode
            // decision in its original order.
            options.modeArguments.push_back(a);
        }
    }
    // Frames need a rate and a rate needs a folder; the rate counts as given only when positive.
    if (options.framesFolder.has_value() != (options.fps > 0)) {
        error = "--frames and --fps go together";
        return std::nullopt;
    }
    return options;
}

int RunHeadless(const HeadlessOptions& options) {
    // The run mode is decided from the path and mode arguments, with a callback that answers
    // nothing for every text it is asked about.
    StartDecisionResult start = DecideRunMode(options.programPath, options.modeArguments,
                                              [](std::string_view) { return std::nullopt; });
    if (!start.error.empty()) {
        std::cerr << "saver: " << start.error << "\n";
        // A bad start exits with 2, apart from the 1 used for failures during the run.
        return 2;
    }
    std::optional<std::string> folder = MakePrivateTempFolder();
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
        // The platform objects live in this block, so all of them are gone before the temporary
        // folder is removed below.
        VirtualClock clock(options.now);
        HeadlessEventLoop loop(clock);
        HeadlessDisplay display(loop, options.monitors);
        HeadlessShell shell(options.programPath, *folder);
        HeadlessDialogs dialogs;
        MemoryRegistryStore store;
        StoredRegistry registry(store);
        FreeTypeTextRenderer text;
        Platform platform;
        platform.clock = &clock;
        platform.loop = &loop;
        platform.display = &display;
        platform.registry = &registry;
        platform.shell = &shell;
        platform.dialogs = &dialogs;
        platform.text = &text;

        EventLog log(clock, options.eventsFile);
        // Example: --seconds 60 sets the end at 60000 ms of virtual time.
        const uint64_t endMs = options.seconds * 1000;
        std::optional<FrameRecorder> recorder;
        if (options.framesFolder) {
            recorder.emplace(display, *options.framesFolder, options.fps, endMs);
            // The recorder is fed the loop's idle times, so frames are written between events. The
            // handler reaches the recorder through the optional, which is filled just above.
            loop.AddIdleHandler([&](uint64_t now, uint64_t next) { recorder->Capture(now, next); });
        }
        for (const ScheduledInput& input : options.inputs) {
            // All scripted input is queued before the window exists, at absolute virtual times.
            Schedule(loop, display, input);
        }

        // Seeded from --seed, so two runs with the same options make the same random choices.
        RandomSource random(options.seed);
        {
            // The window has its own block, so it is destroyed before the workers are drained and
            // the last frames are written.
            TSSWindow window(platform, start.decision, log, random);
            StartOutcome outcome = window.FormCreate();
            // No settings dialog exists here. A configuration start with a package only reports
            // that, after FormCreate has already run.
            if (start.decision.mode == RunMode::Configuration && window.Data().HasPackage()) {
                std::cerr << "saver: the settings dialog is not available in this build\n";
            }
            // Only a Run outcome shows the window and runs the loop up to the end time.
            if (outcome == StartOutcome::Run) {
                window.FormShow();
                loop.SetEndTime(endMs);
                loop.Run();
            }
            // Every message recorded as a dialog is printed, and any message makes the exit status
            // 1.
            for (const RecordedMessage& message : dialogs.Messages()) {
                std::cerr << message.caption << ": " << message.text << "\n";
                status = 1;
            }
        }
        loop.DrainWorkers();
        if (recorder) {
            // Frames are completed up to where the clock stopped, which is before the end time if
            // the loop stopped early.
            recorder->Finish(clock.ElapsedMs());
        }
        if (!log.Good()) {
            std::cerr << "saver: cannot write the events file\n";
            status = 1;
        }
    }
    std::error_code ignored;
    // Removal errors are ignored, so the status reflects only the run.
    std::filesystem::remove_all(*folder, ignored);
    return status;
}

}  // namespace glimmerbox
