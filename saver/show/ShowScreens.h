#pragma once
// The screens of a show: one per used monitor, at most five. Each has its window, the picture
// the window paints, its background, the last picture composed for it (the old picture of its
// next transition) and what its monitor showed when the show started.

#include <array>
#include <cstdint>

#include "gfx/Bitmap32.h"
#include "platform/Display.h"

namespace glimmerbox {

constexpr int32_t kMaxScreens = 5;

struct ShowScreen {
    ShowWindow* window = nullptr;  // owned by the show window
    MonitorInfo monitor;
    Bitmap32 BufferMain;
    // What the items lie on: the gradient or desktop, the back picture, kept pictures. Opaque.
    Bitmap32 ScreenBackground;
    Bitmap32 LastFrame;
    Bitmap32 Desktop;

    int32_t Width() const { return window ? window->Width() : monitor.bounds.width; }
    int32_t Height() const { return window ? window->Height() : monitor.bounds.height; }
};

struct ShowScreens {
    std::array<ShowScreen, kMaxScreens> screens;
    int32_t ScreenCount = 1;

    ShowScreen& operator[](int32_t index) { return screens.at(static_cast<size_t>(index)); }
    const ShowScreen& operator[](int32_t index) const {
        return screens.at(static_cast<size_t>(index));
    }
};

// The smaller of the monitor count and five; one with "DisableTwoMonitors".
int32_t ComputeScreenCount(int32_t monitorCount, bool disableTwoMonitors);

}  // namespace glimmerbox
