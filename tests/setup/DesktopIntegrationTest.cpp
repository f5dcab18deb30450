#include <gtest/gtest.h>

#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/XScreensaverConfig.h"

namespace glimmerbox {
namespace {

TEST(DesktopIntegration, ExecWordsKeepQuotesDollarsAndPercents) {
    const struct {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"/home/a b/Sea.scr", "\"/home/a b/Sea.scr\""},
        {"/x/\"q\"$HOME`id`\\%u", "\"/x/\\\"q\\\"\\$HOME\\`id\\`\\\\%%u\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecWord(c.word), c.quoted);
    }
    // In the file the backslashes of the quoting are escaped once more, and a name cannot
    // start a new line or key.
    std::string text =
        DesktopEntryText(ShortcutSpec{"/m/Preview", "/x/a\\b", "/s", "", "Name\nExec=evil"}, true);
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nName=Name Exec=evil\n"
              "Exec=\"/x/a\\\\\\\\b\" \"/s\"\nTerminal=false\n");
    EXPECT_EQ(
        DesktopEntryText(ShortcutSpec{"/m/Readme", "/d/Sea Readme.txt", "", "", "Readme"}, false),
        "[Desktop Entry]\nType=Link\nName=Readme\nURL=file:///d/Sea%20Readme.txt\n");
}

TEST(DesktopIntegration, XScreensaverSelectionAndRemoval) {
    const std::string base =
        "mode:\t\trandom\n"
        "selected:\t-1\n"
        "programs:\t\\\n"
        "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tsuperquadrics -root\t\t    \\n\n"
        "\n"
        "pointerHysteresis:\t10\n";
    ProgramsEdit edit = ProgramsEdit::AlreadyThere;
    std::string added = AddXScreensaverProgram(base, "Sea", "/h/Sea.scr", edit);
    std::string selected = SelectXScreensaverProgram(added, "/h/Sea.scr");
    EXPECT_NE(selected.find("mode:\t\tone\n"), std::string::npos);
    EXPECT_NE(selected.find("selected:\t\t2\n"), std::string::npos);
    // Removing it gives back the list as it was, and the mode goes back to random since the
    // removed entry was the one shown.
    std::string removed = RemoveXScreensaverProgram(selected, "/h/Sea.scr");
    EXPECT_EQ(removed, "mode:\t\trandom\nselected:\t\t2\n" + base.substr(base.find("programs:")));
    // Another program stays selected, one place further up.
    std::string other = AddXScreensaverProgram(added, "Sky", "/h/Sky.scr", edit);
    other = SelectXScreensaverProgram(other, "/h/Sky.scr");
    EXPECT_NE(other.find("selected:\t\t3\n"), std::string::npos);
    std::string afterRemoval = RemoveXScreensaverProgram(other, "/h/Sea.scr");
    EXPECT_NE(afterRemoval.find("selected:\t\t2\n"), std::string::npos);
    EXPECT_NE(afterRemoval.find("mode:\t\tone\n"), std::string::npos);
    EXPECT_EQ(afterRemoval.find("Sea.scr"), std::string::npos);
    EXPECT_NE(afterRemoval.find("  \"Sky\" '/h/Sky.scr' --root \\n\n"), std::string::npos);
    // A file without the program is left alone.
    EXPECT_EQ(RemoveXScreensaverProgram(base, "/h/Sea.scr"), base);
    EXPECT_EQ(SelectXScreensaverProgram(base, "/h/Sea.scr"), base);
}

TEST(DesktopIntegration, XfceThemeIsSelectedAndWithdrawnThroughXfconf) {
    const std::string theme = XfceScreensaverThemeId("/h/lib/Sea Shells.scr");
    EXPECT_EQ(theme, "screensavers-glimmerbox-Sea-Shells");
    // The theme's name is the entry's file name without ".desktop".
    DesktopFolders folders;
    folders.applications = "/h/.local/share/applications";
    EXPECT_EQ(XfceScreensaverEntryPath(folders, "/h/lib/Sea Shells.scr"),
              "/h/.local/share/applications/screensavers/glimmerbox-Sea-Shells.desktop");
    const std::vector<CommandLine> select = XfceSelectThemeCommands(theme);
    EXPECT_EQ(select, (std::vector<CommandLine>{
                          {"xfconf-query", "-c", "xfce4-screensaver", "-p", "/saver/mode", "-n",
                           "-t", "int", "-s", "2"},
                          {"xfconf-query", "-c", "xfce4-screensaver", "-p", "/saver/themes/list",
                           "-n", "-a", "-t", "string", "-s", theme},
                      }));
    EXPECT_EQ(XfceThemeListQuery(),
              (CommandLine{"xfconf-query", "-c", "xfce4-screensaver", "-p", "/saver/themes/list"}));

    const CommandLine reset = {"xfconf-query",       "-c", "xfce4-screensaver", "-p",
                               "/saver/themes/list", "-r"};
    const CommandLine resetMode = {"xfconf-query", "-c",          "xfce4-screensaver",
                                   "-p",           "/saver/mode", "-r"};
    const struct {
        const char* printed;
        std::vector<CommandLine> commands;
    } cases[] = {
        // Ours alone, as an array or as one value: back to the defaults.
        {"Value is an array with 1 items:\n\nscreensavers-glimmerbox-Sea-Shells\n",
         {reset, resetMode}},
        {"screensavers-glimmerbox-Sea-Shells\n", {reset, resetMode}},
        // Among others: the others stay, in their order.
        {"Value is an array with 3 items:\n\nscreensavers-a\nscreensavers-glimmerbox-Sea-"
         "Shells\nscreensavers-b\n",
         {{"xfconf-query", "-c", "xfce4-screensaver", "-p", "/saver/themes/list", "-n", "-a", "-t",
           "string", "-s", "screensavers-a", "-t", "string", "-s", "screensavers-b"}}},
        // Not listed (the user chose another, or a theme whose name only starts like ours).
        {"Value is an array with 1 items:\n\nscreensavers-xfce-floaters\n", {}},
        {"screensavers-glimmerbox-Sea-Shells-2\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XfceForgetThemeCommands(c.printed, theme), c.commands) << c.printed;
    }
}

}  // namespace
}  // namespace glimmerbox
