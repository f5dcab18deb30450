/*
 * Tests ParseUpdateFeed, which turns an <items> document into TUpdateCommand records. Each record
 * holds a lower-cased command, a URL, a file name taken from that URL, and the caption and image
 * attributes, with an error flag for the whole document. The cases cover flag attributes, a
 * document cut at every byte, a fault inside an item, documents with another root or over the size
 * limit, how addresses and captions are encoded, and the FileNameOfUrl and SafeFileName helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "saver/net/UpdateFeed.h"

namespace glimmerbox {
namespace {

// The first item uses an upper-case command and every attribute. The <note> is not an item and
// must be skipped. The second item puts url before command, and the third has no url or caption.
const std::string kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<items>
  <item>
    <command>ADD</command>
    <url>http://media.example.org/pics/sunset.jpg</url>
    <caption labelposition="3" fontcolor="$00FF00" labelx="10" labely="20" fontbg="$000000"
             transparent="no" antialiased="yes" fontname="Verdana" fontsize="14"
             italic="NO" bold="">Sunset &amp; sea</caption>
    <imagesize position="random">fit</imagesize>
  </item>
  <note>not a command</note>
  <item>
    <url>http://media.example.org/old/rain.gif</url>
    <command>delete</command>
  </item>
  <item>
    <command>rename</command>
  </item>
</items>
)";

TEST(UpdateFeed, ReadsCommandsWithEveryAttribute) {
    UpdateFeed feed = ParseUpdateFeed(kFeed);
    EXPECT_FALSE(feed.error);
    ASSERT_EQ(feed.commands.size(), 3u);

    const TUpdateCommand& add = feed.commands[0];
    // Commands are lower-cased: "ADD" reads as "add".
    EXPECT_EQ(add.Command, "add");
    EXPECT_EQ(add.Url, "http://media.example.org/pics/sunset.jpg");
    // The last path segment of the URL.
    EXPECT_EQ(add.FileName, "sunset.jpg");
    const ItemAttributes& a = add.Attributes;
    // The entity is decoded: "&amp;" becomes "&".
    EXPECT_EQ(a.caption, "Sunset & sea");
    EXPECT_EQ(a.labelposition, "3");
    EXPECT_EQ(a.fontcolor, "$00FF00");
    EXPECT_EQ(a.labelx, "10");
    EXPECT_EQ(a.labely, "20");
    // The fontbg attribute is read into labelbg.
    EXPECT_EQ(a.labelbg, "$000000");
    EXPECT_EQ(a.fontname, "Verdana");
    EXPECT_EQ(a.fontsize, "14");
    EXPECT_EQ(a.imagesize, "fit");
    // The imagesize element's text gives the size and its position attribute gives imagepos.
    EXPECT_EQ(a.imagepos, "random");
    // Exactly "no" sets a flag, and so does a missing attribute; any other value clears it.
    EXPECT_TRUE(a.labeltransparent);
    EXPECT_FALSE(a.labelantialiased);
    EXPECT_TRUE(a.labelshadow);
    EXPECT_FALSE(a.fontitalic);
    EXPECT_FALSE(a.fontbold);
    EXPECT_TRUE(add.Data.empty());

    EXPECT_EQ(feed.commands[1].Command, "delete");
    EXPECT_EQ(feed.commands[1].FileName, "rain.gif");
    // Missing elements read as empty text; unknown words are kept for the thread to ignore.
    EXPECT_EQ(feed.commands[2].Command, "rename");
    EXPECT_EQ(feed.commands[2].Url, "");
    EXPECT_EQ(feed.commands[2].Attributes.caption, "");
    // The third item has no caption at all, so every flag reads as missing and is set.
    EXPECT_TRUE(feed.commands[2].Attributes.fontbold);
}

TEST(UpdateFeed, FlagValues) {
    struct Case {
        const char* attribute;
        bool bold;
    };
    // Only an absent attribute or exactly lowercase "no" gives true; "No", " no", an empty value
    // and "false" give false.
    const Case cases[] = {
        {"", true},
        {"bold=\"no\"", true},
        {"bold=\"yes\"", false},
        {"bold=\"No\"", false},
        {"bold=\" no\"", false},
        {"bold=\"\"", false},
        {"bold=\"false\"", false},
    };
    for (const Case& c : cases) {
        UpdateFeed feed = ParseUpdateFeed(std::string("<items><item><caption ") + c.attribute +
                                          ">x</caption></item></items>");
        ASSERT_EQ(feed.commands.size(), 1u) << c.attribute;
        EXPECT_EQ(feed.commands[0].Attributes.fontbold, c.bold) << c.attribute;
    }
}

// Cut anywhere, a feed yields the commands complete before the cut and never a command whose
// address was cut short.
TEST(UpdateFeed, AFeedThatBreaksOffKeepsOnlyCompleteCommands) {
    UpdateFeed full = ParseUpdateFeed(kFeed);
    ASSERT_EQ(full.commands.size(), 3u);
    // The position just past the second item's closing tag, where 7 is the length of "</item>".
    size_t afterSecond = kFeed.find("</item>", kFeed.find("rain.gif")) + 7;
    for (size_t cut = 0; cut < kFeed.size(); ++cut) {
        UpdateFeed part = ParseUpdateFeed(kFeed.substr(0, cut));
        // A prefix never yields more commands than the whole feed, nor different ones.
        ASSERT_LE(part.commands.size(), full.commands.size()) << cut;
        for (size_t i = 0; i < part.commands.size(); ++i) {
            EXPECT_EQ(part.commands[i].Url, full.commands[i].Url) << cut;
            EXPECT_EQ(part.commands[i].Command, full.commands[i].Command) << cut;
            EXPECT_EQ(part.commands[i].Attributes.caption, full.commands[i].Attributes.caption)
                << cut;
        }
        // Once the second item has closed, both of the first two commands must be present.
        if (cut >= afterSecond) {
            EXPECT_GE(part.commands.size(), 2u) << cut;
        }
        // Any cut before the end of "</items>" (8 characters) leaves the document unfinished and
        // sets the error flag.
        if (cut < kFeed.find("</items>") + 8) {
            EXPECT_TRUE(part.error) << cut;
        }
    }
}

TEST(UpdateFeed, AFaultInsideAnItemDropsItAndWhatFollows) {
    UpdateFeed feed = ParseUpdateFeed(
        "<items><item><url>http://a/1.jpg</url></item><item><url>http://a/2.jpg</url>"
        "<caption bold=>x</caption></item><item><url>http://a/3.jpg</url></item></items>");
    EXPECT_TRUE(feed.error);
    ASSERT_EQ(feed.commands.size(), 1u);
    EXPECT_EQ(feed.commands[0].Url, "http://a/1.jpg");
}

TEST(UpdateFeed, RefusesOtherDocuments) {
    // In order: empty input, text that is not XML, a wrong root, a namespaced root, and a document
    // just over kMaxUpdateFeedBytes. Each gives no commands and the error flag.
    const std::string cases[] = {
        "",
        "no xml",
        "<feed><item><command>add</command></item></feed>",
        "<x:items xmlns:x=\"urn:x\"><item><command>add</command></item></x:items>",
        std::string("<items>") + std::string(kMaxUpdateFeedBytes, ' ') + "</items>",
    };
    for (const std::string& document : cases) {
        UpdateFeed feed = ParseUpdateFeed(document);
        EXPECT_TRUE(feed.commands.empty()) << document.substr(0, 40);
        EXPECT_TRUE(feed.error) << document.substr(0, 40);
    }
    // An empty self-closing root is valid and gives no commands without error.
    UpdateFeed empty = ParseUpdateFeed("<items/>");
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.commands.empty());
}

TEST(UpdateFeed, AddressesAndTextsInTheShowsEncoding) {
    UpdateFeed feed = ParseUpdateFeed(
        "<items><item><url>\n  http://media.example.org/f\xC3\xBCr alle.jpg  </url>"
        "<caption>F\xC3\xBCr alle \xE2\x82\xAC \xE4\xB8\xAD</caption></item></items>");
    ASSERT_EQ(feed.commands.size(), 1u);
    EXPECT_EQ(feed.commands[0].Url, "http://media.example.org/f%C3%BCr%20alle.jpg");
    EXPECT_EQ(feed.commands[0].FileName, "f%C3%BCr%20alle.jpg");
    // The caption moves to a single-byte encoding: ü becomes 0xFC, the euro sign 0x80, and a
    // character it cannot hold becomes '?'.
    EXPECT_EQ(feed.commands[0].Attributes.caption, "F\xFCr alle \x80 ?");
}

TEST(UpdateFeed, FileNames) {
    EXPECT_EQ(FileNameOfUrl("http://x/a/b.jpg"), "b.jpg");
    // Both slash and backslash split segments, even inside a query string, and a trailing slash
    // gives an empty name.
    EXPECT_EQ(FileNameOfUrl("http://x/a\\c.png"), "c.png");
    EXPECT_EQ(FileNameOfUrl("http://x/get?f=a/b.jpg"), "b.jpg");
    EXPECT_EQ(FileNameOfUrl("http://x/"), "");
    EXPECT_EQ(FileNameOfUrl("plain.jpg"), "plain.jpg");

    struct Case {
        std::string name;
        std::string safe;
    };
    const Case cases[] = {
        {"b.jpg", "b.jpg"},
        {"a:b*c?d\"e<f>g|h.jpg", "a_b_c_d_e_f_g_h.jpg"},
        {"tab\there.jpg", "tab_here.jpg"},
        {"", "_"},
        {".", "_"},
        {"..", "_"},
        {std::string(300, 'n') + ".jpg", std::string(196, 'n') + ".jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
    }
}

}  // namespace
}  // namespace glimmerbox
