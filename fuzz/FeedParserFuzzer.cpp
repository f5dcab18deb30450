// Feeds arbitrary bytes to the headline feed parser and merges what it yields into both
// headline orders, as the reader and the show would. Nothing may crash, hang or read out of
// bounds, and every text must respect the field limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "saver/net/FeedParser.h"
#include "saver/net/FeedText.h"
#include "saver/net/Headlines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    std::string_view document(reinterpret_cast<const char*>(data), size);
    std::optional<ParsedFeed> feed = ParseFeed(document, 45000.0);
    if (!feed) {
        return 0;
    }
    for (const FeedItem& item : feed->items) {
        if (item.title.size() > kMaxFeedFieldBytes ||
            item.description.size() > kMaxFeedFieldBytes ||
            item.link.size() > 3 * kMaxFeedFieldBytes) {
            std::abort();
        }
    }
    TRssItems batch = MakeBatch(*feed, 0);
    for (HeadlineOrder order : {HeadlineOrder::NewestFirst, HeadlineOrder::FeedOrder}) {
        Headlines headlines(order);
        headlines.Merge(batch);
        headlines.Merge(MakeBatch(*feed, 1));
        if (headlines.Items().size() != 2 * batch.size()) {
            std::abort();
        }
        for (size_t i = 0; i <= headlines.Items().size(); ++i) {
            headlines.TakeNext();
        }
    }
    return 0;
}
