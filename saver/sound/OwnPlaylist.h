#pragma once
// The user's own playlist in the registry: string values "item0", "item1", ... under the
// settings key's "PlayList" subkey, read up to the first missing number.

#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

class Registry;

// "\Software\Glimmerbox\" + the screensaver's name + "\PlayList".
std::string PlaylistKeyPath(std::string_view saverName);

// Every stored entry in order, an empty or non-text value as an empty entry; the key is created
// when missing. Nothing when the store cannot open the key.
std::vector<std::string> LoadCustomPlayListNoWindow(Registry& registry, std::string_view saverName);

// Writes the list as "item0" ... and deletes the value just after the last entry, so that a
// later reading stops there; values further on stay stored but are never read. False when the
// key cannot be opened or the store refuses the values.
bool SaveCustomPlayList(Registry& registry, std::string_view saverName,
                        const std::vector<std::string>& list);

}  // namespace glimmerbox
