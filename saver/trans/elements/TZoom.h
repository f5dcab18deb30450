#pragma once
// A stretched rectangle: a fixed part of the new picture drawn into a rectangle that moves and
// grows linearly from a start to an end rectangle over the element's duration. Zooms are built
// from these.

#include <cstdint>

#include "gfx/Geometry.h"

namespace glimmerbox {

struct ZoomBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct ZoomSpec {
    Rect source;  // part of the new picture
    ZoomBox from;
    ZoomBox to;
    int32_t durationMs = 0;
};

class TZoom {
  public:
    TZoom(const ZoomSpec& spec, uint32_t startTime);

    // Moves the rectangle to where it is at `now`; true while moving. Outside its time the
    // element is finished and keeps its last rectangle.
    bool Step(uint32_t now);

    const Rect& Source() const { return spec_.source; }
    const Rect& Destination() const { return destination_; }

  private:
    ZoomSpec spec_;
    uint32_t startTime_;
    ZoomBox current_;
    Rect destination_;
};

}  // namespace glimmerbox
