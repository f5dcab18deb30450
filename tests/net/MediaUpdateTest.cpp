/*
 * Tests one media update run and the start that follows it. MediaUpdate reads a feed of add and
 * delete commands and downloads each new address into a per-saver folder under a name from
 * SafeFileName. It appends decodable items to an ItemTable and records each slot under numbered
 * registry values such as url0 and active0, which AddEarlierUpdates reads back at the next start.
 * The fixture runs every update inline through InlineWorkerLoop against the headless HTTP fake and
 * an in-memory registry, keeping one item table across runs so later runs see what earlier ones
 * added. A final test downloads through the real client from a loopback server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/HeadlessHttp.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/headless/InlineWorkerLoop.h"
#include "platform/headless/VirtualClock.h"
#include "platform/linux/CurlHttp.h"
#include "platform/linux/testing/LoopbackHttpServer.h"
#include "platform/shared/MemoryRegistryStore.h"
#include "platform/shared/StoredRegistry.h"
#include "saver/net/MediaUpdate.h"
#include "saver/package/ItemTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox {
namespace {

using testing::TempFolder;

constexpr const char* kFeedUrl = "http://updates.example/feed.xml";
// Characters a folder name cannot hold become "_".
constexpr const char* kSaverName = "Sea: Views?";
constexpr const char* kSaverFolder = "Sea_ Views_";

// An 8x6 solid PNG; different colour arguments give different bytes, so each stored file can be
// matched to its download.
std::string Png(int32_t colour) {
    Bytes png = testing::SolidPng(8, 6, MakeColor32(static_cast<uint8_t>(colour), 90, 40));
    return std::string(png.begin(), png.end());
}

// captionAttributes is pasted as-is inside the caption tag, whose text is always c; rest is
// appended inside the item after the caption.
std::string Add(const std::string& url, const std::string& captionAttributes = "",
                const std::string& rest = "") {
    return "<item><command>add</command><url>" + url + "</url><caption " + captionAttributes +
           ">c</caption>" + rest + "</item>";
}

// The command is in capitals; the tests below rely on it still being taken as a delete.
std::string Delete(const std::string& url) {
    return "<item><command>DELETE</command><url>" + url + "</url></item>";
}

std::string Feed(const std::vector<std::string>& items) {
    std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<items>";
    for (const std::string& item : items) {
        feed += item;
    }
    return feed + "</items>";
}

class MediaUpdateTest : public ::testing::Test {
  protected:
    // The shell gets a saver file inside the temporary folder and that folder as its root;
    // MediaUpdateFolder builds the update folder from it, and Folder() spells that path out.
    MediaUpdateTest() : shell_(temp_.File("saver.scr"), temp_.Path().string()) {}

    // One show's update against the feed, on the calling thread; the item table stands for the
    // running show and keeps what earlier runs added.
    void RunUpdate(const std::string& feed, MediaUpdateLimits limits = {}) {
        http_.ServeBody(kFeedUrl, feed);
        RunServedUpdate(limits);
    }

    // Each run gets a fresh MediaUpdate; ProcessPending runs its worker inline, so the thread must
    // exist and be finished on return, and its Error flag is kept for the test.
    void RunServedUpdate(MediaUpdateLimits limits = {}) {
        MediaUpdate update(loop_, http_, Store(), limits);
        update.StartMediaUpdate(kFeedUrl);
        loop_.ProcessPending();
        ASSERT_NE(update.Thread(), nullptr);
        EXPECT_TRUE(update.Thread()->Finished());
        feedError_ = update.Thread()->Error();
    }

    // Hands the shared registry, saver name, folder and item table to the update, so added items
    // land in items_.
    MediaUpdateStore Store() {
        return {registry_, kSaverName, MediaUpdateFolder(shell_, kSaverName), items_};
    }

    std::string Folder() const {
        return (temp_.Path() / "appdata" / "glimmerbox" / kSaverFolder).string() + "/";
    }

    // The error_code overload makes a missing folder give an empty list instead of throwing.
    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<RegistryValue> Value(const std::string& name) {
        std::unique_ptr<RegistryKey> key = registry_.Open(
            RegistryRoot::CurrentUser, UpdatesKeyPath(kSaverName), KeyAccess::ReadOnly);
        // Empty when the key or the value is missing.
        return key ? key->Get(name) : std::nullopt;
    }

    // Counts recorded requests whose address matches exactly, case included.
    int32_t Fetches(const std::string& url) const {
        std::vector<HttpRequest> requests = http_.Requests();
        return static_cast<int32_t>(std::count_if(
            requests.begin(), requests.end(), [&](const HttpRequest& r) { return r.url == url; }));
    }

    // Members are built in declaration order: temp_ must exist before the constructor builds
    // shell_ from it, clock_ before http_, and store_ before registry_.
    TempFolder temp_;
    VirtualClock clock_;
    InlineWorkerLoop loop_;
    HeadlessHttp http_{clock_};
    HeadlessShell shell_;
    MemoryRegistryStore store_;
    StoredRegistry registry_{store_};
    ItemTable items_;
    bool feedError_ = false;
};

TEST_F(MediaUpdateTest, AnAddIsDownloadedAddedToTheShowAndRemembered) {
    const std::string url = "http://media.example/pics/sunset.png";
    http_.ServeBody(url, Png(1));
    // The attribute values are padded, mixed in case or out of range; the checks below show how
    // each one is turned into a show item.
    RunUpdate(Feed({Add(url,
                        "labelposition=\" Bottom-Right \" fontcolor=\"#FF0000\" labelx=\"10\" "
                        "labely=\"1200\" fontbg=\"#000080\" transparent=\"no\" antialiased=\"on\" "
                        "fontname=\"Verdana\" fontsize=\"14\" italic=\"no\"",
                        "<imagesize position=\"Random\">FitBig</imagesize>")}));
    EXPECT_FALSE(feedError_);

    const std::string file = Folder() + "sunset.png";
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"sunset.png"});
    Bytes stored = testing::ReadFile(file);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), Png(1));

    ASSERT_EQ(items_.ItemCount(), 1);
    EXPECT_EQ(items_.Extra(0).LocalFile, file);
    const ShowItem& item = items_.Item(0);
    EXPECT_EQ(item.Ext, ".png");
    EXPECT_EQ(item.Caption, "c");
    // " Bottom-Right " gives label position 4 despite its padding.
    EXPECT_EQ(item.LabelPosition, 4);
    // The colour's byte order is reversed: #FF0000 becomes 0x0000FF, and #000080 below becomes
    // 0x800000.
    EXPECT_EQ(item.FontColor, 0x0000FFu);
    EXPECT_EQ(item.LabelX, 10);
    // A label y of 1200 comes out as 50.
    EXPECT_EQ(item.LabelY, 50);
    EXPECT_EQ(item.LabelBg, 0x800000u);
    // transparent="no" and the missing shadow attribute set their flags; antialiased="on", not
    // exactly "no", clears its flag.
    EXPECT_EQ(item.LabelTransparent, 1);
    EXPECT_EQ(item.LabelAntialiased, 0);
    EXPECT_EQ(item.LabelShadow, 1);
    EXPECT_EQ(item.FontName, "Verdana");
    EXPECT_EQ(item.FontSize, 14);
    // Both style flags are set: bold is missing and italic is "no".
    EXPECT_EQ(item.FontStyle, font_style::kBold | font_style::kItalic);
    // FitBig gives size mode 5.
    EXPECT_EQ(item.SizeMode, 5);

    // The registry keeps the feed's raw strings, padding and out-of-range values included, and
    // keeps the caption flags as DWORDs, each name ending in the slot number 0.
    const std::map<std::string, RegistryValue> expected = {
        {"active0", RegistryValue::Dword(1)},
        {"url0", RegistryValue::String(url)},
        {"caption0", RegistryValue::String("c")},
        {"labelposition0", RegistryValue::String(" Bottom-Right ")},
        {"fontcolor0", RegistryValue::String("#FF0000")},
        {"labelx0", RegistryValue::String("10")},
        {"labely0", RegistryValue::String("1200")},
        {"labelbg0", RegistryValue::String("#000080")},
        {"labeltransparent0", RegistryValue::Dword(1)},
        {"labelantialiased0", RegistryValue::Dword(0)},
        {"labelshadow0", RegistryValue::Dword(1)},
        {"fontname0", RegistryValue::String("Verdana")},
        {"fontsize0", RegistryValue::String("14")},
        {"fontitalic0", RegistryValue::Dword(1)},
        {"fontbold0", RegistryValue::Dword(1)},
        {"imagesize0", RegistryValue::String("FitBig")},
        {"imagepos0", RegistryValue::String("Random")},
        {"fname0", RegistryValue::String("sunset.png")},
        {"fullfname0", RegistryValue::String(file)},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(Value(name), value) << name;
    }
    // The key path uses the saver name unchanged, unlike the folder name.
    std::unique_ptr<RegistryKey> key =
        registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea: Views?\\Updates",
                       KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    // No values exist beyond the expected ones.
    EXPECT_EQ(key->ValueNames().size(), expected.size());

    std::vector<HttpRequest> requests = http_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, kFeedUrl);
    // The feed and each item get their own byte caps.
    EXPECT_EQ(requests[0].maxBytes, kMaxUpdateFeedBytes);
    EXPECT_EQ(requests[1].url, url);
    EXPECT_EQ(requests[1].maxBytes, kMaxUpdateItemBytes);
    for (const HttpRequest& request : requests) {
        EXPECT_EQ(request.userAgent, kUpdateUserAgent);
        EXPECT_EQ(request.timeoutMs, 10000u);
        EXPECT_EQ(request.maxRedirects, 5);
        EXPECT_GT(request.totalTimeoutMs, 0u);
    }
}

TEST_F(MediaUpdateTest, AnAddOfAKnownActiveAddressDoesNothing) {
    const std::string url = "http://media.example/a.png";
    http_.ServeBody(url, Png(1));
    RunUpdate(Feed({Add(url)}));
    // The known list compares addresses without regard to case.
    RunUpdate(Feed({Add(url), Add("HTTP://MEDIA.EXAMPLE/a.png")}));
    // The second run fetched nothing, because both addresses already matched active slot 0.
    EXPECT_EQ(Fetches(url), 1);
    EXPECT_EQ(items_.ItemCount(), 1);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"a.png"});
    // No second slot was opened.
    EXPECT_FALSE(Value("url1").has_value());
}

TEST_F(MediaUpdateTest, AnAddAfterAnEarlierDeleteFetchesAgainIntoTheSameSlot) {
    const std::string a = "http://media.example/a.png";
    const std::string b = "http://media.example/b.png";
    http_.ServeBody(a, Png(1));
    http_.ServeBody(b, Png(2));
    RunUpdate(Feed({Add(a), Add(b)}));
    // Withdrawing marks slot 0 inactive but keeps its item and its file.
    RunUpdate(Feed({Delete(a)}));
    // The withdrawn item stays in the running show and on disk.
    EXPECT_EQ(items_.ItemCount(), 2);
    EXPECT_EQ(Value("active0"), RegistryValue::Dword(0));
    EXPECT_EQ(Value("active1"), RegistryValue::Dword(1));

    // Slot 0 is reused for the re-add: url0 stays a, while fname0 records the new file name.
    RunUpdate(Feed({Add(a)}));
    EXPECT_EQ(Fetches(a), 2);
    ASSERT_EQ(items_.ItemCount(), 3);
    // The old file still holds its name, so the new one takes the next free one.
    EXPECT_EQ(items_.Extra(2).LocalFile, Folder() + "0a.png");
    EXPECT_EQ(Value("active0"), RegistryValue::Dword(1));
    EXPECT_EQ(Value("url0"), RegistryValue::String(a));
    EXPECT_EQ(Value("fname0"), RegistryValue::String("0a.png"));
    EXPECT_EQ(Value("url1"), RegistryValue::String(b));
    EXPECT_FALSE(Value("url2").has_value());
}

TEST_F(MediaUpdateTest, ADeleteThenAnAddInOneFeedReactivatesTheSlot) {
    const std::string a = "http://media.example/a.png";
    http_.ServeBody(a, Png(1));
    RunUpdate(Feed({Add(a)}));
    // The delete marks slot 0 inactive during the run, so the add that follows sees a withdrawn
    // address and fetches it again into the same slot.
    RunUpdate(Feed({Delete(a), Add(a)}));
    EXPECT_EQ(Fetches(a), 2);
    EXPECT_EQ(items_.ItemCount(), 2);
    EXPECT_EQ(Value("active0"), RegistryValue::Dword(1));
    EXPECT_FALSE(Value("url1").has_value());
}

TEST_F(MediaUpdateTest, AnAddThenADeleteOfANewAddressKeepsTheItem) {
    const std::string a = "http://media.example/a.png";
    http_.ServeBody(a, Png(1));
    // The known list is the one from the start of the run: the delete finds nothing to do.
    RunUpdate(Feed({Add(a), Delete(a)}));
    EXPECT_EQ(items_.ItemCount(), 1);
    EXPECT_EQ(Value("active0"), RegistryValue::Dword(1));
    // A later run knows it and withdraws it.
    RunUpdate(Feed({Delete(a)}));
    EXPECT_EQ(Value("active0"), RegistryValue::Dword(0));
    EXPECT_EQ(items_.ItemCount(), 1);
}

TEST_F(MediaUpdateTest, AddressesEndingInOneFileNameGetPrefixedNames) {
    // All three end in pic.png, the third after a backslash, which also counts as a separator.
    const std::vector<std::string> urls = {"http://a.example/x/pic.png", "http://b.example/pic.png",
                                           "http://c.example/y\\pic.png"};
    for (size_t i = 0; i < urls.size(); ++i) {
        // Distinct contents per address show that each file got its own download.
        http_.ServeBody(urls[i], Png(static_cast<int32_t>(i) * 50));
    }
    RunUpdate(Feed({Add(urls[0]), Add(urls[1]), Add(urls[2])}));
    // The first keeps the name; each clash is retried with a number in front, counting from 0
    // until the name is free.
    const std::vector<std::string> names = {"pic.png", "0pic.png", "1pic.png"};
    ASSERT_EQ(items_.ItemCount(), 3);
    for (size_t i = 0; i < names.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        EXPECT_EQ(items_.Extra(index).LocalFile, Folder() + names[i]);
        Bytes stored = testing::ReadFile(Folder() + names[i]);
        EXPECT_EQ(std::string(stored.begin(), stored.end()), Png(index * 50)) << names[i];
        EXPECT_EQ(Value("fname" + std::to_string(i)), RegistryValue::String(names[i]));
        EXPECT_EQ(Value("url" + std::to_string(i)), RegistryValue::String(urls[i]));
    }
}

// A missing attribute and exactly "no" set a caption flag; any other value, "yes" included,
// clears it.
TEST_F(MediaUpdateTest, CaptionFlags) {
    struct Case {
        std::string attribute;
        bool bold;
    };
    // An empty string leaves the bold attribute out.
    const Case cases[] = {{"", true}, {"bold=\"no\"", true}, {"bold=\"yes\"", false}};
    std::vector<std::string> feed;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string url = "http://media.example/" + std::to_string(i) + ".png";
        http_.ServeBody(url, Png(1));
        feed.push_back(Add(url, cases[i].attribute));
    }
    RunUpdate(Feed(feed));
    ASSERT_EQ(items_.ItemCount(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        EXPECT_EQ((items_.Item(index).FontStyle & font_style::kBold) != 0, cases[i].bold)
            << cases[i].attribute;
        EXPECT_EQ(Value("fontbold" + std::to_string(i)), RegistryValue::Dword(cases[i].bold))
            << cases[i].attribute;
    }
}

TEST_F(MediaUpdateTest, AFeedThatBreaksOffKeepsTheCommandsBeforeIt) {
    const std::string a = "http://media.example/a.png";
    const std::string b = "http://media.example/b.png";
    http_.ServeBody(a, Png(1));
    http_.ServeBody(b, Png(2));
    const std::string full = Feed({Add(a), Add(b), Add("http://media.example/cut-here.png")});
    // The feed is cut inside the third item's address, so the XML breaks off there.
    RunUpdate(full.substr(0, full.find("cut-here")));
    // The run reports a feed error yet keeps the two adds read before the break.
    EXPECT_TRUE(feedError_);
    ASSERT_EQ(items_.ItemCount(), 2);
    EXPECT_EQ(items_.Extra(1).LocalFile, Folder() + "b.png");
    // Feed, a and b: the broken item was never requested.
    EXPECT_EQ(http_.Requests().size(), 3u);
}

TEST_F(MediaUpdateTest, FeedsThatAddNothing) {
    struct Case {
        const char* name;
        std::string body;
        int32_t status;
    };
    const std::string add = Add("http://media.example/a.png");
    // Each body holds an add that would succeed if it were read.
    const Case cases[] = {
        {"not XML", "this is not a feed " + add, 200},
        {"another root", "<feed>" + add + "</feed>", 200},
        {"an error status", Feed({add}), 404},
        {"nothing", "", 200},
    };
    http_.ServeBody("http://media.example/a.png", Png(1));
    for (const Case& c : cases) {
        http_.ServeBody(kFeedUrl, c.body, c.status);
        RunServedUpdate();
        EXPECT_TRUE(feedError_) << c.name;
    }
    // A failed feed adds no item, fetches no picture, and creates neither the registry key nor the
    // folder.
    EXPECT_EQ(items_.ItemCount(), 0);
    EXPECT_EQ(Fetches("http://media.example/a.png"), 0);
    EXPECT_EQ(
        registry_.Open(RegistryRoot::CurrentUser, UpdatesKeyPath(kSaverName), KeyAccess::ReadOnly),
        nullptr);
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

// Whatever an address ends in, the file lands directly in the update folder under a name that
// every system keeps as it is.
TEST_F(MediaUpdateTest, HostileAddressesGiveSafeNamesInsideTheFolder) {
    struct Case {
        std::string url;
        std::string name;
    };
    // ".." becomes "_"; the bare "/" address has an empty name, also "_", and takes "0_" because
    // "_" is already used. Backslash separators leave only "up.png", and reserved device names get
    // a leading "_" even before an extension, while com10 is not one. Trailing dots go, and ?, :,
    // * and | become "_". A 304-character name is cut to 200, keeping ".png".
    const Case cases[] = {
        {"http://h.example/..", "_"},
        {"http://h.example/", "0_"},
        {"http://h.example/a\\..\\..\\..\\up.png", "up.png"},
        {"http://h.example/CON.png", "_CON.png"},
        {"http://h.example/nul", "_nul"},
        {"http://h.example/lpt9.tar.png", "_lpt9.tar.png"},
        {"http://h.example/com10.png", "com10.png"},
        {"http://h.example/trail.png...", "trail.png"},
        {"http://h.example/get?f=x:y*z|w.png", "get_f=x_y_z_w.png"},
        {"http://h.example/" + std::string(300, 'n') + ".png", std::string(196, 'n') + ".png"},
    };
    std::vector<std::string> feed;
    for (const Case& c : cases) {
        http_.ServeBody(c.url, Png(1));
        feed.push_back(Add(c.url));
    }
    RunUpdate(Feed(feed));
    ASSERT_EQ(items_.ItemCount(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& file = items_.Extra(static_cast<int32_t>(i)).LocalFile;
        EXPECT_EQ(file, Folder() + cases[i].name) << cases[i].url;
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << cases[i].url;
    }
    // Ten distinct files: no two addresses collapsed into one.
    EXPECT_EQ(FilesInFolder().size(), std::size(cases));
}

TEST(SafeFileName, NamesNoSystemMisreads) {
    struct Case {
        std::string name;
        std::string safe;
    };
    // Names are cut to 200 characters, keeping an extension that fits; a 31-character extension is
    // dropped and the stem alone is cut. Device names match regardless of case and even with a
    // trailing space or an extension, while longer names such as console, or a bare LPT, are not
    // devices. Leading spaces stay, trailing dots and spaces go, control characters and DEL become
    // "_", and a name that ends up empty becomes "_".
    const Case cases[] = {
        {"plain.jpg", "plain.jpg"},
        {"a/b\\c:d*e?f\"g<h>i|j.jpg", "a_b_c_d_e_f_g_h_i_j.jpg"},
        {std::string("nl\ncr\rdel\x7F.jpg"), "nl_cr_del_.jpg"},
        {"", "_"},
        {".", "_"},
        {"..", "_"},
        {". .", "_"},
        {"name. . ", "name"},
        {" lead.jpg", " lead.jpg"},
        {"con", "_con"},
        {"CON .txt", "_CON .txt"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"prn.", "_prn"},
        {"COM1", "_COM1"},
        {"com0.jpg", "_com0.jpg"},
        {"conin$", "_conin$"},
        {"console.jpg", "console.jpg"},
        {"LPT", "LPT"},
        {std::string(250, 'x') + ".jpeg", std::string(195, 'x') + ".jpeg"},
        {std::string(250, 'x') + "." + std::string(30, 'e'), std::string(200, 'x')},
        // The cut may end a name on a dot, and a device name's "_" must fit too.
        {std::string(199, 'x') + ". " + std::string(30, 'e'), std::string(199, 'x')},
        {"CON." + std::string(300, 'y'), "_CON." + std::string(195, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
    }
}

TEST_F(MediaUpdateTest, APictureThatDoesNotDecodeIsKeptButNotAdded) {
    http_.ServeBody("http://media.example/bad.png", "not a picture at all");
    // Movies are not decoded here; their players check them.
    http_.ServeBody("http://media.example/clip.avi", "RIFF and then some");
    RunUpdate(Feed({Add("http://media.example/bad.png"), Add("http://media.example/clip.avi")}));
    // Both files stay in the folder, but only the movie becomes an item; slots are numbered by
    // added items, so it takes slot 0.
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"bad.png", "clip.avi"}));
    ASSERT_EQ(items_.ItemCount(), 1);
    EXPECT_EQ(items_.Item(0).Ext, ".avi");
    EXPECT_EQ(Value("url0"), RegistryValue::String("http://media.example/clip.avi"));
    EXPECT_FALSE(Value("url1").has_value());
}

TEST_F(MediaUpdateTest, ADownloadThatFailsLeavesNoFile) {
    // A server error, a body over the 1000-byte per-item cap, a redirect to a file address and an
    // empty body each fail their download.
    http_.ServeBody("http://media.example/error.png", Png(1), 500);
    http_.ServeBody("http://media.example/large.avi", std::string(2000, 'v'));
    http_.ServeRedirect("http://media.example/away.png", "file:///etc/passwd");
    http_.ServeBody("http://media.example/empty.png", "");
    // The first limit is the per-item cap, the second the total for the run.
    RunUpdate(Feed({Add("http://media.example/error.png"), Add("http://media.example/large.avi"),
                    Add("http://media.example/away.png"), Add("http://media.example/empty.png")}),
              {1000, kMaxUpdateRunBytes});
    EXPECT_EQ(items_.ItemCount(), 0);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{});
    EXPECT_FALSE(Value("url0").has_value());
}

TEST_F(MediaUpdateTest, ARunFetchesNoMoreThanItsTotalCap) {
    for (const char* name : {"a", "b", "c", "d"}) {
        // a, b and c are 600 bytes each, d is 100.
        http_.ServeBody(std::string("http://media.example/") + name + ".avi",
                        std::string(name[0] == 'd' ? 100 : 600, name[0]));
    }
    // 1000 bytes per item and 1500 in all: after a and b only 300 remain.
    RunUpdate(Feed({Add("http://media.example/a.avi"), Add("http://media.example/b.avi"),
                    Add("http://media.example/c.avi"), Add("http://media.example/d.avi")}),
              {1000, 1500});
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"a.avi", "b.avi"}));
    EXPECT_EQ(items_.ItemCount(), 2);
    std::vector<HttpRequest> requests = http_.Requests();
    // The feed and three items; d is never asked for.
    ASSERT_EQ(requests.size(), 4u);
    // The third may fetch only what is left; what it fetched before the cut counts too, and
    // nothing is left for the fourth.
    EXPECT_EQ(requests[3].url, "http://media.example/c.avi");
    EXPECT_EQ(requests[3].maxBytes, 300u);
    EXPECT_EQ(Fetches("http://media.example/d.avi"), 0);
}

TEST_F(MediaUpdateTest, TheNextStartAddsActiveItemsAndSkipsWithdrawnOnes) {
    const std::vector<std::string> urls = {
        "http://media.example/a.png", "http://media.example/b.png", "http://media.example/c.avi",
        "http://media.example/d.png", "http://media.example/e.png"};
    for (const std::string& url : urls) {
        http_.ServeBody(url, Png(3));
    }
    // a sets bold="yes", a colour, label position "center" and stretch sizing; c turns the shadow
    // off.
    RunUpdate(Feed({Add(urls[0], "bold=\"yes\" fontcolor=\"#102030\" labelposition=\"center\"",
                        "<imagesize>stretch</imagesize>"),
                    Add(urls[1]), Add(urls[2], "shadow=\"no\""), Add(urls[3]), Add(urls[4])}));
    ASSERT_EQ(items_.ItemCount(), 5);
    // Withdraws b, which holds slot 1.
    RunUpdate(Feed({Delete(urls[1])}));
    // c's file has gone; reading stops at e's slot, which lacks its "active" value.
    std::filesystem::remove(items_.Extra(2).LocalFile);
    {
        std::unique_ptr<RegistryKey> key = registry_.Open(
            RegistryRoot::CurrentUser, UpdatesKeyPath(kSaverName), KeyAccess::CreateIfMissing);
        ASSERT_NE(key, nullptr);
        key->Delete("active4");
        key->Flush();
    }

    ItemTable next;
    // The next start's table already holds one package item, so earlier updates are appended from
    // index 1.
    next.Assign({ShowItem{}});
    AddEarlierUpdates(registry_, kSaverName, next);
    // Only a and d come back: b is withdrawn and c's file is gone.
    ASSERT_EQ(next.ItemCount(), 3);
    EXPECT_EQ(next.Item(1), items_.Item(0));
    EXPECT_EQ(next.Extra(1).LocalFile, items_.Extra(0).LocalFile);
    EXPECT_EQ(next.Item(2), items_.Item(3));
    EXPECT_EQ(next.Extra(2).LocalFile, items_.Extra(3).LocalFile);
    // "yes" clears bold; a missing attribute sets italic.
    EXPECT_EQ(next.Item(1).FontStyle, font_style::kItalic);
    // "stretch" gives size mode 1 and "center" gives label position 6.
    EXPECT_EQ(next.Item(1).SizeMode, 1);
    EXPECT_EQ(next.Item(1).LabelPosition, 6);
}

// The real download path: the HTTP client against a server on this machine.
TEST(MediaUpdateLoopback, DownloadsWithTheRealClient) {
    testing::LoopbackHttpServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    server.ServeBody("/pics/sea.png", Png(7));
    // Neither the endless body nor the unserved address below leaves a file or an item.
    server.ServeEndless("/endless.avi");
    server.ServeBody("/feed.xml",
                     Feed({Add(server.Url("/pics/sea.png")), Add(server.Url("/endless.avi")),
                           Add(server.Url("/missing.png"))}));
    TempFolder temp;
    HeadlessShell shell(temp.File("saver.scr"), temp.Path().string());
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    ItemTable items;
    InlineWorkerLoop loop;
    CurlHttp http;
    const std::string folder =
        (temp.Path() / "appdata" / "glimmerbox" / kSaverFolder).string() + "/";
    {
        // Scoping the update ends it before the table and the folder are inspected; 64 << 10 is
        // 65536 bytes per item, far above the small PNG.
        MediaUpdate update(loop, http,
                           {registry, kSaverName, MediaUpdateFolder(shell, kSaverName), items},
                           {64 << 10, kMaxUpdateRunBytes});
        update.StartMediaUpdate(server.Url("/feed.xml"));
        loop.ProcessPending();
        EXPECT_TRUE(update.Thread()->Finished());
        EXPECT_FALSE(update.Thread()->Error());
    }
    ASSERT_EQ(items.ItemCount(), 1);
    EXPECT_EQ(items.Extra(0).LocalFile, folder + "sea.png");
    Bytes stored = testing::ReadFile(folder + "sea.png");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), Png(7));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"sea.png"});
    std::vector<testing::LoopbackRequest> requests = server.Requests();
    // The feed plus one request for each of the three addresses.
    ASSERT_EQ(requests.size(), 4u);
    for (const testing::LoopbackRequest& request : requests) {
        EXPECT_EQ(request.userAgent, kUpdateUserAgent);
    }
}

}  // namespace
}  // namespace glimmerbox
