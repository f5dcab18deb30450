/*
 * Tests that drive the settings controls as the dialog would, and check what they read from and
 * write back to ShowSettings. The size and position buttons together encode the stored Stretch
 * number, the order buttons encode DisplayOrder, and the effect list and speed bar carry Effect
 * and EffectSpeed. Each control set is filled by Load before its buttons are read or Store is
 * called. The last test goes through SaverData, so that WriteSettingsFromControls has a package
 * name to write under.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessPlatform.h"
#include "saver/config/SettingsControls.h"
#include "saver/package/SaverData.h"
#include "tests/support/HandPackage.h"
#include "tests/support/PackageDefaults.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using testing::HandPackage;
using testing::SomeDefaults;
using testing::TempFolder;

// The mode comes from both button groups: None with Random gives 3, and Resize gives 0 because it
// disables the position group. ResizeBig with the still-checked Random gives 5, and Fill gives 6
// whatever the position.
TEST(SettingsControls, SizeModeFollowsTheSizeAndPositionButtons) {
    SettingsControls controls;
    controls.ClickSize(SizeButton::None);
    controls.ClickPosition(PositionButton::Random);
    EXPECT_EQ(controls.SizeMode(), 3);
    controls.ClickSize(SizeButton::Resize);
    EXPECT_EQ(controls.SizeMode(), 0);  // not 1: the position counts only where it is enabled
    EXPECT_FALSE(controls.PositionGroupEnabled());
    controls.ClickSize(SizeButton::ResizeBig);
    EXPECT_EQ(controls.SizeMode(), 5);
    controls.ClickSize(SizeButton::Fill);
    EXPECT_EQ(controls.SizeMode(), 6);
}

// Each stored Stretch value is loaded into a fresh control set and the checked buttons are
// compared. Store must then write the same value back. Only None and ResizeBig leave the position
// group enabled.
TEST(SettingsControls, StoredSizeModesCheckTheirButtons) {
    struct Case {
        int32_t stored;
        SizeButton size;
        PositionButton position;
        bool positionEnabled;
        int32_t writtenBack;
    };
    // For the stored value 9, Load leaves the fresh controls at Resize and Center, so Store writes
    // 0 rather than keeping the 9.
    const Case cases[] = {
        {0, SizeButton::Resize, PositionButton::Center, false, 0},
        {1, SizeButton::Stretch, PositionButton::Center, false, 1},
        {2, SizeButton::None, PositionButton::Center, true, 2},
        {3, SizeButton::None, PositionButton::Random, true, 3},
        {4, SizeButton::ResizeBig, PositionButton::Center, true, 4},
        {5, SizeButton::ResizeBig, PositionButton::Random, true, 5},
        {6, SizeButton::Fill, PositionButton::Center, false, 6},
        {9, SizeButton::Resize, PositionButton::Center, false, 0},  // changes no button
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so that one case's Store cannot carry into the next.
        ShowSettings settings = SomeDefaults();
        settings.Stretch = c.stored;
        SettingsControls controls;
        controls.Load(settings);
        EXPECT_EQ(controls.CheckedSize(), c.size) << c.stored;
        EXPECT_EQ(controls.CheckedPosition(), c.position) << c.stored;
        EXPECT_EQ(controls.PositionGroupEnabled(), c.positionEnabled) << c.stored;
        controls.Store(settings);
        EXPECT_EQ(settings.Stretch, c.writtenBack) << c.stored;
    }
}

// Load checks Sequential for the unknown value 5, yet Store still writes 5, so an unchanged dialog
// keeps a value it cannot show. Only a click replaces it, and Mixed writes 2.
TEST(SettingsControls, AnUnknownOrderIsKeptUntilAnOrderButtonIsClicked) {
    ShowSettings settings = SomeDefaults();
    settings.DisplayOrder = 5;
    SettingsControls controls;
    controls.Load(settings);
    EXPECT_EQ(controls.CheckedOrder(), OrderButton::Sequential);
    // A separate ShowSettings, so the 5 found in it can only have come from the controls.
    ShowSettings written;
    controls.Store(written);
    EXPECT_EQ(written.DisplayOrder, 5);
    controls.ClickOrder(OrderButton::Mixed);
    controls.Store(written);
    EXPECT_EQ(written.DisplayOrder, 2);
}

TEST(SettingsControls, EffectsAndSpeedPassThroughTheirControls) {
    ShowSettings settings = SomeDefaults();
    settings.Effect = std::string("\x73\x01\x01\x79\x00", 5);  // unsorted, doubled, out of range
    settings.EffectSpeed = 15;
    SettingsControls controls;
    controls.Load(settings);
    // List entries are indexed by effect number minus one: byte 0x01 checks entry 0 and byte 0x73
    // checks entry 114. The 0x00 and 0x79 bytes check nothing.
    EXPECT_TRUE(controls.lbEffects[0]);
    EXPECT_TRUE(controls.lbEffects[114]);
    // A stored speed of 15 is clamped to the bar's top of 10.
    EXPECT_EQ(controls.tbEffectSpeed, 10);
    controls.Store(settings);
    // Store writes each checked entry once, in ascending order, so the doubled 0x01 appears a
    // single time.
    EXPECT_EQ(settings.Effect, "\x01\x73");
    EXPECT_EQ(settings.EffectSpeed, 10);
}

TEST(SettingsControls, ClosingWritesTheControlsUnderTheScreensaversKey) {
    TempFolder temp;
    HandPackage hand;
    // The package's string section 11 holds "Demo", which becomes the last part of the registry
    // key checked at the end.
    hand.sections[11] = HandPackage::StringBlock({"Demo"});
    hand.integers[20] = 5;  // Seconds
    const std::string program = temp.File("demo.scr");
    testing::WriteFile(program, hand.Build(testing::BytesOf("program")));
    // The package is appended to a program file, and the headless platform is pointed at that file
    // and at the temp folder.
    HeadlessPlatform headless(HeadlessPlatformOptions{{}, {}, program, temp.Path().string()});

    SaverData data(headless.Services());
    SettingsControls controls;
    // Before a package is read there is no name to write under.
    EXPECT_FALSE(WriteSettingsFromControls(headless.Registry(), data, controls));

    // Reading the package's configuration fills data.Settings and supplies the name the write
    // needs.
    ASSERT_TRUE(data.ReadData(ReadScope::ConfigOnly, false));
    controls.Load(data.Settings());
    EXPECT_EQ(controls.edSeconds, 5);
    controls.edSeconds = 42;
    controls.ClickSize(SizeButton::None);
    controls.ClickPosition(PositionButton::Random);
    // None with Random should be stored as Stretch 3, next to the edited 42 seconds.
    ASSERT_TRUE(WriteSettingsFromControls(headless.Registry(), data, controls));
    // The process-wide settings follow what was written.
    EXPECT_EQ(data.Settings().Seconds, 42);
    auto key = headless.Registry().Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                        KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadInteger(*key, "Seconds").value, 42);
    EXPECT_EQ(ReadInteger(*key, "Stretch").value, 3);
}

}  // namespace
}  // namespace glimmerbox
