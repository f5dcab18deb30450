#include "platform/win32/Win32Dialogs.h"

#include <windows.h>

#include "platform/win32/Win32Text.h"

namespace glimmerbox {

MessageResult Win32Dialogs::ShowMessage(std::string_view caption, std::string_view text,
                                        MessageIcon icon, MessageButtons buttons) {
    UINT style = buttons == MessageButtons::YesNo      ? MB_YESNO
                 : buttons == MessageButtons::OkCancel ? MB_OKCANCEL
                                                       : MB_OK;
    switch (icon) {
        case MessageIcon::Information:
            style |= MB_ICONINFORMATION;
            break;
        case MessageIcon::Warning:
            style |= MB_ICONWARNING;
            break;
        case MessageIcon::Error:
            style |= MB_ICONERROR;
            break;
        case MessageIcon::Question:
            style |= MB_ICONQUESTION;
            break;
        case MessageIcon::None:
            break;
    }
    // Above the show's topmost windows, and in the foreground although no window of the
    // program may be.
    style |= MB_TOPMOST | MB_SETFOREGROUND;
    const std::wstring wideCaption = WideFrom1252(caption);
    const std::wstring wideText = WideFrom1252(text);
    switch (MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), style)) {
        case IDYES:
            return MessageResult::Yes;
        case IDNO:
            return MessageResult::No;
        case IDOK:
            return MessageResult::Ok;
        default:
            return MessageResult::Cancel;
    }
}

}  // namespace glimmerbox
