/*
 * Links the feed reader to the ticker. SplitFeedUrls numbers the address lines, ReadFeed fetches
 * and parses one address into a batch tagged with that number, and Headlines merges each batch
 * into one ordered list and hands the items out in rotation.
 */
#include "saver/net/Headlines.h"

#include <algorithm>
#include <new>

#include "common/TextUtil.h"

namespace glimmerbox {

HeadlineOrder HeadlineOrderOf(int32_t rssOrder) {
    return rssOrder == 0 ? HeadlineOrder::NewestFirst : HeadlineOrder::FeedOrder;
}

std::vector<FeedAddress> SplitFeedUrls(std::string_view rssUrls) {
    std::vector<FeedAddress> addresses;
    int32_t line = 0;
    size_t start = 0;
    while (start <= rssUrls.size()) {
        size_t end = rssUrls.find_first_of("\r\n", start);
        std::string_view text = rssUrls.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string url = Trim(text);
        if (!url.empty()) {
            addresses.push_back({line, std::move(url)});
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + (rssUrls.substr(end, 2) == "\r\n" ? 2 : 1);
        ++line;
    }
    return addresses;
}

TRssItems MakeBatch(const ParsedFeed& feed, int32_t feedIndex) {
    TRssItems batch;
    batch.reserve(feed.items.size());
    for (size_t i = 0; i < feed.items.size(); ++i) {
        const FeedItem& item = feed.items[i];
        // ItemIndex is the position within the feed, which is the key of feed order.
        batch.push_back(TRssItem{item.title, item.description, item.link, item.pubDate, false,
                                 feedIndex, static_cast<int32_t>(i)});
    }
    return batch;
}

std::optional<TRssItems> ReadFeed(Http& http, const FeedAddress& address,
                                  const std::atomic<bool>* cancel, double parsedAt) {
    HttpRequest request;
    request.url = address.url;
    request.userAgent = std::string(kRssUserAgent);
    request.timeoutMs = kRssReadTimeoutMs;
    request.totalTimeoutMs = kRssTotalTimeoutMs;
    request.maxRedirects = kRssMaxRedirects;
    request.maxBytes = kMaxFeedBytes;
    HttpResponse response = http.Get(request, cancel);
    // A response that arrives after cancel was set is dropped, even when it succeeded.
    if (!response.ok || (cancel != nullptr && cancel->load())) {
        return std::nullopt;
    }
    std::optional<ParsedFeed> feed = ParseFeed(response.body, parsedAt);
    if (!feed) {
        return std::nullopt;
    }
    return MakeBatch(*feed, address.feedIndex);
}

void Headlines::Merge(const TRssItems& batch) {
    try {
        items_.reserve(items_.size() + batch.size());
        for (const TRssItem& item : batch) {
            // The end of the list stands for the free slots the classic merge appends: every
            // item sorts ahead of them.
            auto before = std::find_if(items_.begin(), items_.end(), [&](const TRssItem& other) {
                return order_ == HeadlineOrder::NewestFirst ? item.PubDate > other.PubDate
                                                            : item.ItemIndex < other.ItemIndex;
            });
            items_.insert(before, item);
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure partway through leaves no half-merged list behind.
        items_.clear();
    }
}

std::optional<TRssItem> Headlines::TakeNext() {
    if (items_.empty()) {
        return std::nullopt;
    }
    auto next = std::find_if(items_.begin(), items_.end(),
                             [](const TRssItem& item) { return !item.Shown; });
    if (next == items_.end()) {
        for (TRssItem& item : items_) {
            item.Shown = false;
        }
        next = items_.begin();
    }
    next->Shown = true;
    // A copy is returned; the stored item keeps its Shown mark.
    return *next;
}

}  // namespace glimmerbox
