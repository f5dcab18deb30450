/*
 * Tests feed date parsing and the feed parser. Dates are day counts from 1899-12-30, with the
 * fraction of a day as the time. Utc builds expected values through DateTimeFromLocal, and
 * ExpectSameMoment compares them to the millisecond. The parser tests read fixture files from
 * GLIMMERBOX_FEED_DATA_DIR or inline XML, and check the format found, item counts, per-item
 * fields, and fallbacks between alternative elements. They also check text conversion, refusal of
 * non-feeds, entities left unexpanded, and the size and count limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "saver/net/FeedDate.h"
#include "saver/net/FeedParser.h"
#include "saver/net/FeedText.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

// Day 45000 plus 6 hours (0.25 of a day). Items with no date of their own get this value as their
// pubDate, as the itunes and rss091 cases expect.
constexpr double kParsedAt = 45000.25;

// Returns the fixture's bytes as they are, with no conversion, so the parser sees exactly what the
// file holds.
std::string Fixture(const std::string& name) {
    Bytes bytes = testing::ReadFile(std::string(GLIMMERBOX_FEED_DATA_DIR) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The date-time value of a UTC moment.
double Utc(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
           int32_t second = 0, int32_t millisecond = 0) {
    return DateTimeFromLocal(LocalDateTime{year, month, day, hour, minute, second, millisecond, 0});
}

// Dates compare to the millisecond.
void ExpectSameMoment(double actual, double expected, const std::string& what) {
    // A day has 86400000 ms, so the difference in days times that must be under half a
    // millisecond.
    EXPECT_LT(std::fabs(actual - expected) * 86400000.0, 0.5) << what;
}

TEST(FeedDate, TheClassicEpochAndFraction) {
    // 1899-12-30 is day 0, so noon on 1900-01-01 is 2 days plus 0.5, or 2.5. Likewise, 18:00 adds
    // 0.75.
    EXPECT_EQ(Utc(1899, 12, 30), 0.0);
    EXPECT_EQ(Utc(1900, 1, 1, 12), 2.5);
    EXPECT_EQ(ParseIso8601Date("1900-01-01T18:00:00Z"), 2.75);
}

TEST(FeedDate, ReadsBothFormsWithTheirZones) {
    struct Case {
        const char* text;
        double expected;
    };
    // Each expected value is the UTC moment. For example, 04:00 at +0200 is 02:00, EDT adds 4
    // hours, PST adds 8, and -0130 turns 04:00 into 05:30. A two-digit year 02 becomes 2002. A
    // missing zone is taken as UTC, a missing day becomes day 1, and second 60 is held at 59.
    const Case cases[] = {
        {"Tue, 10 Jun 2003 04:00:00 GMT", Utc(2003, 6, 10, 4)},
        {"10 Jun 2003 04:00 +0200", Utc(2003, 6, 10, 2)},
        {"Sat, 07 Sep 2002 0:00:01 EDT", Utc(2002, 9, 7, 4, 0, 1)},
        {"Wed, 02 Oct 02 08:00:00 PST", Utc(2002, 10, 2, 16)},
        {"Tue, 10 June 2003 04:00:00 -0130", Utc(2003, 6, 10, 5, 30)},
        {"Mon, 01 Jan 2024 00:30:00 +01:00", Utc(2023, 12, 31, 23, 30)},
        {"  Fri, 29 Feb 2008 12:00:00 Z (leap day)", Utc(2008, 2, 29, 12)},
        {"2003-12-13T18:30:02Z", Utc(2003, 12, 13, 18, 30, 2)},
        {"2003-12-13T18:30:02.25+01:00", Utc(2003, 12, 13, 17, 30, 2, 250)},
        {"2003-12-13T18:30-0500", Utc(2003, 12, 13, 23, 30)},
        {"2003-12-13 18:30:00", Utc(2003, 12, 13, 18, 30)},
        {"2003-12-13", Utc(2003, 12, 13)},
        {"2003-12", Utc(2003, 12, 1)},
        {"2016-12-31T23:59:60Z", Utc(2016, 12, 31, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        std::optional<double> date = ParseFeedDate(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        ExpectSameMoment(*date, c.expected, c.text);
    }
}

TEST(FeedDate, RefusesWhatIsNoDate) {
    // Each text must be refused: impossible days, unknown month or zone names, hours and offsets
    // out of range, trailing text, a bare hour, and year 0000.
    for (const char* text :
         {"", "yesterday", "31 Feb 2003 10:00 GMT", "10 Foo 2003 10:00 GMT", "2003-13-01",
          "2003-12-13T25:00Z", "2003-12-13T18:30:02+25:00", "Tue, 10 Jun 2003 04:00:00 XYZ",
          "2003-12-13T18:30:02Z trailing", "10 Jun 2003 4", "0000-01-01"}) {
        EXPECT_FALSE(ParseFeedDate(text).has_value()) << text;
    }
}

TEST(FeedParser, ReadsEveryFormat) {
    struct Case {
        const char* file;
        FeedFormat format;
        size_t count;
        FeedItem first;
    };
    // Only the first item of each fixture is compared in full. The Atom title keeps its escaped
    // tags as written, and the itunes and rss091 items, which have no date, take kParsedAt.
    const Case cases[] = {
        {"rss2.xml",
         FeedFormat::Rss,
         3,
         {"Ferry runs again", "<p>The <b>morning</b> ferry is back.</p>",
          "http://news.example.org/ferry", Utc(2024, 1, 2, 10)}},
        {"atom.xml",
         FeedFormat::Atom,
         3,
         {"Snow &lt;b&gt;tonight&lt;/b&gt;", "Ten centimetres expected.",
          "http://weather.example.org/snow", Utc(2024, 1, 3)}},
        {"rdf.xml",
         FeedFormat::Rdf,
         2,
         {"A field guide to moss", "Green and soft.", "http://library.example.org/b1",
          Utc(2023, 11, 5, 13, 20)}},
        {"itunes.xml",
         FeedFormat::Rss,
         2,
         {"Episode 12: Roses", "Everything about pruning roses.", "", kParsedAt}},
        {"rss091.xml",
         FeedFormat::Rss,
         1,
         {"Market on Saturday", "Stalls from 8 o'clock, cr\xEApes at noon.",
          "http://village.example.org/market", kParsedAt}},
    };
    for (const Case& c : cases) {
        std::optional<ParsedFeed> feed = ParseFeed(Fixture(c.file), kParsedAt);
        ASSERT_TRUE(feed.has_value()) << c.file;
        EXPECT_EQ(feed->format, c.format) << c.file;
        ASSERT_EQ(feed->items.size(), c.count) << c.file;
        const FeedItem& first = feed->items[0];
        EXPECT_EQ(first.title, c.first.title) << c.file;
        EXPECT_EQ(first.description, c.first.description) << c.file;
        EXPECT_EQ(first.link, c.first.link) << c.file;
        ExpectSameMoment(first.pubDate, c.first.pubDate, c.file);
    }
}

TEST(FeedParser, FillsFieldsFromTheirAlternatives) {
    std::optional<ParsedFeed> rss = ParseFeed(Fixture("rss2.xml"), kParsedAt);
    ASSERT_TRUE(rss);
    // UTF-8 becomes the show's Windows-1252; what it cannot hold becomes "?". The link comes
    // from a permanent guid, CDATA is text.
    EXPECT_EQ(rss->items[1].title,
              "Caf\xE9 opens \x80"
              "5 menu ?");
    EXPECT_EQ(rss->items[1].description, "A <i>new</i> caf\xE9");
    EXPECT_EQ(rss->items[1].link, "http://news.example.org/cafe");
    // 11:30 at -0100 becomes 12:30 UTC.
    ExpectSameMoment(rss->items[1].pubDate, Utc(2024, 1, 1, 12, 30), "offset -0100");
    // No description at all; the address is trimmed and its blank encoded.
    EXPECT_EQ(rss->items[2].description, "");
    EXPECT_EQ(rss->items[2].link, "http://news.example.org/light%20house");

    std::optional<ParsedFeed> atom = ParseFeed(Fixture("atom.xml"), kParsedAt);
    ASSERT_TRUE(atom);
    // XHTML content without its wrapping div, taken when there is no summary.
    EXPECT_EQ(atom->items[1].description, "Visibility <b>below</b> 50 m");
    EXPECT_EQ(atom->items[1].link, "http://weather.example.org/fog");
    // 12:00 at +02:00 becomes 10:00 UTC.
    ExpectSameMoment(atom->items[1].pubDate, Utc(2024, 1, 1, 10), "updated +02:00");
    ExpectSameMoment(atom->items[2].pubDate, Utc(2023, 12, 30, 8, 0, 0, 500), "fraction");

    std::optional<ParsedFeed> itunes = ParseFeed(Fixture("itunes.xml"), kParsedAt);
    ASSERT_TRUE(itunes);
    EXPECT_EQ(itunes->items[1].description, "<p>Turn it <b>weekly</b>.</p>");
    ExpectSameMoment(itunes->items[1].pubDate, Utc(2002, 10, 2, 16), "two-digit year");

    std::optional<ParsedFeed> rdf = ParseFeed(Fixture("rdf.xml"), kParsedAt);
    ASSERT_TRUE(rdf);
    // No link element: the item's rdf:about names it.
    EXPECT_EQ(rdf->items[1].link, "http://library.example.org/b2");
    ExpectSameMoment(rdf->items[1].pubDate, Utc(2023, 11, 4), "date only");
}

TEST(FeedParser, UnescapedMarkupInADescriptionStaysMarkup) {
    // The description holds an unescaped <b> element. Its inner markup is returned as written,
    // &amp; included, rather than being flattened to text.
    std::optional<ParsedFeed> feed = ParseFeed(
        "<rss><channel><item><title>T</title><description>a &amp; <b>bold</b> "
        "end</description></item></channel></rss>",
        kParsedAt);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->items[0].description, "a &amp; <b>bold</b> end");
}

TEST(FeedParser, ABillionLaughsCostsNothing) {
    // The fixture declares nested entities and an external one. The test passes only if the
    // references stay literal text and parsing still yields the one item.
    std::optional<ParsedFeed> feed = ParseFeed(Fixture("billion-laughs.xml"), kParsedAt);
    // No entity of the DTD is expanded, neither the laughs nor the external file: the
    // references stay as written.
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 1u);
    EXPECT_EQ(feed->items[0].title, "&lol9;");
    EXPECT_EQ(feed->items[0].description, "&secret;");
}

TEST(FeedParser, RefusesWhatIsNoFeed) {
    // Refused in order: empty input, text that is not XML, an HTML root, an unterminated document,
    // a feed missing its closing tag, and a document one root pair longer than kMaxFeedBytes.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<html><body><p>A web page</p></body></html>",
        "<rss><channel><item><title>cut off",
        "<?xml version=\"1.0\"?><feed><entry><title>x</title></entry>",
        std::string("<rss>") + std::string(kMaxFeedBytes, ' ') + "</rss>",
    };
    for (const std::string& document : cases) {
        EXPECT_FALSE(ParseFeed(document, kParsedAt).has_value()) << document.substr(0, 40);
    }
}

TEST(FeedParser, KeepsAtMostTheItemLimit) {
    std::string document = "<rss><channel>";
    // kMaxFeedItems + 5 items, titled by index. The kept items must be the first ones, so the last
    // kept title is kMaxFeedItems - 1.
    for (size_t i = 0; i < kMaxFeedItems + 5; ++i) {
        document += "<item><title>" + std::to_string(i) + "</title></item>";
    }
    document += "</channel></rss>";
    std::optional<ParsedFeed> feed = ParseFeed(document, kParsedAt);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), kMaxFeedItems);
    EXPECT_EQ(feed->items.back().title, std::to_string(kMaxFeedItems - 1));
}

TEST(FeedParser, ReadsDeclaredWindows1252AndCutsLongFields) {
    // The encoding is declared windows-1252, so the title's high bytes must come through
    // unchanged. The description is 100 bytes over the field limit.
    std::string document =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><rss><channel><item><title>\x93quoted"
        "\x94</title><description>" +
        std::string(kMaxFeedFieldBytes + 100, 'd') + "</description></item></channel></rss>";
    std::optional<ParsedFeed> feed = ParseFeed(document, kParsedAt);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->items[0].title, "\x93quoted\x94");
    // Overlong fields are cut to exactly kMaxFeedFieldBytes, not refused.
    EXPECT_EQ(feed->items[0].description.size(), kMaxFeedFieldBytes);
}

}  // namespace
}  // namespace glimmerbox
