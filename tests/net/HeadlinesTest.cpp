/*
 * Tests headline reading: ParseFeed parses fixture feeds at a fixed time, MakeBatch tags them with
 * a feed index, and a Headlines list merges them either by position within each feed or newest
 * first. Items gives the merged order, and TakeNext hands out headlines one by one, wrapping back
 * to the start. The file also covers splitting the feed address list and mapping a stored number
 * to an order. ReadFeed fetches through the headless HTTP fake; there every failure yields no
 * batch, and every request carries the reader's fixed limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/headless/HeadlessHttp.h"
#include "platform/headless/VirtualClock.h"
#include "saver/net/Headlines.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

// Passed as the parse time to every ParseFeed call, so the results do not depend on when the test
// runs.
constexpr double kParsedAt = 45000.0;

std::string Fixture(const std::string& name) {
    Bytes bytes = testing::ReadFile(std::string(GLIMMERBOX_FEED_DATA_DIR) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// A parse failure is reported against the fixture name and gives an empty batch, so the test goes
// on and fails on its own checks.
TRssItems FixtureBatch(const std::string& name, int32_t feedIndex) {
    std::optional<ParsedFeed> feed = ParseFeed(Fixture(name), kParsedAt);
    EXPECT_TRUE(feed.has_value()) << name;
    return feed ? MakeBatch(*feed, feedIndex) : TRssItems{};
}

std::vector<std::string> Titles(const TRssItems& items) {
    std::vector<std::string> titles;
    for (const TRssItem& item : items) {
        titles.push_back(item.Title);
    }
    return titles;
}

// Feed 0 is rss2.xml (A1 to A3), feed 1 atom.xml (B1 to B3). Their dates interleave, and
// A2's zone puts it after B2 although its local time is earlier.
const std::string kA1 = "Ferry runs again";
// The literal is split after the escape because a hex escape takes every following hex digit;
// written together, the 5 would join it.
const std::string kA2 =
    "Caf\xE9 opens \x80"
    "5 menu ?";
const std::string kA3 = "Lighthouse repainted";
// The expected title keeps the entity text itself, not angle brackets.
const std::string kB1 = "Snow &lt;b&gt;tonight&lt;/b&gt;";
const std::string kB2 = "Fog in the morning";
const std::string kB3 = "Dry week ahead";

TEST(Headlines, MergesTwoFeedsInEitherOrder) {
    struct Case {
        HeadlineOrder order;
        std::vector<std::string> expected;
    };
    // Feed order takes position 0 of each feed, then position 1 and so on, with feed 0 before feed
    // 1 at each position; newest first puts B1 ahead of A1 by date.
    const Case cases[] = {
        {HeadlineOrder::FeedOrder, {kA1, kB1, kA2, kB2, kA3, kB3}},
        {HeadlineOrder::NewestFirst, {kB1, kA1, kA2, kB2, kA3, kB3}},
    };
    for (const Case& c : cases) {
        Headlines headlines(c.order);
        headlines.Merge(FixtureBatch("rss2.xml", 0));
        headlines.Merge(FixtureBatch("atom.xml", 1));
        EXPECT_EQ(Titles(headlines.Items()), c.expected);
        std::vector<std::string> shown;
        // Seven takes from six headlines, so the last take shows the wrap back to the start.
        for (int i = 0; i < 7; ++i) {
            std::optional<TRssItem> next = headlines.TakeNext();
            ASSERT_TRUE(next);
            shown.push_back(next->Title);
        }
        // After the last headline the first comes again.
        std::vector<std::string> expected = c.expected;
        expected.push_back(c.expected[0]);
        EXPECT_EQ(shown, expected);
    }
}

TEST(Headlines, EqualDatesAndPositionsKeepArrivalOrder) {
    // Builds an item from its title, date, feed and position, with both other strings empty and
    // not yet shown.
    auto item = [](std::string title, double date, int32_t feed, int32_t index) {
        return TRssItem{std::move(title), "", "", date, false, feed, index};
    };
    Headlines newest(HeadlineOrder::NewestFirst);
    newest.Merge({item("a", 10, 0, 0), item("b", 10, 0, 1)});
    newest.Merge({item("c", 10, 1, 0), item("d", 11, 1, 1)});
    // d is newest; a, b and c share date 10 and keep the order in which they were merged.
    EXPECT_EQ(Titles(newest.Items()), (std::vector<std::string>{"d", "a", "b", "c"}));

    Headlines feedOrder(HeadlineOrder::FeedOrder);
    feedOrder.Merge({item("a0", 0, 0, 0), item("a1", 0, 0, 1)});
    feedOrder.Merge({item("b0", 0, 1, 0), item("b1", 0, 1, 1), item("b2", 0, 1, 2)});
    feedOrder.Merge({item("c0", 0, 2, 0)});
    // At each position the feeds follow their feed index; a feed with no item at a position is
    // skipped, so b2 ends the list.
    EXPECT_EQ(Titles(feedOrder.Items()),
              (std::vector<std::string>{"a0", "b0", "c0", "a1", "b1", "b2"}));
}

TEST(Headlines, ANewerArrivalIsShownNextAndNothingBeforeTheFirstFeed) {
    Headlines headlines(HeadlineOrder::NewestFirst);
    // Before any merge there is nothing to show.
    EXPECT_FALSE(headlines.TakeNext().has_value());
    headlines.Merge(FixtureBatch("rss2.xml", 0));
    EXPECT_EQ(headlines.TakeNext()->Title, kA1);
    EXPECT_EQ(headlines.TakeNext()->Title, kA2);
    headlines.Merge(FixtureBatch("atom.xml", 1));
    // B1 sorts before the headlines already shown and has not been shown itself.
    EXPECT_EQ(headlines.TakeNext()->Title, kB1);
    EXPECT_EQ(headlines.TakeNext()->Title, kB2);
}

TEST(Headlines, BatchesCarryTheirFeedAndPosition) {
    // Feed index 4 is arbitrary: the batch carries whatever index it is given, while ItemIndex
    // counts positions from 0.
    TRssItems batch = FixtureBatch("rss2.xml", 4);
    ASSERT_EQ(batch.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(batch[i].FeedIndex, 4);
        EXPECT_EQ(batch[i].ItemIndex, i);
        EXPECT_FALSE(batch[i].Shown);
    }
    // An item without a description keeps an empty one; the box shows its title alone.
    EXPECT_EQ(batch[2].Description, "");
}

TEST(Headlines, SplitsTheAddressListKeepingLineNumbers) {
    std::vector<FeedAddress> addresses =
        SplitFeedUrls("http://a/feed\r\n\r\n  http://b/feed  \nhttp://c/feed\r\t\r\n");
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ(addresses[0].feedIndex, 0);
    EXPECT_EQ(addresses[0].url, "http://a/feed");
    EXPECT_EQ(addresses[1].feedIndex, 2);
    EXPECT_EQ(addresses[1].url, "http://b/feed");
    EXPECT_EQ(addresses[2].feedIndex, 3);
    EXPECT_EQ(addresses[2].url, "http://c/feed");
    EXPECT_TRUE(SplitFeedUrls("").empty());
    EXPECT_TRUE(SplitFeedUrls("\r\n \n").empty());
    // Only 0 means newest first; 1 and out-of-range values such as -1 fall back to feed order.
    EXPECT_EQ(HeadlineOrderOf(0), HeadlineOrder::NewestFirst);
    EXPECT_EQ(HeadlineOrderOf(1), HeadlineOrder::FeedOrder);
    EXPECT_EQ(HeadlineOrderOf(-1), HeadlineOrder::FeedOrder);
}

TEST(Headlines, ReadFeedAsksAsTheReaderAndSkipsWhatFails) {
    VirtualClock clock;
    HeadlessHttp http(clock);
    // A 301 from http to https is followed, so a secure target is accepted after a plain one.
    http.ServeRedirect("http://news/feed", "https://news/feed.xml", 301);
    http.ServeBody("https://news/feed.xml", Fixture("rss2.xml"));
    http.ServeBody("http://news/missing", "", 404);
    http.ServeBody("http://news/page", "<html><body>no feed</body></html>");
    // One byte more than the reader's cap, which each request carries as maxBytes.
    http.ServeBody("http://news/huge", std::string(kMaxFeedBytes + 1, ' '));

    // The address's feed index, 2 here, is stamped on every item of the batch.
    std::optional<TRssItems> batch = ReadFeed(http, {2, "http://news/feed"}, nullptr, kParsedAt);
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->size(), 3u);
    EXPECT_EQ((*batch)[0].FeedIndex, 2);
    // An error status, a page that is not a feed, an oversized body, an unserved address and a
    // refused scheme all end in no batch rather than an error.
    for (const char* url : {"http://news/missing", "http://news/page", "http://news/huge",
                            "http://news/unknown", "file:///etc/passwd"}) {
        EXPECT_FALSE(ReadFeed(http, {0, url}, nullptr, kParsedAt).has_value()) << url;
    }
    // The flag is already set before the call, so the read gives no batch.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(ReadFeed(http, {0, "http://news/feed"}, &cancel, kParsedAt).has_value());

    std::vector<HttpRequest> requests = http.Requests();
    ASSERT_FALSE(requests.empty());
    // Every recorded request, failed ones included, carries the same user agent, the 10000 ms
    // time-out, the five-redirect limit and the size cap.
    for (const HttpRequest& request : requests) {
        EXPECT_EQ(request.userAgent, "Glimmerbox 5.0; RSS reader");
        EXPECT_EQ(request.timeoutMs, 10000u);
        EXPECT_EQ(request.maxRedirects, 5);
        EXPECT_EQ(request.maxBytes, kMaxFeedBytes);
    }
}

}  // namespace
}  // namespace glimmerbox
