/*
 * Tests of the headless command line and of a whole headless run. ParseInputList turns a
 * comma-separated schedule of timed inputs into ScheduledInput entries, and ParseHeadlessOptions
 * checks every option and gives a reason when it refuses one. RunHeadless then plays the package
 * in virtual time, writing an event log and frame dumps that the last test reads back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gfx/codecs/PictureDecoder.h"
#include "nlohmann/json.hpp"
#include "saver/devtools/HeadlessRun.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

namespace fs = std::filesystem;

// Each entry is time:action, and the parse still finds four entries although the click's "100,100"
// holds a comma. A move takes a signed dx then a signed dy. Refused: an empty list, a non-numeric
// time, an unknown key name, an unknown button, a move without offsets, a click with one
// coordinate and an unknown action.
TEST(HeadlessOptions, ParseInputLists) {
    auto inputs =
        ParseInputList("5000:mousemove+6+0,7000:key=ESC,8000:click=left@100,100,9000:key=F2");
    ASSERT_TRUE(inputs);
    ASSERT_EQ(inputs->size(), 4u);
    EXPECT_EQ((*inputs)[0].atMs, 5000u);
    EXPECT_EQ((*inputs)[0].kind, ScheduledInput::Kind::MoveBy);
    EXPECT_EQ((*inputs)[0].dx, 6);
    EXPECT_EQ((*inputs)[0].dy, 0);
    EXPECT_EQ((*inputs)[1].key, key::kEscape);
    EXPECT_EQ((*inputs)[2].kind, ScheduledInput::Kind::Click);
    ASSERT_TRUE((*inputs)[2].at);
    EXPECT_EQ((*inputs)[2].at->x, 100);
    EXPECT_EQ((*inputs)[2].at->y, 100);
    EXPECT_EQ((*inputs)[3].key, key::kF2);
    auto negative = ParseInputList("10:mousemove-3+4");
    ASSERT_TRUE(negative);
    EXPECT_EQ((*negative)[0].dx, -3);
    EXPECT_EQ((*negative)[0].dy, 4);
    for (const char* bad : {"", "x:key=ESC", "10:key=NOSUCHKEY", "10:click=up", "10:mousemove",
                            "10:click=left@5", "10:jump=1"}) {
        EXPECT_FALSE(ParseInputList(bad)) << bad;
    }
}

// Monitors are a comma-separated list, each as WxH with an optional +x+y offset. --now is split
// into fields, with the day of the week worked out by the parser. Refused: a value-less --seconds
// or a negative one, a bad monitor, --frames without a positive --fps, a day that does not exist
// in its month and a bad --input schedule.
TEST(HeadlessOptions, ParseTheCommandLine) {
    std::string error;
    auto options = ParseHeadlessOptions(
        "/bin/saver",
        {"--package", "demo.scr", "--headless", "--monitors", "800x600,640x480+800+0", "--seconds",
         "12", "--frames", "out", "--fps", "2", "--events", "e.jsonl", "--seed", "9", "--now",
         "2026-02-28T23:59:30", "/s"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->programPath, "demo.scr");
    EXPECT_EQ(options->monitors.size(), 2u);
    EXPECT_EQ(options->seconds, 12u);
    EXPECT_EQ(options->fps, 2);
    EXPECT_EQ(options->seed, 9u);
    EXPECT_EQ(options->now.day, 28);
    EXPECT_EQ(options->now.dayOfWeek, 6);  // a Saturday
    EXPECT_EQ(options->modeArguments, std::vector<std::string>{"/s"});
    const std::vector<std::vector<std::string>> bad = {
        {"--seconds"},
        {"--seconds", "-1"},
        {"--monitors", "big"},
        {"--frames", "f"},
        {"--fps", "0", "--frames", "f"},
        {"--now", "2026-02-30T00:00:00"},
        {"--input", "?"},
    };
    for (const auto& arguments : bad) {
        std::string why;
        EXPECT_FALSE(ParseHeadlessOptions("/bin/saver", arguments, why)) << arguments[0];
        EXPECT_FALSE(why.empty());
    }
}

// The run a developer starts from the command line: three captioned pictures, a logo and a
// gradient, with an event log and frame dumps.
TEST(HeadlessRun, WritesEventsAndFramesOfAWholeShow) {
    TempFolder temp;
    sspack::PackageSpec spec = SolidPictures(3, 120, 90);
    // Stretch 2 keeps each 120x90 picture unscaled and centred on the 320x240 screen, leaving
    // gradient borders around it.
    spec.header.Stretch = 2;
    spec.header.GradientStyle = 1;
    spec.header.BackColor1 = 0x000080;
    spec.header.BackColor2 = 0x808000;
    spec.header.Seconds = 4;
    spec.header.EffectSpeed = 10;
    // Effect byte 0x73 shows up in the log as effect 115, and speed 10 gives the 500 ms duration
    // checked below.
    spec.strings[PackageString::Effect] = "\x73";
    spec.strings[PackageString::ExitUrl] = "https://example.org/bye";
    spec.logo = PicturePng(Bitmap32(30, 10, MakeColor32(255, 255, 255)));
    spec.header.LogoExt = ".png";
    for (int32_t i = 0; i < 3; ++i) {
        spec.items[static_cast<size_t>(i)].record.Caption = "Picture " + std::to_string(i);
        spec.items[static_cast<size_t>(i)].record.FontStyle = 0;
        spec.items[static_cast<size_t>(i)].record.LabelPosition = 3;
    }
    // A hundred zero bytes stand ahead of the package, as in a program with the package appended.
    Bytes program(100, 0);
    Bytes package = sspack::WritePackage(spec);
    program.insert(program.end(), package.begin(), package.end());
    std::string file = temp.File("three.scr");
    WriteFile(file, program);

    std::string error;
    // Escape at 11,000 ms ends the 12 s run early, after the items shown at 0, 4 and 8 s.
    auto options =
        ParseHeadlessOptions("/bin/saver",
                             {"--package", file, "--headless", "--monitors", "320x240", "--seconds",
                              "12", "--events", temp.File("events.jsonl"), "--frames",
                              temp.File("frames"), "--fps", "2", "--input", "11000:key=ESC", "/s"},
                             error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(RunHeadless(*options), 0);

    std::ifstream log(temp.File("events.jsonl"));
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(log, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    std::vector<int> shown;
    int transitions = 0;
    bool opened = false;
    bool exited = false;
    for (const auto& e : events) {
        if (e["event"] == "show") {
            shown.push_back(e["item"].get<int>());
            // With one monitor, every item shows on screen 0.
            EXPECT_EQ(e["screen"], 0);
        } else if (e["event"] == "transition") {
            ++transitions;
            EXPECT_EQ(e["effect"], 115);
            EXPECT_EQ(e["duration"], 500);
        } else if (e["event"] == "open") {
            opened = e["url"] == "https://example.org/bye";
        } else if (e["event"] == "exit") {
            exited = true;
            EXPECT_EQ(e["t"], 11000);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    // Three items give two transitions, between the first and second and between the second and
    // third.
    EXPECT_EQ(transitions, 2);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(exited);

    // Two frames a second until the show ended, named by screen and time.
    EXPECT_TRUE(fs::exists(temp.File("frames/s0_000000.png")));
    // Frames are named s<screen>_<ms>, with the time in six digits. At 2 fps, 10,500 ms is the
    // last frame before Escape at 11,000.
    EXPECT_TRUE(fs::exists(temp.File("frames/s0_010500.png")));
    std::unique_ptr<PictureDecoder> first = LoadPictureFile(temp.File("frames/s0_001000.png"));
    ASSERT_TRUE(first);
    // The screen centre, 160,120, lies inside the centred first picture at 1 s.
    EXPECT_EQ(first->Picture().Pixel(160, 120) | 0xFF000000u, ItemColour(0));
    EXPECT_NE(first->Picture().Pixel(5, 5) | 0xFF000000u, ItemColour(0));  // the gradient
    std::unique_ptr<PictureDecoder> second = LoadPictureFile(temp.File("frames/s0_005000.png"));
    ASSERT_TRUE(second);
    // By 5 s the second item, shown at 4 s, fills the centre.
    EXPECT_EQ(second->Picture().Pixel(160, 120) | 0xFF000000u, ItemColour(1));
}

}  // namespace
}  // namespace glimmerbox::testing
