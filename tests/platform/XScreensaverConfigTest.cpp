/*
 * Checks the edits AddXScreensaverProgram makes to xscreensaver settings text. A new entry goes
 * after the last one in the programs list, and the line before it is continued with a backslash. A
 * list is started when there is none. XScreensaverCommand single-quotes a path for the shell.
 */
#include <gtest/gtest.h>

#include "platform/linux/XScreensaverConfig.h"

namespace glimmerbox {
namespace {

TEST(XScreensaverConfig, AddsTheEntryAtTheEndOfTheProgramsList) {
    const std::string file =
        "timeout:\t\t0:10:00\n"
        "programs:\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tsuperquadrics -root\t\t    \\n\n"
        "\n"
        "pointerHysteresis:\t10\n";
    ProgramsEdit edit = ProgramsEdit::AlreadyThere;
    // The name loses its inner double quotes in the entry, while the path with a space stays whole
    // inside single quotes.
    std::string updated = AddXScreensaverProgram(file, "My \"Saver\"", "/opt/s/My Saver.scr", edit);
    EXPECT_EQ(edit, ProgramsEdit::Added);
    EXPECT_EQ(updated,
              "timeout:\t\t0:10:00\n"
              "programs:\t\t\t\t\t\t\t      \\\n"
              "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
              "  GL: \t\t\t\tsuperquadrics -root\t\t    \\n\\\n"
              "  \"My Saver\" '/opt/s/My Saver.scr' --root \\n\n"
              "\n"
              "pointerHysteresis:\t10\n");
    ProgramsEdit again = ProgramsEdit::Added;
    // Adding the entry just written returns the text unchanged and reports AlreadyThere.
    EXPECT_EQ(AddXScreensaverProgram(updated, "My Saver", "/opt/s/My Saver.scr", again), updated);
    EXPECT_EQ(again, ProgramsEdit::AlreadyThere);
}

TEST(XScreensaverConfig, MakesAListWhenThereIsNone) {
    struct Case {
        const char* file;
        const char* expected;
    };
    // A missing list is appended, a text without a final newline gets one, a one-line list is
    // continued, and an entry goes before the blank line the last entry continues into.
    const Case cases[] = {
        {"", "programs:\t\\\n  \"S\" '/s.scr' --root \\n\n"},
        {"mode: one", "mode: one\nprograms:\t\\\n  \"S\" '/s.scr' --root \\n\n"},
        {"programs:\n", "programs:\t\\\n  \"S\" '/s.scr' --root \\n\n"},
        {"programs: qix -root\n", "programs: qix -root \\n\\\n  \"S\" '/s.scr' --root \\n\n"},
        // The last entry continues into a blank line.
        {"programs:\t\\\n  qix -root \\n\\\n\nmode: one\n",
         "programs:\t\\\n  qix -root \\n\\\n  \"S\" '/s.scr' --root \\n\nmode: one\n"},
    };
    for (const Case& c : cases) {
        ProgramsEdit edit;
        EXPECT_EQ(AddXScreensaverProgram(c.file, "S", "/s.scr", edit), c.expected) << c.file;
    }
}

TEST(XScreensaverConfig, QuotesThePathForTheShell) {
    // Inside single quotes, a quote is closed, escaped and reopened as '\''.
    EXPECT_EQ(XScreensaverCommand("/home/o'neil/a b.scr"), "'/home/o'\\''neil/a b.scr' --root");
}

}  // namespace
}  // namespace glimmerbox
