// The configuration start as the program runs it, on the headless platform: the window reads
// the package in its configuration-only form and holds the settings' editing copy, the dialog
// shows on the platform's own form host, and the window's close writes what the dialog left.

#include <gtest/gtest.h>

#include <memory>

#include "gfx/codecs/PictureWriter.h"
#include "saver/config/ConfigDialog.h"
#include "tests/core/ShowHarness.h"

namespace glimmerbox::testing {
namespace {

constexpr Color32 kBannerColour = 0xFF3366CC;

// The dialog as the program opens it after FormCreate; closing it closes the window.
struct ConfigStart {
    explicit ConfigStart(ShowRun& run) {
        EXPECT_EQ(run.Start({"/c"}), StartOutcome::End);
        TSSWindow& window = *run.window;
        EXPECT_TRUE(window.Data().HasPackage());
        dialog = std::make_unique<ConfigDialog>(run.platform, window.Data(), window.Controls());
        dialog->ScreenSaverConfigBoxActive(*run.dialogs.Forms(),
                                           [&window] { window.FormClose(EndedBy::User); });
    }

    std::unique_ptr<ConfigDialog> dialog;
};

sspack::PackageSpec WithBanner() {
    sspack::PackageSpec spec = SolidPictures(2);
    spec.banner = EncodePng(Bitmap32(552, 62, kBannerColour));
    spec.strings[PackageString::BannerUrl] = "http://example.com/banner";
    return spec;
}

TEST(ConfigStart, TheBannerAreaOfThePlatformsFormFollowsThePackage) {
    struct Case {
        const char* what;
        bool banner;
        int32_t height;
        int32_t controlsTop;
    };
    const Case cases[] = {
        {"no banner", false, 409 - 73 - 15, 0},
        {"banner", true, 409 - 15, 73},
    };
    for (const Case& c : cases) {
        ShowRun run;
        run.Package(c.banner ? WithBanner() : SolidPictures(2));
        ConfigStart start(run);
        ASSERT_EQ(run.dialogs.Forms()->Log(), std::vector<std::string>{"show TSSWindow"});
        std::vector<ui::Form*> open = run.dialogs.Forms()->OpenForms();
        ASSERT_EQ(open.size(), 1u) << c.what;
        ui::Form& form = *open[0];
        EXPECT_EQ(form.Caption(), "Test Show") << c.what;
        EXPECT_EQ(form.ClientHeight(), c.height) << c.what;
        EXPECT_EQ(form["BannerPlaceHolderPanel"].Showing(), c.banner) << c.what;
        EXPECT_EQ(form["ConfigControlsPanel"].Bounds().top, c.controlsTop) << c.what;
        EXPECT_EQ(form["ConfigControlsPanel"].Bounds().Bottom(), c.height) << c.what;
        const Bitmap32& banner = form["imgBanner"].Picture();
        if (c.banner) {
            ASSERT_EQ(banner.Width(), 552);
            EXPECT_EQ(banner.Pixel(276, 31) | 0xFF000000u, kBannerColour);
            EXPECT_EQ(form["imgBanner"].Cursor(), ui::PointerCursor::HandPoint);
        } else {
            EXPECT_TRUE(banner.Empty()) << c.what;
        }
    }
}

TEST(ConfigStart, WhatTheDialogLeavesIsWrittenAtCloseAndRunsTheNextShow) {
    enum class CloseBy { CloseButton, Host };
    for (CloseBy closeBy : {CloseBy::CloseButton, CloseBy::Host}) {
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(2);
        spec.header.Stretch = 1;
        run.Package(spec);
        {
            ConfigStart start(run);
            ui::Form& form = *run.dialogs.Forms()->OpenForms().at(0);
            // The window loaded the stored settings into the controls the dialog shows.
            EXPECT_EQ(form["edSeconds"].Value(), 2);
            EXPECT_TRUE(form["rbSizeStretch"].Checked());
            form["edSeconds"].UserSetValue(9);
            form["rbSizeNone"].UserClick();
            form["rbPosRandom"].UserClick();
            if (closeBy == CloseBy::CloseButton) {
                form["btnClose"].UserClick();
                EXPECT_EQ(run.dialogs.Forms()->Log().back(), "closed TSSWindow");
            } else {
                // A termination signal closes the window with the dialog still open.
                run.window->FormClose(EndedBy::Host);
            }
        }
        auto key = run.registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Test Show",
                                     KeyAccess::ReadOnly);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(ReadInteger(*key, "Seconds").value, 9);
        EXPECT_EQ(ReadInteger(*key, "Stretch").value, 3);

        ASSERT_EQ(run.Start({"/s"}), StartOutcome::Run);
        EXPECT_EQ(run.window->Data().Settings().Seconds, 9);
        EXPECT_EQ(run.window->Data().Settings().Stretch, 3);
    }
}

TEST(ConfigStart, AStoredValueOfTheWrongTypeEndsTheStartAndKeepsWhatIsStored) {
    ShowRun run;
    run.Package(SolidPictures(2));
    {
        auto key = run.registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Test Show",
                                     KeyAccess::CreateIfMissing);
        WriteString(*key, "Seconds", "ten");
        WriteInteger(*key, "Loop", 1);
    }
    EXPECT_EQ(run.Start({"/c"}), StartOutcome::End);
    ASSERT_EQ(run.dialogs.Messages().size(), 1u);
    // No package stays read, so no dialog opens (whose close would write the controls over
    // what the user has stored), and the window's close writes nothing.
    EXPECT_FALSE(run.window->Data().HasPackage());
    run.window->FormClose(EndedBy::Host);
    auto key = run.registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Test Show",
                                 KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Seconds", "Loop"}));
    EXPECT_EQ(ReadString(*key, "Seconds").value, "ten");
}

}  // namespace
}  // namespace glimmerbox::testing
