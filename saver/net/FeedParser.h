#pragma once
// The feed parser of the headline box: RSS 0.9x and 2.0, RSS 1.0 (RDF), Atom 0.3 and 1.0, and
// the iTunes elements of podcast feeds, into one list of items. Document type declarations are
// skipped unread, so entities of a DTD, internal or external, are never expanded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

// Larger documents are not parsed at all; the reader also asks for no more than this.
constexpr size_t kMaxFeedBytes = 16u << 20;
// Items after this many in one feed are dropped: each one costs a merge into the headline list
// on the main thread.
constexpr size_t kMaxFeedItems = 1000;

enum class FeedFormat { Rss, Rdf, Atom };

// Texts are Windows-1252 bytes like all the show's texts.
struct FeedItem {
    std::string title;
    std::string description;  // often HTML
    std::string link;
    double pubDate = 0;  // a date-time value in UTC (FeedDate.h)
};

struct ParsedFeed {
    FeedFormat format = FeedFormat::Rss;
    std::vector<FeedItem> items;
};

// Nothing when the document is not well-formed XML, is too large, or is not one of the feed
// formats. Items without a (readable) date get `parsedAt`.
std::optional<ParsedFeed> ParseFeed(std::string_view document, double parsedAt);

}  // namespace glimmerbox
