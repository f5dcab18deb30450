#pragma once
// Unpacking an item's entry and decoding its picture off the main thread. The main thread keeps
// serving input and timers while a large picture decodes, so an exit input is never kept
// waiting, and the next item is prepared while the current one is on screen, so that a slide
// change does not wait for a decode at all.
//
// The work reads only what its request carries (the program file, the entry's place, the
// screen's size), never the show's state, and its result reaches the show on the main thread.
// On virtual time a worker's computing takes no time, so a show runs frame for frame as it
// would with every decode done at the moment it is needed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "gfx/codecs/PictureDecoder.h"
#include "platform/EventLoop.h"
#include "saver/package/EntryExtraction.h"
#include "saver/package/ItemTable.h"
#include "saver/show/Composition.h"

namespace glimmerbox {

class EventLoop;

// Everything the work needs to know of an item; two equal requests give the same result.
struct ItemRequest {
    int32_t index = -1;
    ItemKind kind = ItemKind::Other;
    std::string ext;
    std::string programPath;
    EntryLocation entry;
    // An item a media update added: its own file instead of a package entry.
    std::string localFile;
    // Pictures: decoded for a screen of this size in this size mode.
    Size screen;
    int32_t sizeMode = 0;
    // Set when the picture is also to be placed for that screen ahead (a size mode without a
    // random draw, no mask): with the item's picture effects, border and the animation's
    // rotation margin as the show would compose them.
    bool placeAhead = false;
    int32_t pictureEffects = 0;
    FrameBorder border = FrameBorder::None;
    FrameRotation rotation = FrameRotation::None;
    // Movies: the work file their player plays (videos), or empty to keep them in memory.
    std::string movieFile;

    bool operator==(const ItemRequest& other) const;
};

// A picture placed for its screen ahead: what composing it on the main thread would draw, so
// that a slide change only copies it into the screen's picture.
struct PlacedPicture {
    // Where the picture lies on the screen (without its border).
    Rect placed;
    // The placed picture, cut to the screen.
    PlacedLayer layer;
    // The animation's layer, the rectangle it occupies (with the border) and its cut.
    Bitmap32 frame;
    Rect framePlaced;
    Point cut;
};

struct PreparedItem {
    // Pictures: the decoder holding the decoded picture (and a GIF's frames); null when the
    // item does not decode or is over the budget, and when the picture was placed ahead.
    std::unique_ptr<PictureDecoder> decoder;
    // Pictures placed ahead (an opaque still picture whose request asked for it).
    std::optional<PlacedPicture> placed;
    // Flash movies: the entry's bytes.
    MemoryStream stream;
    // Videos: the work file written.
    std::optional<std::string> file;
};

// The work itself, as the show does it; runs on a worker thread.
PreparedItem PrepareItem(const ItemRequest& request);

class ItemPreparation {
  public:
    using Work = std::function<PreparedItem(const ItemRequest&)>;
    using Ready = std::function<void(PreparedItem&)>;

    explicit ItemPreparation(EventLoop& loop, Work work = PrepareItem);
    ~ItemPreparation();
    ItemPreparation(const ItemPreparation&) = delete;
    ItemPreparation& operator=(const ItemPreparation&) = delete;

    // Starts preparing the item in the background, unless it is prepared or being prepared
    // already. One item is kept ahead; asking for another lets the earlier one go.
    void Prefetch(const ItemRequest& request);
    // Hands the prepared item to `ready` on the main thread: at once when it is prepared
    // already, otherwise when its work ends. Only the latest request's `ready` runs; a prepared
    // item is handed out once.
    void Take(const ItemRequest& request, Ready ready);
    // A Take is waiting for its work to end.
    bool Waiting() const;
    // Forgets the prefetched item and any waiting Take (the show is ending).
    void Cancel();

    // Runs on the main thread whenever an item prepared ahead is ready before its turn: the
    // moment the memory its work needed is free again.
    void SetOnPreparedAhead(std::function<void()> prepared) {
        onPreparedAhead_ = std::move(prepared);
    }

    // Replaces the work (tests stand in a slow or counting one).
    void SetWork(Work work) { work_ = std::move(work); }
    // Without prefetching every item is prepared when its turn comes (benchmarks compare).
    void SetPrefetching(bool prefetching) { prefetching_ = prefetching; }
    bool Prefetching() const { return prefetching_; }

  private:
    struct Job;

    std::shared_ptr<Job> Start(const ItemRequest& request, WorkerPriority priority);
    void Ended(const std::shared_ptr<Job>& job);

    EventLoop& loop_;
    Work work_;
    bool prefetching_ = true;
    std::shared_ptr<Job> ahead_;
    std::shared_ptr<Job> waiting_;
    std::function<void()> onPreparedAhead_;
    // The workers' end events check this first: they may arrive after the show is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace glimmerbox
