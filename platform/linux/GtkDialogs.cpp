/*
 * Shows message boxes and file and folder choosers through GTK, which is started lazily by Ready()
 * on the first dialog and never retried after a failure. Each public method checks Ready first and
 * falls back when GTK cannot start: a message goes to standard error with a default answer, and
 * the choosers choose nothing. Every dialog goes through RunDialog, which also watches the
 * interrupt descriptor so a request to end the program closes the dialog as if its window were
 * closed. After a dialog is destroyed, Settle drains GTK's pending events before the result is
 * returned. Captions, texts, titles and filter names are converted from Windows-1252 to UTF-8
 * before they reach GTK.
 */
#include "platform/linux/GtkDialogs.h"

#include <cctype>
#include <iostream>
#include <string>

#include "common/Windows1252.h"
#include "platform/linux/GtkLibrary.h"

// After every header: from here on GTK is called through the loaded library.
#include "platform/linux/GtkCalls.h"

namespace glimmerbox {

namespace {

// Dialog texts arrive as the package's Windows-1252 bytes.
std::string Utf8(std::string_view text) {
    return Windows1252ToUtf8(text);
}

// Runs GTK's main loop until no event is pending, so the destruction of the dialog just closed is
// processed before the caller continues.
void Settle() {
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
}

}  // namespace

GtkDialogs::GtkDialogs() = default;

int GtkDialogs::RunDialog(void* widget) {
    // The watch callback reaches the dialog through this stack object, so the watch must not
    // outlive this call.
    struct Interrupt {
        GtkDialog* dialog;
        bool fired = false;
    } interrupt{GTK_DIALOG(widget)};
    guint watch = 0;
    if (interruptFd_ >= 0) {
        watch = g_unix_fd_add(
            interruptFd_, G_IO_IN,
            [](gint, GIOCondition, gpointer data) -> gboolean {
                auto* interrupt = static_cast<Interrupt*>(data);
                interrupt->fired = true;
                gtk_dialog_response(interrupt->dialog, GTK_RESPONSE_DELETE_EVENT);
                // Returning G_SOURCE_REMOVE removes the watch after one firing; `fired` records
                // that, so it is not removed a second time below.
                return G_SOURCE_REMOVE;
            },
            &interrupt);
    }
    // Blocks in GTK's nested loop until the dialog gets a response, including the delete-event
    // sent by the interrupt watch.
    gint response = gtk_dialog_run(interrupt.dialog);
    if (watch != 0 && !interrupt.fired) {
        g_source_remove(watch);
    }
    return response;
}

bool GtkDialogs::Ready() {
    // Only the first call tries; a failed start is remembered and later calls return false at
    // once.
    if (!tried_) {
        tried_ = true;
        // The short-circuit leaves gtk_init_check uncalled when the library could not be loaded;
        // gtk_init_check fails without a display instead of ending the program.
        gtk_ = LoadGtkLibrary() != nullptr && gtk_init_check(nullptr, nullptr);
    }
    return gtk_;
}

MessageResult GtkDialogs::ShowMessage(std::string_view caption, std::string_view text,
                                      MessageIcon icon, MessageButtons buttons) {
    if (!Ready()) {
        std::cerr << Utf8(caption) << ": " << Utf8(text) << "\n";
        // Without GTK a Yes/No question is answered No, and every other button set, OK/Cancel
        // included, is answered Ok.
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    }
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (icon) {
        case MessageIcon::Information:
            type = GTK_MESSAGE_INFO;
            break;
        case MessageIcon::Warning:
            type = GTK_MESSAGE_WARNING;
            break;
        case MessageIcon::Error:
            type = GTK_MESSAGE_ERROR;
            break;
        case MessageIcon::Question:
            type = GTK_MESSAGE_QUESTION;
            break;
        case MessageIcon::None:
            break;
    }
    // Any button set other than Yes/No and OK/Cancel shows a single OK button.
    GtkButtonsType gtkButtons = buttons == MessageButtons::YesNo      ? GTK_BUTTONS_YES_NO
                                : buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                                      : GTK_BUTTONS_OK;
    std::string body = Utf8(text);
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, gtkButtons, "%s", body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), Utf8(caption).c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gint response = RunDialog(dialog);
    gtk_widget_destroy(dialog);
    Settle();
    switch (response) {
        case GTK_RESPONSE_YES:
            return MessageResult::Yes;
        case GTK_RESPONSE_NO:
            return MessageResult::No;
        case GTK_RESPONSE_CANCEL:
        case GTK_RESPONSE_DELETE_EVENT:
            // Cancel and closing the window (also by interrupt) both count as the negative answer:
            // No for a Yes/No question, Cancel otherwise.
            return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Cancel;
        default:
            // Any other response, OK among them, is reported as Ok.
            return MessageResult::Ok;
    }
}

ui::FormHost* GtkDialogs::Forms() {
    return Ready() ? &formHost_ : nullptr;
}

std::vector<std::string> GtkDialogs::ChooseFiles(std::string_view title,
                                                 const std::vector<FileFilter>& filters,
                                                 bool multiple) {
    // An empty folder leaves the chooser in GTK's own starting folder.
    return ChooseFilesIn(title, filters, multiple, "");
}

std::vector<std::string> GtkDialogs::ChooseFilesIn(std::string_view title,
                                                   const std::vector<FileFilter>& filters,
                                                   bool multiple, std::string_view initialFolder) {
    std::vector<std::string> chosen;
    if (!Ready()) {
        return chosen;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        Utf8(title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    if (!initialFolder.empty()) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog),
                                            std::string(initialFolder).c_str());
    }
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtkFilter, Utf8(filter.description).c_str());
        for (const std::string& pattern : filter.patterns) {
            // Windows matches names without regard to letter case; so does the filter.
            std::string anyCase;
            // Each letter becomes a bracket of its two cases, so "*.bmp" becomes "*.[bB][mM][pP]";
            // other characters pass unchanged.
            for (char c : pattern) {
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    anyCase += '[';
                    anyCase += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    anyCase += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    anyCase += ']';
                } else {
                    anyCase += c;
                }
            }
            gtk_file_filter_add_pattern(gtkFilter, anyCase.c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), gtkFilter);
    }
    if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
        // Only Open returns names. GTK hands back a list of newly allocated strings; each is
        // copied into `chosen` and freed, then the list itself.
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item != nullptr; item = item->next) {
            chosen.emplace_back(static_cast<char*>(item->data));
            g_free(item->data);
        }
        g_slist_free(files);
    }
    gtk_widget_destroy(dialog);
    Settle();
    return chosen;
}

std::optional<std::string> GtkDialogs::ChooseFolder(std::string_view title,
                                                    std::string_view initialFolder) {
    if (!Ready()) {
        return std::nullopt;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        Utf8(title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    if (!initialFolder.empty()) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog),
                                            std::string(initialFolder).c_str());
    }
    std::optional<std::string> chosen;
    // Yields nothing when GTK is missing, the user cancels, or GTK returns no file name.
    if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
        char* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (folder) {
            chosen = folder;
            g_free(folder);
        }
    }
    gtk_widget_destroy(dialog);
    Settle();
    return chosen;
}

}  // namespace glimmerbox
