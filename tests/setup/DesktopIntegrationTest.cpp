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

}  // namespace
}  // namespace glimmerbox
