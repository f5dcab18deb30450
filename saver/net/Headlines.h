#pragma once
// The headlines of the ticker box: the feed addresses, one feed read into a batch, the merge of
// batches into the display order and the rotation through it. The reader thread does the
// reading; merging and taking happen on the main thread, which alone owns the list.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"
#include "saver/net/FeedParser.h"

namespace glimmerbox {

constexpr std::string_view kRssUserAgent = "Glimmerbox 5.0; RSS reader";
constexpr uint32_t kRssReadTimeoutMs = 10000;
constexpr int32_t kRssMaxRedirects = 5;
// A feed that keeps trickling is given up after this long, so one slow server cannot hold the
// reader (and the feeds after it) for the whole show.
constexpr uint32_t kRssTotalTimeoutMs = 60000;

struct TRssItem {
    std::string Title;
    std::string Description;
    std::string Link;
    double PubDate = 0;
    bool Shown = false;
    int32_t FeedIndex = 0;
    int32_t ItemIndex = 0;

    bool operator==(const TRssItem&) const = default;
};
using TRssItems = std::vector<TRssItem>;

// From RssOrder: 0 is newest first, any other value the position within the feeds.
enum class HeadlineOrder { NewestFirst, FeedOrder };
HeadlineOrder HeadlineOrderOf(int32_t rssOrder);

struct FeedAddress {
    int32_t feedIndex = 0;  // the 0-based line in the address list
    std::string url;
};

// One address per line (CR LF, LF or CR), trimmed. Empty lines are feeds that cannot be read:
// they are left out, and the lines after them keep their own indexes.
std::vector<FeedAddress> SplitFeedUrls(std::string_view rssUrls);

// One headline per item in document order, not yet shown.
TRssItems MakeBatch(const ParsedFeed& feed, int32_t feedIndex);

// Fetches one feed with the reader's request (user agent, time-outs, redirects, size cap) and
// parses it; nothing when either fails or `cancel` is set meanwhile. Items without a date get
// `parsedAt`. Blocks the calling worker.
std::optional<TRssItems> ReadFeed(Http& http, const FeedAddress& address,
                                  const std::atomic<bool>* cancel, double parsedAt);

// The display order of all headlines received so far.
class Headlines {
  public:
    explicit Headlines(HeadlineOrder order) : order_(order) {}

    // Each item goes before the first headline it sorts ahead of: a later date when newest
    // first, a smaller position within its feed in feed order. Equal ones keep their arrival
    // order, so in feed order several feeds interleave: every feed's first item, then every
    // feed's second. If the merge cannot complete the list is emptied.
    void Merge(const TRssItems& batch);
    // The first headline not yet shown in this cycle, marked shown; when all have been shown
    // a new cycle starts at the first. Nothing while the list is empty.
    std::optional<TRssItem> TakeNext();

    const TRssItems& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

  private:
    HeadlineOrder order_;
    TRssItems items_;
};

}  // namespace glimmerbox
