#pragma once
// The options of a show on the headless platform, as the command line gives them:
//   FILE.scr --headless [OPTIONS] [ARGS]
//   saver --package FILE --headless [OPTIONS] [ARGS]
// The mode comes from FILE's name and ARGS as a real start would take it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Input.h"

namespace glimmerbox {

struct ScheduledInput {
    uint64_t atMs = 0;
    enum class Kind { MoveBy, Key, KeyDown, KeyUp, Click } kind = Kind::MoveBy;
    int32_t dx = 0;
    int32_t dy = 0;
    uint32_t key = 0;
    MouseButton button = MouseButton::Left;
    std::optional<ScreenPoint> at;
};

struct HeadlessOptions {
    std::string programPath;  // the file whose package is read
    std::vector<std::string> modeArguments;
    std::vector<MonitorInfo> monitors;
    uint64_t seconds = 60;
    std::optional<std::string> framesFolder;
    double fps = 0;
    std::optional<std::string> eventsFile;
    uint64_t seed = 1;
    LocalDateTime now{2026, 1, 1, 12, 0, 0, 0, 4};
    std::vector<ScheduledInput> inputs;
    // Where the run's files go (the special folders, the work folder): a folder of its own,
    // removed at the end. Without one, a fresh folder under the system's temporary folder.
    std::optional<std::string> folder;
    // Resident memory, descriptors and threads written as JSON lines every virtual minute.
    std::optional<std::string> resourcesFile;
    // Addresses the headless network answers with a local file's bytes (a feed, say).
    std::vector<std::pair<std::string, std::string>> servedFiles;  // address, file
};

// Parses the arguments after the program's name. `ownPath` is the running program's file.
// Nothing, with the reason in `error`, when an option is malformed.
std::optional<HeadlessOptions> ParseHeadlessOptions(const std::string& ownPath,
                                                    const std::vector<std::string>& arguments,
                                                    std::string& error);
std::optional<std::vector<ScheduledInput>> ParseInputList(std::string_view text);
std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text);

extern const char* const kHeadlessUsage;

}  // namespace glimmerbox
