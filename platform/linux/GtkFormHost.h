#pragma once
// Shows ui/ forms as GTK3 windows: a notebook for a page control, frames for group boxes, real
// check and radio buttons, spin buttons, scales, list views (with toggles for a check list),
// images. Controls are laid out by GTK boxes in their designed order and grouping (see
// ui/Layout.h), so every text stays readable at the desktop's font and scale; access keys
// ("&") become mnemonics.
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
