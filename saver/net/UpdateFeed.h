#pragma once
// The media update feed: a document element "items" whose "item" children are commands to add
// a picture or movie to the show or to withdraw one. Parsing only; downloading, the registry
// and the item table belong to the update thread and its handlers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "saver/package/ItemTable.h"

namespace glimmerbox {

constexpr size_t kMaxUpdateFeedBytes = 4u << 20;
// Commands after this many are ignored; each "add" is a download and a file on disk.
constexpr size_t kMaxUpdateCommands = 1000;

// One command. Texts are Windows-1252 bytes like the item attributes they become; the address
// is ASCII (UTF-8 beyond it percent-encoded).
struct TUpdateCommand {
    std::string Command;   // "add", "delete" or another word, lower-cased
    std::string FileName;  // the last component of Url
    std::string Url;       // also the item's identity
    ItemAttributes Attributes;
    std::string Data;  // the downloaded file, filled by the update thread
};
using TUpdateCommands = std::vector<TUpdateCommand>;

struct UpdateFeed {
    TUpdateCommands commands;
    // The document was too large, not XML, broke off or has another document element; the
    // commands complete before the fault are kept.
    bool error = false;
};

UpdateFeed ParseUpdateFeed(std::string_view document);

// The part of an address after its last slash or backslash.
std::string FileNameOfUrl(std::string_view url);

// A name that stays one plain file inside the update folder on every system: the characters no
// file name may hold (slash, backslash, colon, asterisk, question mark, double quote, less-than,
// greater-than, vertical bar and controls) become "_", trailing dots and blanks go, a name left
// empty becomes "_", a name over 200 bytes is cut before its extension, and a Windows device
// name (CON, NUL, COM1, ..., with or without an extension) gets a "_" in front.
std::string SafeFileName(std::string_view name);

}  // namespace glimmerbox
