#pragma once
// Shows ui/ forms as Win32 windows made of the system's own controls, each at its designed
// place (scaled from 96 dots per inch to the screen's), in the system's message font: a tab
// control for a page control, a group-box frame for a group box, real check and radio buttons,
// an edit with an up-down for a spin edit, a trackbar, a list box, a list view with check boxes
// for a check list, a progress bar, and a window of its own that draws a form's picture. A page
// control whose sheets have no captions shows its one visible sheet without tabs; a memo without
// an OnChange handler is read-only; a single-line label grows to its text, as it would at design
// time. "&" marks the access key as it does in Windows itself.
//
// Keyboard handling is a dialog's (Tab, arrow keys, access keys, Return for the default button,
// Escape for the cancel button), whichever loop takes the messages from the queue: while a form
// is open, a message hook of the thread hands its keys to the form first. A form whose root
// control is disabled takes no input and ignores its close box, but still repaints.
//
// A form shown without waiting lives on the program's message loop. A modal form runs a loop of
// its own until it closes, with the other forms (and the owner) disabled meanwhile; the
// program's worker threads are served there, since they wake the main thread with messages.

#include <windows.h>

#include <memory>
#include <vector>

#include "ui/Form.h"

namespace glimmerbox {

class Win32FormHost : public ui::FormHost {
  public:
    Win32FormHost();
    ~Win32FormHost() override;
    Win32FormHost(const Win32FormHost&) = delete;
    Win32FormHost& operator=(const Win32FormHost&) = delete;

    void Show(ui::Form& form) override;
    void ShowModal(ui::Form& form) override;

    // The window that a form belongs to when no other form is open: the settings panel's window
    // that started the program with "/c:<window>". It is disabled while the form is open, as a
    // dialog's owner is. For the whole process, since it comes from the command line.
    static void SetDefaultOwner(HWND owner);

    // Lets the windows repaint and handle what is pending, for a handler that works for a while
    // on the main thread (a copy with a progress bar).
    static void ProcessPendingEvents();

    // The window showing the form, or null; the native control showing a control of it (the
    // edit of a spin edit, the list view of a check list, the tab control of a page control
    // with tabs), or null.
    HWND FormWindow(const ui::Form& form) const;
    HWND ControlWindow(const ui::Control& control) const;
    // How many screen pixels a designed length is.
    int Scaled(int32_t designed) const;

    class Window;

  private:
    Window& Open(ui::Form& form, HWND owner);
    HWND TopWindow() const;
    void Release(Window* window);

    std::vector<std::unique_ptr<Window>> windows_;
    HFONT font_ = nullptr;
    HFONT titleFont_ = nullptr;
    HFONT linkFont_ = nullptr;
    int dpi_ = 96;
};

}  // namespace glimmerbox
