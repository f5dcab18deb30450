#pragma once
// The media update: once per show a worker fetches the package's update feed, a list of
// pictures and movies to add or withdraw, and the show's handlers carry the commands out on the
// main thread. Added items are downloaded into the user's data folder, appended to the running
// show and remembered in the registry under "Updates", from where every later start adds them
// again; withdrawn items are marked inactive there and left out from the next start on.
//
// The worker, like the headline reader, is let go when the show closes and never waited for:
// its running request is cancelled, and no handler runs after the release.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "saver/net/UpdateFeed.h"

namespace glimmerbox {

class EventLoop;
class Http;
class ItemTable;
class Registry;
class Shell;

constexpr std::string_view kUpdateUserAgent = "Glimmerbox 5.0; media update";
constexpr uint32_t kUpdateReadTimeoutMs = 10000;
constexpr int32_t kUpdateMaxRedirects = 5;
// The feed is small; a server that keeps trickling it is given up after this long.
constexpr uint32_t kUpdateFeedTotalTimeoutMs = 60000;
// An item may be a movie: it gets longer, but not for ever.
constexpr uint32_t kUpdateItemTotalTimeoutMs = 600000;
constexpr uint64_t kMaxUpdateItemBytes = 64ull << 20;
// All items of one update together; what does not fit waits for a later show.
constexpr uint64_t kMaxUpdateRunBytes = 256ull << 20;
// Beyond this many "0", "1", ... prefixes a taken name gives up.
constexpr int32_t kMaxUpdateNamePrefixes = 1000;

// "\Software\Glimmerbox\<SaverName>\Updates".
std::string UpdatesKeyPath(std::string_view saverName);
// The screensaver's name as one folder name: slash, backslash, colon, asterisk, question mark,
// double quote, less-than, greater-than and vertical bar become "_" (and the name is made
// safe as a downloaded file's name is).
std::string UpdateFolderName(std::string_view saverName);
// The folder of the downloaded items: the user's application data, "glimmerbox", then the
// screensaver's folder name, ending in a separator. Nothing when the system has no such folder.
std::optional<std::string> MediaUpdateFolder(Shell& shell, std::string_view saverName);

// The download limits of one update run.
struct MediaUpdateLimits {
    uint64_t itemBytes = kMaxUpdateItemBytes;
    uint64_t runBytes = kMaxUpdateRunBytes;
};

// An update remembered in the registry, as the thread's known list holds it.
struct KnownUpdate {
    std::string url;
    bool active = false;
};
// Slots 0, 1, ... up to the first without "url" n or "active" n.
std::vector<KnownUpdate> ReadKnownUpdates(Registry& registry, std::string_view saverName);

// The worker. Created by the show, given the known list, started once; the handlers run on the
// main thread through the loop's synchronous call.
class TMediaUpdateThread {
  public:
    struct Handlers {
        std::function<void(const TUpdateCommand&)> OnUpdateDelete;
        std::function<bool(const TUpdateCommand&)> OnUpdateAsk;
        std::function<void(const TUpdateCommand&)> OnUpdateAdd;
    };

    TMediaUpdateThread(EventLoop& loop, Http& http, std::string_view feedUrl, Handlers handlers,
                       MediaUpdateLimits limits = {});
    // Releases the worker without waiting for it.
    ~TMediaUpdateThread();
    TMediaUpdateThread(const TMediaUpdateThread&) = delete;
    TMediaUpdateThread& operator=(const TMediaUpdateThread&) = delete;

    // Before Start; ignored once released and for an address already known (without regard to
    // case).
    void AddKnownUrl(std::string_view url, bool active);
    // Starts the worker once, at the lower priority; later calls do nothing.
    void Start();
    // Asks the worker to stop (a running request ends at once) and detaches the handlers:
    // none runs after this returns. Main thread only.
    void Release();

    bool Finished() const;
    // The feed could not be fetched or read in full.
    bool Error() const;

  private:
    struct State;

    static void Run(const std::shared_ptr<State>& state, EventLoop& loop, Http& http);

    EventLoop& loop_;
    Http& http_;
    std::shared_ptr<State> state_;
    bool started_ = false;
};

// Where the show's handlers keep their things: the registry, the download folder, the item
// table that added items join. Main thread only.
struct MediaUpdateStore {
    Registry& registry;
    std::string saverName;
    std::optional<std::string> folder;  // from MediaUpdateFolder; nothing: no item is stored
    ItemTable& items;
};

// The handlers of the show window.
void OnUpdateDelete(MediaUpdateStore& store, const TUpdateCommand& command);
bool OnUpdateAsk(MediaUpdateStore& store, const TUpdateCommand& command);
void OnUpdateAdd(MediaUpdateStore& store, const TUpdateCommand& command);

// At the start of a show: every active slot whose file still exists joins the item table with
// its stored attributes; withdrawn ones and ones whose file has gone are left out.
void AddEarlierUpdates(Registry& registry, std::string_view saverName, ItemTable& items);

// One show's update: the store, the worker and the handlers that join them.
class MediaUpdate {
  public:
    MediaUpdate(EventLoop& loop, Http& http, MediaUpdateStore store, MediaUpdateLimits limits = {});
    ~MediaUpdate();
    MediaUpdate(const MediaUpdate&) = delete;
    MediaUpdate& operator=(const MediaUpdate&) = delete;

    // Creates the worker for the feed, gives it the known list from the registry and starts it.
    void StartMediaUpdate(std::string_view updateUrl);
    // Lets the worker go; nothing is added or withdrawn after this.
    void Release();

    const TMediaUpdateThread* Thread() const { return thread_.get(); }

  private:
    EventLoop& loop_;
    Http& http_;
    MediaUpdateStore store_;
    MediaUpdateLimits limits_;
    std::unique_ptr<TMediaUpdateThread> thread_;
};

}  // namespace glimmerbox
