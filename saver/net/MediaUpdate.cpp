/*
 * Brings media items from an update feed into the show. A worker fetches the feed's commands and
 * checks them against the URLs known from numbered registry slots. For each add or delete it runs
 * a handler on the main thread through Synchronize. The handlers write downloads into a per-saver
 * application-data folder and record them in slots such as url0, active0 and fullfname0, which
 * AddEarlierUpdates reads at a later start. The state shared with the worker is held by
 * shared_ptr, so the worker can finish after its owner has released it.
 */
#include "saver/net/MediaUpdate.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/TextUtil.h"
#include "common/Trace.h"
#include "gfx/codecs/PictureDecoder.h"
#include "platform/EventLoop.h"
#include "platform/Http.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "saver/package/ItemTable.h"
#include "saver/package/UserSettings.h"

namespace glimmerbox {

namespace {

// Temporary names of downloads being written; a name is tried once per number.
constexpr int32_t kMaxTemporaryNames = 1000;

// Slot("url", 3) gives "url3"; every value of one update carries the same number.
std::string Slot(std::string_view name, int32_t n) {
    return std::string(name) + std::to_string(n);
}

// Both values of a slot exist with their types; the slots end at the first that lacks one.
std::optional<KnownUpdate> ReadSlot(const RegistryKey& key, int32_t n) {
    RegistryResult<std::string> url = ReadString(key, Slot("url", n));
    RegistryResult<int32_t> active = ReadInteger(key, Slot("active", n));
    // Every caller scans from 0 and stops here, so a missing or wrongly typed value in slot 2
    // hides slots 3 and after.
    if (url.status != RegistryRead::Ok || active.status != RegistryRead::Ok) {
        return std::nullopt;
    }
    return KnownUpdate{url.value, active.value != 0};
}

// A missing or unreadable value becomes empty, so optional attributes never stop a read.
std::string StringOr(const RegistryKey& key, std::string_view name) {
    RegistryResult<std::string> value = ReadString(key, name);
    return value.status == RegistryRead::Ok ? value.value : std::string();
}

bool BoolOr(const RegistryKey& key, std::string_view name) {
    RegistryResult<int32_t> value = ReadInteger(key, name);
    return value.status == RegistryRead::Ok && value.value != 0;
}

bool Exists(const std::filesystem::path& path) {
    // The error code keeps a failed query from throwing; symlink_status then reports no file, and
    // the name counts as free.
    std::error_code error;
    // A dangling link takes the name too.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Writes the bytes under a temporary name in the folder and gives them the real name only when
// all of them are on disk, so a failed write never leaves a half file under that name.
bool WriteWhole(const std::string& folder, const std::string& name, const std::string& data) {
    std::string temporary;
    std::FILE* file = nullptr;
    for (int32_t i = 0; i < kMaxTemporaryNames && file == nullptr; ++i) {
        // With a folder ending in "/" the names are ".download0.part", ".download1.part" and so on
        // inside it; the first that fopen can create exclusively is used.
        temporary = folder + ".download" + std::to_string(i) + ".part";
        // "x": never an existing file, nor one that a link points at.
        file = std::fopen(temporary.c_str(), "wbx");
    }
    if (file == nullptr) {
        return false;
    }
    bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The file is closed even after a short write, and a failed close also counts as a failed
    // write.
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written) {
        std::filesystem::rename(temporary, folder + name, error);
    }
    if (!written || error) {
        // Cleanup reuses the error code, and its result is ignored; the caller only sees false.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void WriteSlot(RegistryKey& key, int32_t n, const TUpdateCommand& command, const std::string& name,
               const std::string& fullName) {
    const ItemAttributes& a = command.Attributes;
    // Writes every attribute under slot n; fname is the name inside the folder, fullfname the path
    // that AddEarlierUpdates reads back.
    WriteBool(key, Slot("active", n), true);
    WriteString(key, Slot("url", n), command.Url);
    WriteString(key, Slot("caption", n), a.caption);
    WriteString(key, Slot("labelposition", n), a.labelposition);
    WriteString(key, Slot("fontcolor", n), a.fontcolor);
    WriteString(key, Slot("labelx", n), a.labelx);
    WriteString(key, Slot("labely", n), a.labely);
    WriteString(key, Slot("labelbg", n), a.labelbg);
    WriteBool(key, Slot("labeltransparent", n), a.labeltransparent);
    WriteBool(key, Slot("labelantialiased", n), a.labelantialiased);
    WriteBool(key, Slot("labelshadow", n), a.labelshadow);
    WriteString(key, Slot("fontname", n), a.fontname);
    WriteString(key, Slot("fontsize", n), a.fontsize);
    WriteBool(key, Slot("fontitalic", n), a.fontitalic);
    WriteBool(key, Slot("fontbold", n), a.fontbold);
    WriteString(key, Slot("imagesize", n), a.imagesize);
    WriteString(key, Slot("imagepos", n), a.imagepos);
    WriteString(key, Slot("fname", n), name);
    WriteString(key, Slot("fullfname", n), fullName);
}

ItemAttributes ReadSlotAttributes(const RegistryKey& key, int32_t n) {
    // Mirrors WriteSlot; absent values give empty strings and false.
    ItemAttributes a;
    a.caption = StringOr(key, Slot("caption", n));
    a.labelposition = StringOr(key, Slot("labelposition", n));
    a.fontcolor = StringOr(key, Slot("fontcolor", n));
    a.labelx = StringOr(key, Slot("labelx", n));
    a.labely = StringOr(key, Slot("labely", n));
    a.labelbg = StringOr(key, Slot("labelbg", n));
    a.labeltransparent = BoolOr(key, Slot("labeltransparent", n));
    a.labelantialiased = BoolOr(key, Slot("labelantialiased", n));
    a.labelshadow = BoolOr(key, Slot("labelshadow", n));
    a.fontname = StringOr(key, Slot("fontname", n));
    a.fontsize = StringOr(key, Slot("fontsize", n));
    a.fontitalic = BoolOr(key, Slot("fontitalic", n));
    a.fontbold = BoolOr(key, Slot("fontbold", n));
    a.imagesize = StringOr(key, Slot("imagesize", n));
    a.imagepos = StringOr(key, Slot("imagepos", n));
    return a;
}

// The feed and its items share the agent, the read time-out and the redirect limit; each caller
// chooses the size cap and the total time.
HttpRequest UpdateRequest(const std::string& url, uint64_t maxBytes, uint32_t totalTimeoutMs) {
    HttpRequest request;
    request.url = url;
    request.userAgent = std::string(kUpdateUserAgent);
    request.timeoutMs = kUpdateReadTimeoutMs;
    request.maxRedirects = kUpdateMaxRedirects;
    request.maxBytes = maxBytes;
    request.totalTimeoutMs = totalTimeoutMs;
    return request;
}

}  // namespace

std::string UpdatesKeyPath(std::string_view saverName) {
    return SettingsKeyPath(saverName) + "\\Updates";
}

std::string UpdateFolderName(std::string_view saverName) {
    // The nine characters are those SafeFileName replaces first; the rest of its rules keep a
    // name such as ".." from leaving the "glimmerbox" folder.
    return SafeFileName(saverName);
}

// The shell folder is joined directly to the rest of the path, so it must end in a separator; an
// unknown or empty one gives nothing.
std::optional<std::string> MediaUpdateFolder(Shell& shell, std::string_view saverName) {
    std::optional<std::string> data = shell.Folder(SpecialFolder::ApplicationData);
    if (!data || data->empty()) {
        return std::nullopt;
    }
    return *data + "glimmerbox/" + UpdateFolderName(saverName) + "/";
}

// A missing key gives an empty list; otherwise slots are read in order up to the first incomplete
// one.
std::vector<KnownUpdate> ReadKnownUpdates(Registry& registry, std::string_view saverName) {
    std::vector<KnownUpdate> known;
    std::unique_ptr<RegistryKey> key =
        registry.Open(RegistryRoot::CurrentUser, UpdatesKeyPath(saverName), KeyAccess::ReadOnly);
    if (!key) {
        return known;
    }
    for (int32_t n = 0;; ++n) {
        std::optional<KnownUpdate> slot = ReadSlot(*key, n);
        if (!slot) {
            break;
        }
        known.push_back(std::move(*slot));
    }
    return known;
}

// Shared by the main thread and the worker. The worker alone touches Known and Commands; the
// handlers and `attached` are read and written on the main thread only.
struct TMediaUpdateThread::State {
    // Terminated is passed to every Get as its cancel flag, and Finished is set only at the end of
    // Run.
    std::string FeedUrl;
    MediaUpdateLimits Limits;
    std::vector<KnownUpdate> Known;
    TUpdateCommand Current;  // the command a handler is running for
    Handlers handlers;
    bool attached = true;
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> Error{false};

