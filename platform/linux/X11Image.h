#pragma once
// Pixels between pictures and the X server: a window-sized image that goes to the server
// through shared memory when the server offers it (else through the connection), and the
// reading of an area of the root window. Xlib's types stay in the source file.

#include <cstdint>
#include <memory>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "platform/linux/X11Connection.h"

namespace glimmerbox {

class X11Image {
  public:
    // An image in the visual and depth of `window`.
    X11Image(X11Connection& connection, XWindowId window);
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Puts the part of the picture (its top-left corner at (x, y) of the window) that lies
    // inside `area` on the window; the image follows the window's size. False when no image
    // of that size can be had.
    bool Put(const Bitmap32& picture, int32_t x, int32_t y, const Rect& area, int32_t windowWidth,
             int32_t windowHeight);
    // Reads what the root window shows in `area` (the window's size, in root coordinates) into
    // the picture through the window's shared image: the server writes the segment and this
    // process reads it, so both have its pages in memory when the window's first picture goes
    // out. False where no shared image can be had.
    bool ReadRoot(const Rect& area, Bitmap32& picture);
    // Lets go of the image (the window's size changed, or the window goes).
    void Free();

  private:
    struct State;
    bool Ensure(int32_t width, int32_t height);

    X11Connection& connection_;
    XWindowId window_;
    std::unique_ptr<State> state_;
};

// Copies what the root window shows in `inside` into the picture, its top-left corner at `to`.
bool ReadRootArea(X11Connection& connection, const Rect& inside, Bitmap32& picture, Point to);

}  // namespace glimmerbox
