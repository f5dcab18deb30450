// The wizard's window as a ui/ form on the recording host: what each page shows, where the
// buttons lead, the progress bar during the copy and the ways of closing.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/shared/MemoryRegistryStore.h"
#include "platform/shared/StoredRegistry.h"
#include "setup/SetupWizardForm.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/TempFolder.h"
#include "ui/RecordingFormHost.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;
using testing::BytesOf;
using testing::SampleSetupSpec;
using testing::SetupFileBytes;
using testing::TempFolder;
using testing::WriteFile;

// The pages in the order ShownPage checks them; the wizard's pages are expected to come from
// exactly this list.
const char* const kPages[] = {"License", "Directory", "Ready", "Progress", "Readme", "Finished"};

// The one page the notebook shows.
std::string ShownPage(const ui::Form& form) {
    // Joins every showing page with "+", so two visible pages read as "License+Ready" and fail the
    // comparison instead of passing silently; no visible page gives "".
    std::string shown;
    for (const char* page : kPages) {
        if (form[page].Showing()) {
            shown += shown.empty() ? page : std::string("+") + page;
        }
    }
    return shown;
}

class SetupWizardFormTest : public ::testing::Test {
  protected:
    // temp_ is declared before shell_, so the folder already exists when the shell is built from
    // its paths; reordering the members would break this.
    SetupWizardFormTest() : shell_(temp_.File("setup.exe"), temp_.Path().string()) {}

    void Start(const sspack::SetupSpec& spec) {
        // Each Start rewrites setup.exe from the spec and reads the package back, so the loops in
        // the tests below get a fresh package per case.
        WriteFile(temp_.File("setup.exe"), SetupFileBytes(BytesOf("#!program part#"), spec));
        std::optional<SetupPackage> package =
            ReadSetupPackage(FileSetupSource(temp_.File("setup.exe")), -1);
        // A failed ASSERT here returns only from Start; the test goes on and fails at the first
        // use of form_.
        ASSERT_TRUE(package);
        // emplace destroys any session, wizard and form left from an earlier Start, so a single
        // fixture serves every loop iteration; events_ is never cleared, though.
        session_.emplace(SetupServices{shell_, registry_, dialogs_, [](int32_t) {}},
                         temp_.File("setup.exe"), *package, false);
        wizard_.emplace(*session_);
        // The form calls this whenever it pumps events, and each call records the bar's value,
        // whether the window takes input and the page on show.
        form_.emplace(*wizard_, [this] {
            ui::Form& form = form_->Form();
            events_.push_back(
                {form["ProgressBar"].Value(), form.Root().Enabled(), ShownPage(form)});
        });
    }

    // Runs the wizard on the recording host with the user's actions; returns the exit status.
    int Run(std::function<void(ui::Form&)> user) {
        // The recording host runs the script when the form with this name is shown modally, and
        // logs the opening and the closing.
        host_.SetScript("TDIDUdaup", std::move(user));
        return form_->Run(host_);
    }

    // One snapshot per event pump, checked after the copy to follow the progress page.
    struct PumpEvent {
        int32_t progress;
        bool rootEnabled;
        std::string page;
    };

    TempFolder temp_;
    HeadlessShell shell_;
    MemoryRegistryStore store_;
    StoredRegistry registry_{store_};
    HeadlessDialogs dialogs_;
    std::optional<SetupSession> session_;
    std::optional<SetupWizard> wizard_;
    std::optional<SetupWizardForm> form_;
    ui::RecordingFormHost host_;
    std::vector<PumpEvent> events_;
};

