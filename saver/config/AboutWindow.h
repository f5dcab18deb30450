#pragma once
// The about box: the screensaver's name, its text and its web address, which opens on a click.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "saver/package/PackageRecords.h"
#include "ui/Form.h"

namespace glimmerbox {

class AboutWindow {
  public:
    // `strings` are the package's texts; the link opens the web address they hold when it is
    // clicked, which the panel's website button may have changed meanwhile.
    AboutWindow(Platform& platform, const TSCVarSizeInfo& strings,
                const std::function<std::string(std::string_view)>& translate);

    ui::Form& Form() { return form_; }

    void FormShow();
    void LinkClick();
    void btnCloseClick();

  private:
    Platform& platform_;
    const TSCVarSizeInfo& strings_;
    ui::Form form_;
};

// The program's icon, drawn by code: a framed picture of a hill under a sun.
Bitmap32 ProgramIcon();

}  // namespace glimmerbox
