/*
 * Checks how DecideRunMode turns a program path, its arguments and an environment lookup into a
 * start decision, and how ParseWindowHandle reads handle text. A table runs path and argument
 * pairs through Decide and compares the mode, the presentation flag, the host window and
 * startedByHost for each. Further tests cover the flags derived from the mode, the -root and
 * -window-id switches with their environment and error paths, and the inputs the handle parser
 * rejects.
 */
#include <gtest/gtest.h>

#include <map>

#include "saver/core/RunMode.h"

namespace glimmerbox {
namespace {

// Wraps DecideRunMode with a lookup that answers from env and gives nullopt for any name it lacks,
// so each case can state its environment as plain data.
StartDecisionResult Decide(const std::string& program, std::vector<std::string> args,
                           std::map<std::string, std::string> env = {}) {
    return DecideRunMode(program, args, [&](std::string_view name) -> std::optional<std::string> {
        auto found = env.find(std::string(name));
        return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

TEST(RunMode, FollowsTheNameAndTheSwitches) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        RunMode mode;
        bool presentation;
        std::optional<uint64_t> host;
        bool startedByHost = false;
    };
    // A path ending in .exe, in any letter case, makes a presentation in Show mode whatever the
    // switch, while exe.scr stays a saver. Only the second character of the first argument picks
    // the mode. A missing, bare or unknown switch falls to Configuration. A /p with a missing or
    // unreadable handle still counts as started by a host, but has no host window.
    const Case cases[] = {
        {"/x/Demo.scr", {"/s"}, RunMode::Show, false, std::nullopt},
        {"/x/Demo.scr", {"-S"}, RunMode::Show, false, std::nullopt},
        {"/x/Demo.scr", {"xs"}, RunMode::Show, false, std::nullopt},  // only the second character
        {"/x/Demo.scr", {"/p", "1234"}, RunMode::Preview, false, 1234, true},
        {"/x/Demo.scr", {"-P", "0x4a00007"}, RunMode::Preview, false, 0x4a00007, true},
        {"/x/Demo.scr", {"/p", "window"}, RunMode::Preview, false, std::nullopt, true},
        {"/x/Demo.scr", {"/p"}, RunMode::Preview, false, std::nullopt, true},
        {"/x/Demo.scr", {"--root"}, RunMode::Show, false, std::nullopt, true},
        {"/x/Demo.scr", {"-window-id", "7"}, RunMode::Show, false, 7, true},
        {"/x/Demo.scr", {"/c"}, RunMode::Configuration, false, std::nullopt},
        {"/x/Demo.scr", {"/c:1234"}, RunMode::Configuration, false, std::nullopt},
        {"/x/Demo.scr", {}, RunMode::Configuration, false, std::nullopt},
        {"/x/Demo.scr", {"/"}, RunMode::Configuration, false, std::nullopt},
        {"/x/Demo.scr", {"/z"}, RunMode::Configuration, false, std::nullopt},
        {"/x/Demo.scr", {"/a", "99"}, RunMode::PasswordChange, false, 99},
        {"/x/Demo.exe", {"/p", "1"}, RunMode::Show, true, std::nullopt},
        {"C:\\Saver\\DEMO.EXE", {}, RunMode::Show, true, std::nullopt},
        {"/x/Demo.Exe", {"/c"}, RunMode::Show, true, std::nullopt},
        {"/x/exe.scr", {"/s"}, RunMode::Show, false, std::nullopt},
    };
    for (const Case& c : cases) {
        StartDecisionResult result = Decide(c.program, c.args);
        // Names the program and its first argument, so a failing row can be told apart from the
        // others.
        std::string label = std::string(c.program) + (c.args.empty() ? "" : " " + c.args[0]);
        // ASSERT ends the whole test at the first row that reports an error, because that row's
        // decision fields carry no meaning.
        ASSERT_TRUE(result.error.empty()) << label;
        EXPECT_EQ(result.decision.mode, c.mode) << label;
        EXPECT_EQ(result.decision.presentation, c.presentation) << label;
        EXPECT_EQ(result.decision.hostWindow, c.host) << label;
        EXPECT_EQ(result.decision.startedByHost, c.startedByHost) << label;
    }
}

TEST(RunMode, ModeFlagsFollowTheMode) {
    StartDecision preview = Decide("d.scr", {"/p", "5"}).decision;
    EXPECT_TRUE(preview.SaverRunning());
    EXPECT_TRUE(preview.PreviewMode());
    StartDecision config = Decide("d.scr", {"/c"}).decision;
    EXPECT_FALSE(config.SaverRunning());
    StartDecision show = Decide("d.scr", {"/s"}).decision;
    EXPECT_TRUE(show.SaverRunning());
    EXPECT_FALSE(show.PreviewMode());
    EXPECT_FALSE(show.embedded);
}

TEST(RunMode, AcceptsTheXscreensaverConventions) {
    // -root takes its host window from the environment lookup and then runs embedded; without the
    // variable, as in the next case, it shows alone with no host.
    StartDecisionResult root = Decide("d.scr", {"-root"}, {{"XSCREENSAVER_WINDOW", "0x1e00005"}});
    EXPECT_EQ(root.decision.mode, RunMode::Show);
    EXPECT_EQ(root.decision.hostWindow, 0x1e00005u);
    EXPECT_TRUE(root.decision.embedded);

    StartDecisionResult alone = Decide("d.scr", {"--root"});
    EXPECT_EQ(alone.decision.mode, RunMode::Show);
    EXPECT_FALSE(alone.decision.hostWindow);
    EXPECT_FALSE(alone.decision.embedded);

    StartDecisionResult window = Decide("d.scr", {"-window-id", "31457285"});
    EXPECT_EQ(window.decision.mode, RunMode::Show);
    EXPECT_EQ(window.decision.hostWindow, 31457285u);
    EXPECT_TRUE(window.decision.embedded);
    // The window-id value is read in hex as well, with upper-case digits and one or two leading
    // dashes.
    EXPECT_EQ(Decide("d.scr", {"--window-id", "0x1E00005"}).decision.hostWindow, 0x1e00005u);

    // A window-id switch with no value or an unreadable value, and an unreadable environment value
    // under -root, give an error text instead of a decision.
    EXPECT_FALSE(Decide("d.scr", {"--window-id"}).error.empty());
    EXPECT_FALSE(Decide("d.scr", {"--window-id", "main"}).error.empty());
    EXPECT_FALSE(Decide("d.scr", {"-root"}, {{"XSCREENSAVER_WINDOW", "junk"}}).error.empty());
}

TEST(RunMode, ParsesWindowHandles) {
    // Decimal text and 0x hex text are both read; empty text, a bare prefix, a sign, trailing
    // space and a value past 64 bits all give nullopt.
    EXPECT_EQ(ParseWindowHandle("0"), 0u);
    EXPECT_EQ(ParseWindowHandle("0xff"), 255u);
    EXPECT_FALSE(ParseWindowHandle(""));
    EXPECT_FALSE(ParseWindowHandle("0x"));
    EXPECT_FALSE(ParseWindowHandle("-1"));
    EXPECT_FALSE(ParseWindowHandle("12 "));
    EXPECT_FALSE(ParseWindowHandle("99999999999999999999999"));
}

}  // namespace
}  // namespace glimmerbox
