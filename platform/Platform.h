#pragma once
// The services the core sees the operating system through, handed to the program as one set.
// A platform fills in every service it offers; services a platform lacks stay null and the
// callers that need them are not built for it.

#include <cstdint>

#include "common/OsCode.h"

namespace glimmerbox {

class Clock;
class Dialogs;
class Display;
class EventLoop;
class Http;
class Media;
class Registry;
class Shell;
class TextRenderer;

struct Platform {
    Clock* clock = nullptr;
    EventLoop* loop = nullptr;
    Display* display = nullptr;
    Registry* registry = nullptr;
    Shell* shell = nullptr;
    Media* media = nullptr;
    Http* http = nullptr;
    Dialogs* dialogs = nullptr;
    TextRenderer* text = nullptr;
    int32_t osCode = kOsUnidentified;
};

}  // namespace glimmerbox
