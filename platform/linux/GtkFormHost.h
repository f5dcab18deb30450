#pragma once
// Shows ui/ forms as GTK3 windows: a notebook for a page control, frames for group boxes, real
// check and radio buttons, spin buttons, scales, list views (with toggles for a check list),
// images. Controls are laid out by GTK boxes in their designed order and grouping (see
// ui/Layout.h), so every text stays readable at the desktop's font and scale; access keys
// ("&") become mnemonics. A page control whose sheets have no captions is a notebook without
// tabs that shows its one visible sheet; a memo without an OnChange handler is read-only.
// Return presses the default button unless the focus is on another push button, a list or an
// editable text, as in a Windows dialog. A form whose root control is disabled takes no input
// and ignores its close box, but still repaints.
//
// A form shown without waiting lives on the program's event loop: while one is open, a timer
// of that loop hands GTK its events. A modal form runs GTK's loop until it closes, serving the
// program's worker threads meanwhile.

#include <memory>
#include <vector>

#include "platform/EventLoop.h"
#include "ui/Form.h"

namespace glimmerbox {

class GtkFormHost : public ui::FormHost {
  public:
    GtkFormHost();
    ~GtkFormHost() override;

    // GTK must be initialised before a form is shown.
    void SetEventLoop(EventLoop* loop) { loop_ = loop; }
    // Readable when the program is asked to end: an open modal form closes.
    void SetInterruptDescriptor(int fd) { interruptFd_ = fd; }

    void Show(ui::Form& form) override;
    void ShowModal(ui::Form& form) override;

    // Lets the windows repaint and handle what is pending, for a handler that works for a while
    // on the main thread (a copy with a progress bar).
    static void ProcessPendingEvents();

    class Window;

  private:
    Window& Open(ui::Form& form);
    void Pump();
    void Forget(Window* window);

    EventLoop* loop_ = nullptr;
    int interruptFd_ = -1;
    std::vector<std::unique_ptr<Window>> windows_;
    std::unique_ptr<WindowTimer> pump_;
};

// "&Open" -> "_Open", "a && b" -> "a & b", "x_y" -> "x__y".
std::string MnemonicText(std::string_view caption);

}  // namespace glimmerbox
