#pragma once
// The program's one connection to the X server, used by the display and the event loop on the
// main thread only. X's own types stay out of this header: windows are XIDs, the connection an
// opaque pointer, so that no other file meets Xlib's macros.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct _XDisplay;
union _XEvent;

namespace glimmerbox {

using XWindowId = unsigned long;

class X11Connection {
  public:
    // Nothing when no display can be opened (the reason in `error`).
    static std::unique_ptr<X11Connection> Open(std::string& error);
    ~X11Connection();

    _XDisplay* Display() const { return display_; }
    int Screen() const { return screen_; }
    XWindowId Root() const { return root_; }
    int Fd() const;
    bool ShmAvailable() const { return shm_; }
    bool XFixesAvailable() const { return xfixes_; }

    // Window events go to the handler registered for their window.
    using EventHandler = std::function<void(const _XEvent&)>;
    void Route(XWindowId window, EventHandler handler);
    void Unroute(XWindowId window);
    bool Dispatch(const _XEvent& event);

    // Runs `call` with X errors caught; true when no error came back.
    bool Checked(const std::function<void()>& call);

  private:
    X11Connection() = default;

    _XDisplay* display_ = nullptr;
    int screen_ = 0;
    XWindowId root_ = 0;
    bool shm_ = false;
    bool xfixes_ = false;
    std::map<XWindowId, EventHandler> handlers_;
};

}  // namespace glimmerbox
