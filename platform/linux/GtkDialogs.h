#pragma once
// Dialogs on a Linux desktop through GTK; without a display the texts go to standard error and
// the choosers choose nothing.

#include "platform/Dialogs.h"
#include "platform/linux/GtkFormHost.h"

namespace glimmerbox {

class GtkDialogs : public Dialogs {
  public:
    GtkDialogs();
    MessageResult ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<std::string> ChooseFiles(std::string_view title,
                                         const std::vector<FileFilter>& filters,
                                         bool multiple) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialFolder) override;
    std::vector<std::string> ChooseFilesIn(std::string_view title,
                                           const std::vector<FileFilter>& filters, bool multiple,
                                           std::string_view initialFolder) override;
    // Null when GTK cannot start (no display).
    ui::FormHost* Forms() override;
    // The loop that drives forms shown without waiting.
    void SetEventLoop(EventLoop* loop) { formHost_.SetEventLoop(loop); }

    // A descriptor that becomes readable when the program is asked to end (the event loop's
    // signal descriptor): an open dialog closes as if cancelled, and the request stays for the
    // loop to act on.
    void SetInterruptDescriptor(int fd) {
        interruptFd_ = fd;
        formHost_.SetInterruptDescriptor(fd);
    }

  private:
    int RunDialog(void* dialog);
    // GTK starts with the first dialog: a show that never asks anything does not pay for it.
    bool Ready();

    bool tried_ = false;
    bool gtk_ = false;
    int interruptFd_ = -1;
    GtkFormHost formHost_;
};

}  // namespace glimmerbox
