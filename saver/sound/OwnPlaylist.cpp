/*
 * Reads and writes the user's playlist as numbered string values in one registry key. Loading
 * opens the key, creating it if needed, and stops at the first missing number. Saving relies on
 * that stop by removing the value just after the new last entry.
 */
#include "saver/sound/OwnPlaylist.h"

#include <memory>

#include "platform/Registry.h"
#include "saver/package/UserSettings.h"

namespace glimmerbox {

namespace {

std::string ItemName(size_t n) {
    return "item" + std::to_string(n);
}

}  // namespace

std::string PlaylistKeyPath(std::string_view saverName) {
    return SettingsKeyPath(saverName) + "\\PlayList";
}

std::vector<std::string> LoadCustomPlayListNoWindow(Registry& registry,
                                                    std::string_view saverName) {
    std::vector<std::string> list;
    std::unique_ptr<RegistryKey> key = registry.Open(
        RegistryRoot::CurrentUser, PlaylistKeyPath(saverName), KeyAccess::CreateIfMissing);
    if (!key) {
        return list;
    }
    // The loop has no bound of its own: the first Missing status ends the list, so a gap at item3
    // also hides item4 and every value after it.
    for (size_t n = 0;; ++n) {
        RegistryResult<std::string> value = ReadString(*key, ItemName(n));
        if (value.status == RegistryRead::Missing) {
            break;
        }
        list.push_back(value.status == RegistryRead::Ok ? value.value : std::string());
    }
    return list;
}

bool SaveCustomPlayList(Registry& registry, std::string_view saverName,
                        const std::vector<std::string>& list) {
    std::unique_ptr<RegistryKey> key = registry.Open(
        RegistryRoot::CurrentUser, PlaylistKeyPath(saverName), KeyAccess::CreateIfMissing);
    if (!key) {
        return false;
    }
    bool written = true;
    for (size_t i = 0; i < list.size(); ++i) {
        // The write comes before the && so that every entry is still attempted after an earlier
        // one has failed.
        written = WriteString(*key, ItemName(i), list[i]) && written;
    }
    if (key->Get(ItemName(list.size()))) {
        written = key->Delete(ItemName(list.size())) && written;
    }
    // Flush is likewise called before the && and so runs even when a write or the delete failed.
    return key->Flush() && written;
}

}  // namespace glimmerbox
