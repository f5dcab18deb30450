#pragma once
// Every service on virtual time and in memory, as one platform: the virtual clock and its loop,
// virtual monitors, a shell and dialogs that record what they were asked, an in-memory
// registry and the real text renderer. Developer runs and tests build this one object instead
// of wiring the services one by one.

#include <string>
#include <vector>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessDisplay.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/HeadlessHttp.h"
#include "platform/headless/HeadlessMedia.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/headless/VirtualClock.h"
#include "platform/shared/MemoryRegistryStore.h"

namespace glimmerbox {

struct HeadlessPlatformOptions {
    LocalDateTime now{2026, 1, 1, 12, 0, 0, 0, 4};
    std::vector<MonitorInfo> monitors;  // the primary first
    std::string programPath;            // the file whose package a show reads
    std::string folderRoot;             // holds the special folders; must exist
};

class HeadlessPlatform {
  public:
    explicit HeadlessPlatform(const HeadlessPlatformOptions& options);
    ~HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Platform& Services() { return services_; }

    VirtualClock& Clock() { return clock_; }
    HeadlessEventLoop& Loop() { return loop_; }
    HeadlessDisplay& Display() { return display_; }
    HeadlessShell& Shell() { return shell_; }
    HeadlessDialogs& Dialogs() { return dialogs_; }
    HeadlessMedia& Media() { return media_; }
    HeadlessHttp& Http() { return http_; }
    MemoryRegistryStore& RegistryStore() { return registryStore_; }
    StoredRegistry& Registry() { return registry_; }
    const VirtualClock& Clock() const { return clock_; }
    const HeadlessDisplay& Display() const { return display_; }

  private:
    VirtualClock clock_;
    HeadlessEventLoop loop_;
    // Answers on virtual time; a request that is never answered ends at its time-out, so
    // draining the workers cannot hang on it.
    HeadlessHttp http_{clock_};
    // Its players end on the loop's timers.
    HeadlessMedia media_{loop_};
    HeadlessDisplay display_;
    HeadlessShell shell_;
    HeadlessDialogs dialogs_;
    MemoryRegistryStore registryStore_;
    StoredRegistry registry_;
    FreeTypeTextRenderer text_;
    Platform services_;
};

}  // namespace glimmerbox
