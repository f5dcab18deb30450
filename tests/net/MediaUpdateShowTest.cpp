/*
 * Runs whole shows through ShowRun with a package that turns auto update on and names an update
 * feed, which the harness's headless HTTP serves. The update downloads whatever the feed adds into
 * the running show's item table and records it under the show's Updates registry key. A later
 * start reads that key back. The tests also check that no request is made when the feature is off,
 * and that a download that never finishes neither delays the exit nor writes anything afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "saver/net/MediaUpdate.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

constexpr const char* kFeedUrl = "http://updates.example/feed.xml";

// The two package pictures take indices 0 and 1, so downloaded items start at index 2.
sspack::PackageSpec UpdatingPackage() {
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.AutoUpdate = true;
    spec.strings[PackageString::UpdateUrl] = kFeedUrl;
    return spec;
}

std::string Body(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A minimal feed with one add command per address and no XML declaration.
std::string AddFeed(const std::vector<std::string>& urls) {
    std::string feed = "<items>";
    for (const std::string& url : urls) {
        feed += "<item><command>add</command><url>" + url + "</url></item>";
    }
    return feed + "</items>";
}

std::string UpdatesKey() {
    return UpdatesKeyPath("Test Show");
}

TEST(MediaUpdateShow, AddedItemsJoinTheRunningShowAndTheNextStart) {
    const std::string a = "http://media.example/a.png";
    const std::string b = "http://media.example/b.png";
    ShowRun first;
    first.Package(UpdatingPackage());
    first.headless.Http().ServeBody(kFeedUrl, AddFeed({a, b}));
    first.headless.Http().ServeBody(a, Body(SolidPng(64, 48, ItemColour(4))));
    first.headless.Http().ServeBody(b, Body(SolidPng(64, 48, ItemColour(5))));
    ASSERT_EQ(first.Start(), StartOutcome::Run);
    // 11000 virtual ms leave time for the feed, both downloads and each new item to be shown.
    first.RunUntil(11000);
    EXPECT_EQ(first.window->Data().Items().ItemCount(), 4);
    std::vector<int64_t> shown = first.ShownItems();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), 3), shown.end());
    // The per-show folder lies under the harness's temporary appdata and is named after the show.
    const std::string folder =
        (first.temp.Path() / "appdata" / "glimmerbox" / "Test Show").string() + "/";
    EXPECT_EQ(first.window->Data().Items().Extra(2).LocalFile, folder + "a.png");

    // The next show starts with what this one remembered, less what was withdrawn since.
    ShowRun next;
    next.Package(SolidPictures(2));
    {
        // Copying every value from the first run's registry to the second's stands for the values
        // kept between starts; setting active0 to 0 then withdraws a.
        std::unique_ptr<RegistryKey> from =
            first.registry.Open(RegistryRoot::CurrentUser, UpdatesKey(), KeyAccess::ReadOnly);
        ASSERT_NE(from, nullptr);
        std::unique_ptr<RegistryKey> to =
            next.registry.Open(RegistryRoot::CurrentUser, UpdatesKey(), KeyAccess::CreateIfMissing);
        for (const std::string& name : from->ValueNames()) {
            to->Set(name, *from->Get(name));
        }
        to->Set("active0", RegistryValue::Dword(0));
    }
    ASSERT_EQ(next.Start(), StartOutcome::Run);
    const ItemTable& items = next.window->Data().Items();
    // Two package pictures plus b, the only slot still active.
    ASSERT_EQ(items.ItemCount(), 3);
    EXPECT_EQ(items.Extra(2).LocalFile, folder + "b.png");
    next.RunUntil(7000);
    shown = next.ShownItems();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    // Without an update feed of its own, the show asked for nothing.
    EXPECT_TRUE(next.headless.Http().Requests().empty());
}

TEST(MediaUpdateShow, NoRequestWithoutTheFeatureOrWithItTurnedOff) {
    sspack::PackageSpec off = UpdatingPackage();
    off.header.DisableAutoupdate = true;
    sspack::PackageSpec noFlag = UpdatingPackage();
    noFlag.header.AutoUpdate = false;
    sspack::PackageSpec noAddress = UpdatingPackage();
    noAddress.strings[PackageString::UpdateUrl] = "  ";
    // Three ways the feature is off: the disable flag, no auto-update flag, or an address made
    // only of spaces.
    for (const sspack::PackageSpec* spec : {&off, &noFlag, &noAddress}) {
        ShowRun run;
        run.Package(*spec);
        run.headless.Http().ServeBody(kFeedUrl, AddFeed({"http://media.example/a.png"}));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.RunUntil(3000);
        // No updater object exists and no request reaches the fake.
        EXPECT_EQ(run.window->Updates(), nullptr);
        EXPECT_TRUE(run.headless.Http().Requests().empty());
    }
}

TEST(MediaUpdateShow, AServerThatNeverAnswersDoesNotHoldTheEndAndAddsNothingLater) {
    const std::string slow = "http://media.example/slow.png";
    auto run = std::make_unique<ShowRun>();
    run->Package(UpdatingPackage());
    run->headless.Http().ServeBody(kFeedUrl, AddFeed({slow}));
    // The picture's answer waits 20000 virtual ms, far past the escape at 3000.
    run->headless.Http().Serve(slow, {200, Body(SolidPng(8, 8, ItemColour(3))), "", 20000});
    run->Start();
    run->Key(3000, key::kEscape);
    run->RunUntil(60000);
    EXPECT_TRUE(run->Exited());
    const std::vector<ShowEvent> exits = run->recorder.Of("exit");
    ASSERT_EQ(exits.size(), 1u);
    // The exit happens at the key press, not after the pending download.
    EXPECT_EQ(exits[0].t, 3000u);
    const std::filesystem::path folder = run->temp.Path() / "appdata" / "glimmerbox";
    // Dropping the window and draining the workers lets the late download run its course first, so
    // the checks that follow show it wrote neither a folder nor a registry key.
    run->window.reset();
    run->loop.DrainWorkers();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(run->registry.Open(RegistryRoot::CurrentUser, UpdatesKey(), KeyAccess::ReadOnly),
              nullptr);
}

}  // namespace
}  // namespace glimmerbox::testing
