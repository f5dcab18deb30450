#include "saver/net/FeedParser.h"

#include <pugixml.hpp>

#include <initializer_list>

#include "common/TextUtil.h"
#include "common/Windows1252.h"
#include "saver/net/FeedDate.h"
#include "saver/net/FeedText.h"

namespace glimmerbox {

namespace {

// The first child whose local name is one of `names`, trying the names in order; a child
// without a prefix wins over a prefixed one of the same name, so an item's own <title> is
// taken before a <media:title> beside it.
pugi::xml_node FindChild(const pugi::xml_node& parent,
                         std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        pugi::xml_node prefixed;
        for (pugi::xml_node child : parent.children()) {
            if (child.type() != pugi::node_element || LocalName(child) != name) {
                continue;
            }
            if (std::string_view(child.name()) == name) {
                return child;
            }
            if (!prefixed) {
                prefixed = child;
            }
        }
        if (prefixed) {
            return prefixed;
        }
    }
    return {};
}

std::string TextOf(const pugi::xml_node& element) {
    return element ? Utf8ToShowText(ElementText(element)) : std::string();
}

// Atom marks its text constructs with a type; XHTML content is wrapped in one <div>, which is
// not part of the text.
std::string AtomTextOf(const pugi::xml_node& element) {
    if (!element) {
        return {};
    }
    if (std::string_view(element.attribute("type").value()) == "xhtml") {
        pugi::xml_node div = FindChild(element, {"div"});
        if (div) {
            return Utf8ToShowText(ElementText(div));
        }
    }
    return TextOf(element);
}

double DateOf(const pugi::xml_node& item, std::initializer_list<std::string_view> names,
              double parsedAt) {
    for (std::string_view name : names) {
        pugi::xml_node element = FindChild(item, {name});
        if (element) {
            if (std::optional<double> date = ParseFeedDate(Trim(ElementText(element)))) {
                return *date;
            }
        }
    }
    return parsedAt;
}

// RSS and RDF items share their elements; the iTunes and content modules fill in what an item
// lacks.
FeedItem RssItem(const pugi::xml_node& item, double parsedAt) {
    FeedItem result;
    result.title = TextOf(FindChild(item, {"title"}));
    result.description = TextOf(FindChild(item, {"description", "encoded", "summary", "subtitle"}));
    pugi::xml_node link = FindChild(item, {"link"});
    std::string address = link ? ElementText(link) : std::string();
    if (Trim(address).empty() && link) {
        address = link.attribute("href").value();
    }
    if (Trim(address).empty()) {
        pugi::xml_node guid = FindChild(item, {"guid"});
        if (guid && !EqualsIgnoreCase(guid.attribute("isPermaLink").value(), "false")) {
            address = ElementText(guid);
        }
    }
    if (Trim(address).empty()) {
        address = item.attribute("rdf:about").value();
    }
    result.link = AddressFromFeed(address);
    result.pubDate = DateOf(item, {"pubDate", "date", "published", "updated"}, parsedAt);
    return result;
}

FeedItem AtomEntry(const pugi::xml_node& entry, double parsedAt) {
    FeedItem result;
    result.title = AtomTextOf(FindChild(entry, {"title"}));
    pugi::xml_node summary = FindChild(entry, {"summary"});
    pugi::xml_node content = FindChild(entry, {"content"});
    // The summary suits a headline box better than the whole article; content given only by
    // reference has no text to show.
    result.description = AtomTextOf(summary);
    if (result.description.empty() && content && !content.attribute("src")) {
        result.description = AtomTextOf(content);
    }
    pugi::xml_node chosen;
    for (pugi::xml_node link : entry.children()) {
        if (link.type() != pugi::node_element || LocalName(link) != "link") {
            continue;
        }
        std::string_view rel = link.attribute("rel").value();
        if (rel.empty() || rel == "alternate") {
            chosen = link;
            break;
        }
        if (!chosen) {
            chosen = link;
        }
    }
    result.link = AddressFromFeed(chosen.attribute("href").value());
    result.pubDate =
        DateOf(entry, {"published", "updated", "issued", "modified", "created"}, parsedAt);
    return result;
}

bool IsItem(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && LocalName(node) == name;
}

}  // namespace

std::optional<ParsedFeed> ParseFeed(std::string_view document, double parsedAt) {
    if (document.size() > kMaxFeedBytes) {
        return std::nullopt;
    }
    // Without parse_doctype the declaration is skipped as a block and none of its entities is
    // ever defined: "&lol9;" stays the five characters it is instead of a billion laughs.
    constexpr unsigned kOptions = pugi::parse_default & ~pugi::parse_doctype;
    pugi::xml_document xml;
    pugi::xml_parse_result parsed;
    if (DeclaresWindows1252(document)) {
        std::string utf8 = Windows1252ToUtf8(document);
        parsed = xml.load_buffer(utf8.data(), utf8.size(), kOptions, pugi::encoding_utf8);
    } else {
        parsed = xml.load_buffer(document.data(), document.size(), kOptions, pugi::encoding_auto);
    }
    if (!parsed) {
        return std::nullopt;
    }
    pugi::xml_node root = xml.document_element();
    std::string_view rootName = LocalName(root);
    ParsedFeed feed;
    std::vector<pugi::xml_node> items;
    auto collect = [&](const pugi::xml_node& parent, std::string_view name) {
        for (pugi::xml_node node : parent.children()) {
            if (items.size() < kMaxFeedItems && IsItem(node, name)) {
                items.push_back(node);
            }
        }
    };
    if (rootName == "rss") {
        feed.format = FeedFormat::Rss;
        for (pugi::xml_node channel : root.children()) {
            if (IsItem(channel, "channel")) {
                collect(channel, "item");
            }
        }
    } else if (rootName == "RDF") {
        // RSS 1.0 and 0.90 put the items beside the channel; some writers put them inside.
        feed.format = FeedFormat::Rdf;
        for (pugi::xml_node node : root.children()) {
            if (IsItem(node, "item") && items.size() < kMaxFeedItems) {
                items.push_back(node);
            } else if (IsItem(node, "channel")) {
                collect(node, "item");
            }
        }
    } else if (rootName == "feed") {
        feed.format = FeedFormat::Atom;
        collect(root, "entry");
    } else {
        return std::nullopt;
    }
    feed.items.reserve(items.size());
    for (const pugi::xml_node& item : items) {
        feed.items.push_back(feed.format == FeedFormat::Atom ? AtomEntry(item, parsedAt)
                                                             : RssItem(item, parsedAt));
    }
    return feed;
}

}  // namespace glimmerbox
