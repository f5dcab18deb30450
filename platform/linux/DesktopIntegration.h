#pragma once
// What the setup program asks of a Linux desktop: shortcuts as .desktop files, and making an
// installed screensaver known to the screensaver daemons the user has (xscreensaver through
// ~/.xscreensaver, xfce4-screensaver through a .desktop file in its screensavers folder).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Shell.h"

namespace glimmerbox {

// The text of a .desktop file for the shortcut: a program target runs with the arguments, any
// other file is opened as a link.
std::string DesktopEntryText(const ShortcutSpec& shortcut, bool targetIsProgram);

// Writes shortcutPath + ".desktop" (through a temporary file), executable, so that desktops
// that ask for it treat the launcher as trusted.
bool WriteDesktopShortcut(const ShortcutSpec& shortcut);

// One word of an Exec line, quoted as the desktop entry format asks.
std::string DesktopExecWord(std::string_view word);

// The settings text with the program made the one xscreensaver shows: "mode: one" and
// "selected:" set to its index in the programs list. Unchanged when the program is not listed.
std::string SelectXScreensaverProgram(std::string_view fileText, std::string_view programPath);
// The settings text without the program's entry; when it was the selected one, the mode goes
// back to random.
std::string RemoveXScreensaverProgram(std::string_view fileText, std::string_view programPath);

struct DesktopFolders {
    std::string home;           // holds .xscreensaver
    std::string applications;   // $XDG_DATA_HOME/applications
    bool xscreensaver = false;  // installed, or configured by the user
    bool xfce4Screensaver = false;
    // xfconf-query is there to tell xfce4-screensaver which theme is current.
    bool xfconfQuery = false;
};

DesktopFolders CurrentDesktopFolders();

// Registers with every daemon of `folders`; true when one of them took it.
bool RegisterScreensaver(const DesktopFolders& folders, std::string_view name,
                         std::string_view programPath);
bool UnregisterScreensaver(const DesktopFolders& folders, std::string_view programPath);

// The xfce4-screensaver entry's file for a program.
std::string XfceScreensaverEntryPath(const DesktopFolders& folders, std::string_view programPath);

// xfce4-screensaver keeps its choice in xfconf: the mode (2 shows one theme) and the list of
// themes, each named "screensavers-" and its entry's file name without ".desktop". The command
// lines below run as they are, without a shell; their failures are ignored.
using CommandLine = std::vector<std::string>;
std::string XfceScreensaverThemeId(std::string_view programPath);
// Makes the theme the one xfce4-screensaver shows.
std::vector<CommandLine> XfceSelectThemeCommands(std::string_view themeId);
// Prints the current list of themes.
CommandLine XfceThemeListQuery();
// The themes in what the query printed: one value, or an array after its heading.
std::vector<std::string> ParseXfconfList(std::string_view output);
// Takes the theme out of the list the query printed; when it was the only one, the list and
// the mode go back to xfce4-screensaver's defaults. Nothing when the theme is not listed.
std::vector<CommandLine> XfceForgetThemeCommands(std::string_view listOutput,
                                                 std::string_view themeId);

}  // namespace glimmerbox