TEST_F(SetupWizardFormTest, LicencePageToFinishWithProgressPerChunk) {
    Start(SampleSetupSpec());
    const std::string chosen = temp_.File("Chosen");
    int status = Run([&](ui::Form& form) {
        EXPECT_EQ(form.Caption(), "Sea Setup");
        EXPECT_EQ(ShownPage(form), "License");
        EXPECT_EQ(form["lbTitle"].Caption(), "License Agreement");
        EXPECT_EQ(form["edLicense"].Text(), "Licence text\n");
        EXPECT_EQ(form["Link"].Caption(), "https://example.org/sea");
        EXPECT_EQ(form["btnCancel"].Caption(), "Abbrechen");
        EXPECT_EQ(form["btnBack"].Caption(), "< Back");
        EXPECT_TRUE(form["rbNotAccept"].Checked());
        // Next waits for the licence to be accepted, and goes off again with "do not accept".
        form["btnNext"].UserClick();
        // With "do not accept" checked, Next does nothing and the licence stays on show.
        EXPECT_EQ(ShownPage(form), "License");
        form["rbAccept"].UserClick();
        EXPECT_TRUE(form["btnNext"].Enabled());
        form["rbNotAccept"].UserClick();
        EXPECT_FALSE(form["btnNext"].Enabled());
        form["rbAccept"].UserClick();
        form["btnNext"].UserClick();

        EXPECT_EQ(ShownPage(form), "Directory");
        EXPECT_EQ(form["lbTitle"].Caption(), "Select Destination Directory");
        EXPECT_EQ(form["btnNext"].Caption(), "Install");
        EXPECT_TRUE(form["btnBack"].Visible());
        // The folder field starts at the session's default folder.
        EXPECT_EQ(form["edDirectory"].Text(), session_->DefaultFolder());
        form["btnBack"].UserClick();
        EXPECT_EQ(ShownPage(form), "License");
        EXPECT_TRUE(form["rbAccept"].Checked());
        form["btnNext"].UserClick();
        form["edDirectory"].UserSetText(chosen);
        // Typing into the field updates the wizard's folder straight away, with no separate
        // confirm step.
        EXPECT_EQ(wizard_->Folder(), chosen);
        form["btnNext"].UserClick();

        // After the copy: the read-me page, no way back and no cancelling.
        EXPECT_EQ(ShownPage(form), "Readme");
        EXPECT_EQ(form["edReadme"].Text(), "Sea read-me\nsecond line\n");
        // After the install the field holds the folder with a trailing "/".
        EXPECT_EQ(form["edDirectory"].Text(), chosen + "/");
        EXPECT_TRUE(form.Root().Enabled());
        EXPECT_FALSE(form["btnBack"].Visible());
        EXPECT_FALSE(form["btnCancel"].Enabled());
        // Cancel is disabled here, so the click must leave the form open.
        form["btnCancel"].UserClick();
        EXPECT_FALSE(form.Closed());
        form["btnNext"].UserClick();
        EXPECT_EQ(ShownPage(form), "Finished");
        EXPECT_EQ(form["btnNext"].Caption(), "Finish");
        EXPECT_EQ(form["lbDescription"].Caption(), "The Setup has completed successfully.");
        form["btnNext"].UserClick();
        EXPECT_TRUE(form.Closed());
    });
    EXPECT_EQ(status, 0);
    // Exactly one modal run: no second window opened during the copy.
    EXPECT_EQ(host_.Log(), (std::vector<std::string>{"modal TDIDUdaup", "closed TDIDUdaup"}));
    EXPECT_TRUE(fs::exists(chosen + "/Sea.scr"));

    // The window took its events after each of the three chunks of 250,000 bytes (and once as
    // the progress page opened), disabled, with the bar moving up to the end of the file.
    std::vector<int32_t> chunks;
    for (const PumpEvent& event : events_) {
        EXPECT_FALSE(event.rootEnabled);
        EXPECT_EQ(event.page, "Progress");
        chunks.push_back(event.progress);
    }
    // Five pumps, and all of them happen while the window is disabled, so the user cannot click
    // during the copy.
    ASSERT_EQ(chunks.size(), 5u);  // the page shown, the bar reset, three chunks
    EXPECT_EQ(chunks[0], 0);
    EXPECT_EQ(chunks[1], 0);
    // The bar rises with each chunk and ends at 100 when the last chunk is written.
    EXPECT_EQ(chunks[2], 40);
    EXPECT_EQ(chunks[3], 80);
    EXPECT_EQ(chunks[4], 100);
}

