/*
 * Tests how user settings are read from and written to a registry store, and how SaverData reads a
 * whole package built by hand on a headless platform. ReadUserSettings lays the stored values over
 * a ShowSettings that already holds the defaults, and reports NoKey, Read or WrongType.
 * WriteUserSettings creates the key and writes the values named in kAllValues. The ReadData
 * fixture writes a package file with HandPackage and points a HeadlessPlatform at it. Its tests
 * then check the settings, the translations, the dialogs the platform records, and the order in
 * which the ReadDataSteps callbacks run.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessPlatform.h"
#include "platform/shared/MemoryRegistryStore.h"
#include "saver/package/SaverData.h"
#include "saver/package/UserSettings.h"
#include "tests/support/HandPackage.h"
#include "tests/support/PackageDefaults.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using testing::HandPackage;
using testing::SomeDefaults;
using testing::TempFolder;

// The order in which ValueNames() must list the values after WriteUserSettings; the test compares
// the whole vector, so both the order and the count of twenty matter.
const char* const kAllValues[] = {
    "Seconds",      "Stretch",       "DisplayOrder",      "DesktopStart",
    "Loop",         "Mute",          "ShuffleMelody",     "Effect",
    "EffectSpeed",  "PlayOneRandom", "ExitMouseMove",     "ExitMouseButton",
    "ExitKeyboard", "ExitESC",       "UseCustomPlaylist", "DisableTwoMonitors",
    "HideClock",    "HideCalendar",  "DisableRSS",        "DisableAutoupdate",
};

// The in-memory store starts empty, so the key is missing and nothing is changed: every default
// passed in stands, shown here on Effect and UseCustomPlaylist.
TEST(UserSettings, WithoutAKeyThePackageDefaultsStand) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    ShowSettings settings = SomeDefaults();
    EXPECT_EQ(ReadUserSettings(registry, "Demo", settings), SettingsRead::NoKey);
    EXPECT_EQ(settings, SomeDefaults());
    EXPECT_EQ(settings.Effect, "\x01\x73");
    EXPECT_FALSE(settings.UseCustomPlaylist);
}

TEST(UserSettings, StoredValuesReplaceTheDefaultsTheyName) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    {
        // The key path is "Software\\Glimmerbox\\" followed by the title that is later given to
        // ReadUserSettings; the braces release the key before the read starts.
        auto key = registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                 KeyAccess::CreateIfMissing);
        WriteInteger(*key, "Seconds", 30);
        WriteInteger(*key, "Loop", 0);
        WriteInteger(*key, "HideClock", 0);
        WriteInteger(*key, "Mute", 7);  // any non-zero number is true
        WriteString(*key, "Effect", "\x05");
        WriteInteger(*key, "UseCustomPlaylist", 1);
    }
    ShowSettings settings = SomeDefaults();
    EXPECT_EQ(ReadUserSettings(registry, "Demo", settings), SettingsRead::Read);
    EXPECT_EQ(settings.Seconds, 30);
    EXPECT_FALSE(settings.Loop);
    EXPECT_FALSE(settings.HideClock);
    EXPECT_TRUE(settings.Mute);
    EXPECT_EQ(settings.Effect, "\x05");
    EXPECT_TRUE(settings.UseCustomPlaylist);
    EXPECT_EQ(settings.Stretch, 2);  // not stored: the default stays
}

// Each name gets a fresh store, so exactly one mismatched value is present: the integer settings
// are given a string and Effect is given an integer; each of the three must give WrongType.
TEST(UserSettings, AValueOfTheWrongTypeFailsTheReading) {
    for (const char* name : {"Seconds", "Effect", "ExitESC"}) {
        MemoryRegistryStore store;
        StoredRegistry registry(store);
        {
            auto key = registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                     KeyAccess::CreateIfMissing);
            if (std::string(name) == "Effect") {
                WriteInteger(*key, name, 5);
            } else {
                WriteString(*key, name, "5");
            }
        }
        ShowSettings settings = SomeDefaults();
        EXPECT_EQ(ReadUserSettings(registry, "Demo", settings), SettingsRead::WrongType) << name;
    }
}

// The key does not exist before the write, so WriteUserSettings must create it.
TEST(UserSettings, WritingCreatesTheKeyWithAllTwentyValues) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    ShowSettings settings = SomeDefaults();
    settings.DisplayOrder = 5;
    ASSERT_TRUE(WriteUserSettings(registry, "Demo", settings));
    auto key =
        registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo", KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ValueNames(),
              std::vector<std::string>(std::begin(kAllValues), std::end(kAllValues)));
    // Flags are stored as Dword 1 or 0 and Effect as a string, which is what the read-back below
    // depends on.
    EXPECT_EQ(key->Get("Loop"), RegistryValue::Dword(1));
    EXPECT_EQ(key->Get("Mute"), RegistryValue::Dword(0));
    EXPECT_EQ(key->Get("Effect"), RegistryValue::String("\x01\x73"));

    // Seconds is changed to 99 before the read, so the equality shows the stored value replaced it
    // rather than a default happening to match.
    ShowSettings back = SomeDefaults();
    back.Seconds = 99;
    ReadUserSettings(registry, "Demo", back);
    EXPECT_EQ(back, settings);
}

// ExitESC starts false and two other conditions start true, so the check shows every condition is
// forced, whatever its earlier value.
TEST(UserSettings, PresentationsEndOnEscapeOnly) {
    ShowSettings settings = SomeDefaults();
    settings.ExitESC = false;
    settings.ExitKeyboard = true;
    settings.ExitMouseButton = true;
    ForcePresentationExitConditions(settings);
    EXPECT_FALSE(settings.ExitMouseMove);
    EXPECT_FALSE(settings.ExitMouseButton);
    EXPECT_FALSE(settings.ExitKeyboard);
    EXPECT_TRUE(settings.ExitESC);
}

// ReadData over a whole package, a registry and the recorded dialogs.
class ReadData : public ::testing::Test {
  protected:
    // Builds the package from scratch and replaces headless; FailureShowsTheMessageAndEnds calls
    // it again for each case so that each damage starts from an intact file.
    void SetUp() override {
        HandPackage hand;
        // The test below expects from this block the title "Demo", the Effect "\x02" and the
        // translation of "&Display each image for" as "Bild &zeigen".
        hand.sections[11] = HandPackage::StringBlock(
            {"Demo", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "\x02",
             "Screen Saver\r\n&Display each image for=Bild &zeigen"});
        hand.integers[20] = 5;  // Seconds
        hand.bytes[124] = 1;    // ExitMouseMove
        hand.bytes[126] = 1;    // ExitKeyboard
        program = temp.File("demo.scr");
        testing::WriteFile(program, hand.Build(testing::BytesOf("program")));
        // The program path and the temporary folder are handed to the platform; the WorkFolder
        // checked later ends with '/'.
        headless = std::make_unique<HeadlessPlatform>(
            HeadlessPlatformOptions{{}, {}, program, temp.Path().string()});
    }

    TempFolder temp;
    std::string program;
    std::unique_ptr<HeadlessPlatform> headless;
};

TEST_F(ReadData, ReadsPackageTranslationAndSettings) {
    SaverData data(headless->Services());
    ASSERT_TRUE(data.ReadData(ReadScope::Show, false));
    EXPECT_EQ(data.ApplicationTitle(), "Demo");
    EXPECT_EQ(data.Settings().Seconds, 5);
    EXPECT_EQ(data.Settings().Effect, "\x02");
    EXPECT_TRUE(data.Settings().ExitKeyboard);
    EXPECT_EQ(data.Translate("&Display each image for"), "Bild &zeigen");
    // Text that has no translation comes back unchanged.
    EXPECT_EQ(data.Translate("Other"), "Other");
    // A successful read records no dialog message.
    EXPECT_TRUE(headless->Dialogs().Messages().empty());
    ASSERT_TRUE(data.WorkFolder());
    EXPECT_EQ(data.WorkFolder()->back(), '/');
}

// Passing true overrides the ExitMouseMove and ExitKeyboard bytes the package sets and leaves only
// ExitESC.
TEST_F(ReadData, APresentationIgnoresStoredExitConditions) {
    SaverData data(headless->Services());
    ASSERT_TRUE(data.ReadData(ReadScope::Show, true));
    EXPECT_FALSE(data.Settings().ExitMouseMove);
    EXPECT_FALSE(data.Settings().ExitKeyboard);
    EXPECT_TRUE(data.Settings().ExitESC);
}

// One case overwrites the program with 2000 'p' bytes, so it is no longer a package; the other
// stores Seconds as a string, so the settings read gives WrongType. Both must end in the same
// single error message.
TEST_F(ReadData, FailureShowsTheMessageAndEnds) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* caption;
    };
    const Case cases[] = {
        {"plain program", [&] { testing::WriteFile(program, std::string(2000, 'p')); },
         "Screen Saver"},
        {"setting of the wrong type",
         [&] {
             auto key = headless->Registry().Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                      KeyAccess::CreateIfMissing);
             WriteString(*key, "Seconds", "ten");
         },
         "Screen Saver"},
    };
    for (const Case& c : cases) {
        // Restores an intact package and a new platform, so the messages read below come from this
        // case's platform alone.
        SetUp();
        c.damage();
        // Overrides only BeforeFailureMessage; the flag proves that ReadData called it on the
        // failure path.
        struct Steps : ReadDataSteps {
            bool cursorShown = false;
            void BeforeFailureMessage() override { cursorShown = true; }
        } steps;
        SaverData data(headless->Services());
        EXPECT_FALSE(data.ReadData(ReadScope::Show, false, &steps)) << c.what;
        EXPECT_TRUE(steps.cursorShown) << c.what;
        std::vector<RecordedMessage> messages = headless->Dialogs().Messages();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        const RecordedMessage& message = messages[0];
        EXPECT_EQ(message.caption, c.caption) << c.what;
        EXPECT_EQ(message.icon, MessageIcon::Error);
        EXPECT_EQ(message.text,
                  "The screen saver can not run because of one of the following reasons:\r\n\r\n"
                  "* The file is corrupted\r\n* Your computer is out of resources\r\n"
                  "* Windows error");
    }
}

// With ReadScope::Show the six steps run in this order, and the exception from AddEarlierUpdates
// does not make ReadData fail; ConfigOnly calls none of them.
TEST_F(ReadData, ShowStepsRunInOrderAndUpdateErrorsAreIgnored) {
    struct Steps : ReadDataSteps {
        std::vector<std::string> calls;
        void ChooseBackgroundColours() override { calls.push_back("colours"); }
        void PaintBackgrounds() override { calls.push_back("backgrounds"); }
        void LayBackPicture() override { calls.push_back("picture"); }
        void LoadLogo() override { calls.push_back("logo"); }
        void PrepareMelodies() override { calls.push_back("melodies"); }
        void AddEarlierUpdates() override {
            calls.push_back("updates");
            throw std::runtime_error("registry trouble");
        }
    } steps;
    SaverData data(headless->Services());
    EXPECT_TRUE(data.ReadData(ReadScope::Show, false, &steps));
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"colours", "backgrounds", "picture", "logo",
                                                     "melodies", "updates"}));

    Steps configSteps;
    EXPECT_TRUE(data.ReadData(ReadScope::ConfigOnly, false, &configSteps));
    EXPECT_TRUE(configSteps.calls.empty());
}

// FindPreviewPicture needs only the file path; the position 4 it returns equals the length of
// "prog", and the size 9 equals the length of "BMpreview".
TEST(PreviewPicture, IsFoundFromTheTrailerAlone) {
    TempFolder temp;
    HandPackage hand;
    hand.sections[2] = testing::BytesOf("BMpreview");
    hand.sections[11] = HandPackage::StringBlock({"x"});
    std::string path = temp.File("p.scr");
    testing::WriteFile(path, hand.Build(testing::BytesOf("prog")));
    std::optional<EntryLocation> preview = FindPreviewPicture(path);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->position, 4);
    EXPECT_EQ(preview->unpackedSize, 9);

    // If section 2 is missing, or the file is 600 plain bytes with no package at all, the result
    // is empty.
    hand.sections.erase(2);
    testing::WriteFile(path, hand.Build(testing::BytesOf("prog")));
    EXPECT_FALSE(FindPreviewPicture(path));
    testing::WriteFile(path, std::string(600, 'x'));
    EXPECT_FALSE(FindPreviewPicture(path));
}

}  // namespace
}  // namespace glimmerbox
