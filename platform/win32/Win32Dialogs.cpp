/*
 * Shows the system's file and folder choosers and message boxes. ChooseItems does the work for all
 * three choosers. It enters a COM apartment and configures one open dialog from the flags and
 * filters. It then shows the dialog, owned by the active window, and collects the file-system
 * paths of the results. The public choosers only pick the flags, and ChooseFolder keeps the first
 * path. ShowMessage maps the icon and button kinds onto a message box style, and the box's answer
 * back.
 */
#include "platform/win32/Win32Dialogs.h"

#include <windows.h>

#include <shobjidl.h>

#include "platform/win32/Win32Com.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

// The system's item dialog for files or for a folder, owned by the program's active window.
// Returns the chosen items' paths; none when the user cancels or the dialog cannot be shown.
std::vector<std::string> ChooseItems(std::string_view title, const std::vector<FileFilter>& filters,
                                     bool multiple, bool folder, std::string_view initialFolder) {
    std::vector<std::string> chosen;
    // The ComPointers below are declared after com, so each releases its object before the
    // apartment is left on return.
    ComScope com;
    if (!com.Usable()) {
        return chosen;
    }
    IFileOpenDialog* rawDialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&rawDialog)))) {
        return chosen;
    }
    ComPointer<IFileOpenDialog> dialog(rawDialog);
    FILEOPENDIALOGOPTIONS options = 0;
    // The options are added to the dialog's defaults rather than replacing them.
    dialog->GetOptions(&options);
    // Only real files and folders: the callers read and copy what comes back.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (folder) {
        options |= FOS_PICKFOLDERS;
    } else {
        options |= FOS_FILEMUSTEXIST;
        if (multiple) {
            options |= FOS_ALLOWMULTISELECT;
        }
    }
    dialog->SetOptions(options);
    dialog->SetTitle(WideFrom1252(title).c_str());
    // The dialog copies the filters when it is given them.
    std::vector<std::wstring> names;
    std::vector<std::wstring> patterns;
    for (const FileFilter& filter : filters) {
        std::string joined;
        for (const std::string& pattern : filter.patterns) {
            // A filter's patterns become one semicolon-separated list: "*.swf" and "*.spl" give
            // "*.swf;*.spl".
            joined += (joined.empty() ? "" : ";") + pattern;
        }
        names.push_back(WideFrom1252(filter.description));
        patterns.push_back(WidePath(joined));
    }
    // The specs point into names and patterns, so they are built only once those vectors have
    // stopped growing. A reallocation during filling could move the strings.
    std::vector<COMDLG_FILTERSPEC> types;
    for (size_t i = 0; i < names.size(); ++i) {
        types.push_back({names[i].c_str(), patterns[i].c_str()});
    }
    if (!types.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
    }
    // An empty folder, as ChooseFiles passes, leaves the start folder to the dialog. A path that
    // cannot be parsed is ignored the same way.
    if (!initialFolder.empty()) {
        IShellItem* start = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(WidePath(initialFolder).c_str(), nullptr,
                                                  IID_PPV_ARGS(&start)))) {
            // The item is released at the end of this block, after SetFolder has been given it.
            ComPointer<IShellItem> owned(start);
            dialog->SetFolder(start);
        }
    }
    if (FAILED(dialog->Show(GetActiveWindow()))) {
        return chosen;  // cancelled
    }
    IShellItemArray* rawItems = nullptr;
    // The results come back as an array whether or not multiple selection was allowed.
    if (FAILED(dialog->GetResults(&rawItems))) {
        return chosen;
    }
    ComPointer<IShellItemArray> items(rawItems);
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        IShellItem* rawItem = nullptr;
        // An item the array cannot return, or one without a file-system path, is skipped, so fewer
        // paths than items may come back.
        if (FAILED(items->GetItemAt(i, &rawItem))) {
            continue;
        }
        ComPointer<IShellItem> item(rawItem);
        wchar_t* path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen.push_back(NarrowPath(path));
            // The string was allocated for the caller and is freed with the COM task allocator
            // once copied.
            CoTaskMemFree(path);
        }
    }
    return chosen;
}

}  // namespace

std::vector<std::string> Win32Dialogs::ChooseFiles(std::string_view title,
                                                   const std::vector<FileFilter>& filters,
                                                   bool multiple) {
    return ChooseItems(title, filters, multiple, false, "");
}

std::vector<std::string> Win32Dialogs::ChooseFilesIn(std::string_view title,
                                                     const std::vector<FileFilter>& filters,
                                                     bool multiple,
                                                     std::string_view initialFolder) {
    return ChooseItems(title, filters, multiple, false, initialFolder);
}

std::optional<std::string> Win32Dialogs::ChooseFolder(std::string_view title,
                                                      std::string_view initialFolder) {
    std::vector<std::string> chosen = ChooseItems(title, {}, false, true, initialFolder);
    // Folder picking never allows more than one item, so the first path is the only one.
    if (chosen.empty()) {
        return std::nullopt;
    }
    return chosen.front();
}

MessageResult Win32Dialogs::ShowMessage(std::string_view caption, std::string_view text,
                                        MessageIcon icon, MessageButtons buttons) {
    // YesNo and OkCancel pick their pairs of buttons; any other value gives a single OK button.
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
        // Any other return, including IDCANCEL and the 0 of a failed call, is reported as Cancel.
        default:
            return MessageResult::Cancel;
    }
}

}  // namespace glimmerbox