    // Linear and case-insensitive; the first match wins.
    std::optional<size_t> FindKnown(std::string_view url) const {
        for (size_t i = 0; i < Known.size(); ++i) {
            if (EqualsIgnoreCase(Known[i].url, url)) {
                return i;
            }
        }
        return std::nullopt;
    }
};

TMediaUpdateThread::TMediaUpdateThread(EventLoop& loop, Http& http, std::string_view feedUrl,
                                       Handlers handlers, MediaUpdateLimits limits)
    : loop_(loop), http_(http), state_(std::make_shared<State>()) {
    state_->FeedUrl = std::string(feedUrl);
    state_->Limits = limits;
    state_->handlers = std::move(handlers);
}

// Does not wait for the worker; the worker holds its own copy of the state pointer.
TMediaUpdateThread::~TMediaUpdateThread() {
    Release();
}

// Only before Start; a URL already listed, ignoring case, keeps its first active flag.
void TMediaUpdateThread::AddKnownUrl(std::string_view url, bool active) {
    if (started_ || state_->Terminated || state_->FindKnown(url)) {
        return;
    }
    state_->Known.push_back({std::string(url), active});
}

void TMediaUpdateThread::Start() {
    if (started_ || state_->Terminated) {
        return;
    }
    started_ = true;
    std::shared_ptr<State> state = state_;
    // loop_ and http_ are captured by reference, so both must stay alive until the worker ends.
    loop_.StartWorker([state, &loop = loop_, &http = http_] { Run(state, loop, http); },
                      [state] { Trace("Media update ended"); }, WorkerPriority::Background);
}

void TMediaUpdateThread::Release() {
    // Runs on the main thread, as call does, so a handler either ran before this or finds attached
    // false and does not run; clearing the handlers drops whatever they capture.
    state_->attached = false;
    state_->handlers = {};
    state_->Terminated = true;
}

bool TMediaUpdateThread::Finished() const {
    return state_->Finished;
}

bool TMediaUpdateThread::Error() const {
    return state_->Error;
}

void TMediaUpdateThread::Run(const std::shared_ptr<State>& state, EventLoop& loop, Http& http) {
    // Runs one handler on the main thread for the current command, unless the show has let the
    // update go meanwhile; a handler's failure ends only that handler.
    auto call = [&state, &loop](auto member) {
        bool answer = false;
        // The answer stays false when the update was let go or the handler threw, so onAsk then
        // declines.
        loop.Synchronize([&] {
            if (!state->attached || state->Terminated) {
                return;
            }
            try {
                answer = member(state->handlers, state->Current);
            } catch (const std::exception& error) {
                Trace(std::string("Err in media update handler: ") + error.what());
            }
        });
        return answer;
    };
    // Delete and add always report success; only onAsk's answer decides anything, and a missing
    // ask handler declines.
    auto onDelete = [](Handlers& h, const TUpdateCommand& c) {
        if (h.OnUpdateDelete) {
            h.OnUpdateDelete(c);
        }
        return true;
    };
    auto onAsk = [](Handlers& h, const TUpdateCommand& c) {
        return h.OnUpdateAsk ? h.OnUpdateAsk(c) : false;
    };
    auto onAdd = [](Handlers& h, const TUpdateCommand& c) {
        if (h.OnUpdateAdd) {
            h.OnUpdateAdd(c);
        }
        return true;
    };

    try {
        HttpResponse feed =
            http.Get(UpdateRequest(state->FeedUrl, kMaxUpdateFeedBytes, kUpdateFeedTotalTimeoutMs),
                     &state->Terminated);
        // On error the command list stays empty, so the loop is skipped and Finished is still set.
        if (!feed.ok) {
            state->Error = true;
            Trace("Media update feed not read: " + feed.error);
        }
        TUpdateCommands commands;
        if (!state->Terminated && !state->Error) {
            UpdateFeed parsed = ParseUpdateFeed(feed.body);
            commands = std::move(parsed.commands);
            state->Error = parsed.error;
        }
        // Frees the feed body before the downloads start.
        feed = HttpResponse();

        uint64_t spent = 0;
        for (TUpdateCommand& command : commands) {
            if (state->Terminated) {
                break;
            }
            std::optional<size_t> pos = state->FindKnown(command.Url);
            // A delete acts only on a known, active URL; marking it inactive lets an add for it
            // later in the same feed be erased at the next step and fetched again.
            if (command.Command == "delete" && pos && state->Known[*pos].active) {
                state->Current = command;
                call(onDelete);
                state->Known[*pos].active = false;
            }
            if (command.Command != "add") {
                continue;
            }
            if (pos && !state->Known[*pos].active) {
                state->Known.erase(state->Known.begin() + static_cast<std::ptrdiff_t>(*pos));
                pos.reset();
            }
            // An add of a URL that is known and active is skipped, so nothing already downloaded
            // is fetched twice.
            if (pos) {
                continue;
            }
            state->Current = command;
            if (!call(onAsk)) {
                continue;
            }
            // What the run may still fetch bounds this item; nothing left gives empty data,
            // which the handler leaves alone.
            const uint64_t left = state->Limits.runBytes - std::min(spent, state->Limits.runBytes);
            const uint64_t allowed = std::min(state->Limits.itemBytes, left);
            if (allowed > 0) {
                HttpResponse item =
                    http.Get(UpdateRequest(command.Url, allowed, kUpdateItemTotalTimeoutMs),
                             &state->Terminated);
                if (item.ok) {
                    spent += item.body.size();
                    state->Current.Data = std::move(item.body);
                } else {
                    // A body cut at the limit was still fetched that far.
                    spent += item.failure == HttpFailure::TooLarge ? allowed : 0;
                    Trace("Media update item not read: " + command.Url);
                }
            }
            // A cancel during the download skips the add handler.
            if (state->Terminated) {
                break;
            }
            // This also runs with empty Data after a failed or skipped download.
            call(onAdd);
            state->Current = TUpdateCommand();
        }
    } catch (const std::exception& error) {
        state->Error = true;
        Trace(std::string("Err in media update: ") + error.what());
    }
    // Finished is set last, so a reader that sees it also sees any Error already stored.
    state->Current = TUpdateCommand();
    state->Known.clear();
    state->Finished = true;
}

void OnUpdateDelete(MediaUpdateStore& store, const TUpdateCommand& command) {
    std::unique_ptr<RegistryKey> key = store.registry.Open(
        RegistryRoot::CurrentUser, UpdatesKeyPath(store.saverName), KeyAccess::CreateIfMissing);
    if (!key) {
        return;
    }
    // Compared ignoring ASCII case; only the first matching slot is marked. The file and the slot
    // stay, and the inactive flag makes AddEarlierUpdates skip them.
    const std::string url = AsciiLower(command.Url);
    for (int32_t n = 0;; ++n) {
        std::optional<KnownUpdate> slot = ReadSlot(*key, n);
        if (!slot) {
            break;
        }
        if (AsciiLower(slot->url) == url) {
            WriteBool(*key, Slot("active", n), false);
            break;
        }
    }
}

bool OnUpdateAsk(MediaUpdateStore&, const TUpdateCommand&) {
    return true;
}

void OnUpdateAdd(MediaUpdateStore& store, const TUpdateCommand& command) {
    std::unique_ptr<RegistryKey> key = store.registry.Open(
        RegistryRoot::CurrentUser, UpdatesKeyPath(store.saverName), KeyAccess::CreateIfMissing);
    if (!key) {
        return;
    }
    // Finds the slot with the same URL (compared exactly), or the one after the last complete
    // slot: with slots 0 and 1 filled by other URLs, n is 2.
    int32_t n = 0;
    for (;; ++n) {
        std::optional<KnownUpdate> slot = ReadSlot(*key, n);
        if (!slot || slot->url == command.Url) {
            break;
        }
    }
    // Empty data writes neither a file nor a slot, so the URL stays unknown and a later run asks
    // for it again.
    if (command.Data.empty() || !store.folder) {
        return;
    }
    const std::string& folder = *store.folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return;
    }
    const std::string safe = SafeFileName(command.FileName);
    std::string name = safe;
    // If "pic.jpg" is taken, "0pic.jpg" is tried, then "1pic.jpg", and so on; after
    // kMaxUpdateNamePrefixes tries the item is given up.
    for (int32_t prefix = 0; Exists(folder + name); ++prefix) {
        if (prefix >= kMaxUpdateNamePrefixes) {
            return;
        }
        name = std::to_string(prefix) + safe;
    }
    const std::string fullName = folder + name;
    if (!WriteWhole(folder, name, command.Data)) {
        return;
    }
    const std::string ext(ExtensionOfPath(name));
    // Flash and video are accepted by extension alone; any other kind must load as a picture.
    const ItemKind kind = KindOfExtension(ext);
    // A file that no decoder reads stays on disk but joins neither the show nor the registry.
    if (kind != ItemKind::Flash && kind != ItemKind::Video && !LoadPictureFile(fullName)) {
        Trace("Media update item is not a picture: " + name);
        return;
    }
    store.items.AddItem(fullName, ext, command.Attributes);
    // The slot is written last, so the registry records only files that were written and accepted
    // into the show.
    WriteSlot(*key, n, command, name, fullName);
}

void AddEarlierUpdates(Registry& registry, std::string_view saverName, ItemTable& items) {
    std::unique_ptr<RegistryKey> key =
        registry.Open(RegistryRoot::CurrentUser, UpdatesKeyPath(saverName), KeyAccess::ReadOnly);
    if (!key) {
        return;
    }
    for (int32_t n = 0;; ++n) {
        std::optional<KnownUpdate> slot = ReadSlot(*key, n);
        if (!slot) {
            break;
        }
        const std::string file = StringOr(*key, Slot("fullfname", n));
        std::error_code error;
        // Inactive slots, slots without a path and files that are gone or no longer regular files
        // are skipped.
        if (!slot->active || file.empty() || !std::filesystem::is_regular_file(file, error)) {
            continue;
        }
        items.AddItem(file, ExtensionOfPath(file), ReadSlotAttributes(*key, n));
    }
}

MediaUpdate::MediaUpdate(EventLoop& loop, Http& http, MediaUpdateStore store,
                         MediaUpdateLimits limits)
    : loop_(loop), http_(http), store_(std::move(store)), limits_(limits) {}

MediaUpdate::~MediaUpdate() {
    // The handlers capture this; Release clears them before the members they use go away.
    Release();
}

void MediaUpdate::StartMediaUpdate(std::string_view updateUrl) {
    TMediaUpdateThread::Handlers handlers{
        [this](const TUpdateCommand& command) { OnUpdateDelete(store_, command); },
        [this](const TUpdateCommand& command) { return OnUpdateAsk(store_, command); },
        [this](const TUpdateCommand& command) { OnUpdateAdd(store_, command); },
    };
    thread_ =
        std::make_unique<TMediaUpdateThread>(loop_, http_, updateUrl, std::move(handlers), limits_);
    // Known URLs are added before Start, because AddKnownUrl ignores calls after it; a second call
    // replaces thread_, and the old thread's destructor releases it.
    for (const KnownUpdate& known : ReadKnownUpdates(store_.registry, store_.saverName)) {
        thread_->AddKnownUrl(known.url, known.active);
    }
    thread_->Start();
}

void MediaUpdate::Release() {
    if (thread_) {
        thread_->Release();
    }
}

}  // namespace glimmerbox