TEST_F(SetupWizardFormTest, StartPageAndBackFollowTheLicenceAndTheFolderPage) {
    // One row per combination of a licence and the folder page; afterAccept is null when no
    // licence page exists to accept.
    const struct {
        bool licence;
        bool skipFolder;
        const char* start;
        bool backOnStart;
        const char* afterAccept;  // next page from the licence
    } cases[] = {
        {true, true, "License", true, "Ready"},
        {true, false, "License", true, "Directory"},
        {false, true, "Ready", false, nullptr},
        {false, false, "Directory", false, nullptr},
    };
    for (const auto& c : cases) {
        // Labels any failure with the start page and whether the folder page was skipped.
        SCOPED_TRACE(std::string(c.start) + (c.skipFolder ? " skip" : ""));
        sspack::SetupSpec spec = SampleSetupSpec();
        spec.header.SkipFolderPage = c.skipFolder;
        if (!c.licence) {
            // With no licence text, the wizard starts at the folder page or at Ready.
            spec.license.clear();
        }
        Start(spec);
        Run([&](ui::Form& form) {
            EXPECT_EQ(ShownPage(form), c.start);
            EXPECT_EQ(form["btnBack"].Visible(), c.backOnStart);
            if (!c.afterAccept) {
                // Back is hidden on the first page, and a click on it must not move the wizard.
                form["btnBack"].UserClick();  // hidden: nothing happens
                EXPECT_EQ(ShownPage(form), c.start);
                return;
            }
            form["rbAccept"].UserClick();
            form["btnNext"].UserClick();
            EXPECT_EQ(ShownPage(form), c.afterAccept);
            form["btnBack"].UserClick();
            EXPECT_EQ(ShownPage(form), "License");
            // Returning to the licence keeps it accepted, so Next stays enabled.
            EXPECT_TRUE(form["btnNext"].Enabled());
        });
        // The form counts as closed once Run returns, even though the script never closed it.
        EXPECT_TRUE(form_->Form().Closed());
        // The name is joined without a separator, so DefaultFolder is taken to end in one.
        EXPECT_FALSE(fs::exists(session_->DefaultFolder() + "Sea.scr"));
    }
}

TEST_F(SetupWizardFormTest, CancelAndTheCloseBoxEndWithoutInstalling) {
    // Both ways of quitting go through the same checks: the Cancel button and the window's close
    // box.
    for (bool closeBox : {false, true}) {
        Start(SampleSetupSpec());
        int status = Run([&](ui::Form& form) {
            if (closeBox) {
                form.Close();
            } else {
                form["btnCancel"].UserClick();
            }
            EXPECT_TRUE(form.Closed());
        });
        EXPECT_EQ(status, 0);
        // Closing the form also marks the wizard as closed.
        EXPECT_TRUE(wizard_->Closed());
        // Quitting before Install must not even create the default folder.
        EXPECT_FALSE(fs::exists(session_->DefaultFolder()));
    }
}

TEST_F(SetupWizardFormTest, FolderProblemsReturnToTheFolderPageAndBrowseFillsIt) {
    sspack::SetupSpec spec = SampleSetupSpec();
    spec.license.clear();
    Start(spec);
    dialogs_.SetChosenFolder(temp_.File("Browsed"));
    Run([&](ui::Form& form) {
        // An empty folder name is rejected: the wizard stays on the folder page and the window
        // takes input again.
        form["edDirectory"].UserSetText("");
        form["btnNext"].UserClick();
        EXPECT_EQ(ShownPage(form), "Directory");
        EXPECT_TRUE(form.Root().Enabled());
        EXPECT_TRUE(form["btnNext"].Visible());
        // Exactly one message box, showing the invalid-folder text.
        ASSERT_EQ(dialogs_.Messages().size(), 1u);
        EXPECT_EQ(dialogs_.Messages()[0].text,
                  "Invalid directory. Please select an existing directory.");

        // Browse copies the folder that the headless dialogs were told to return into the field.
        form["btnBrowse"].UserClick();
        EXPECT_EQ(form["edDirectory"].Text(), temp_.File("Browsed"));
        // Clicking the link opens its address through the shell, as the check after Run confirms.
        form["Link"].UserClick();
        form["btnNext"].UserClick();
        EXPECT_EQ(ShownPage(form), "Readme");
    });
    // The install lands in the browsed folder, not the default one.
    EXPECT_TRUE(fs::exists(temp_.File("Browsed/Sea.scr")));
    EXPECT_EQ(shell_.OpenedAddresses(), std::vector<std::string>{"https://example.org/sea"});
}

}  // namespace
}  // namespace glimmerbox
