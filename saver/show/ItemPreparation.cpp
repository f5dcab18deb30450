#include "saver/show/ItemPreparation.h"

#include <filesystem>

#include "common/TextUtil.h"
#include "platform/EventLoop.h"
#include "saver/package/WorkBudget.h"
#include "saver/show/PictureDecoding.h"
#include "saver/show/Placement.h"

namespace glimmerbox {

bool ItemRequest::operator==(const ItemRequest& other) const {
    return index == other.index && kind == other.kind && ext == other.ext &&
           programPath == other.programPath && entry.position == other.entry.position &&
           entry.storedSize == other.entry.storedSize &&
           entry.unpackedSize == other.entry.unpackedSize &&
           entry.compression == other.entry.compression && localFile == other.localFile &&
           screen.width == other.screen.width && screen.height == other.screen.height &&
           sizeMode == other.sizeMode && placeAhead == other.placeAhead &&
           pictureEffects == other.pictureEffects && border == other.border &&
           rotation == other.rotation && movieFile == other.movieFile;
}

namespace {

// The composing steps of an opaque still picture, in the show's order: its effects, full alpha,
// the placed picture and the animation's layer. A GIF (its transparent colour is the show's
// background colour) and a picture with its own alpha are composed by the show.
void PlaceAhead(const ItemRequest& request, PreparedItem& prepared) {
    PictureDecoder& decoder = *prepared.decoder;
    if (decoder.Format() == PictureFormat::Gif ||
        (AsciiUpper(request.ext) == ".PNG" && decoder.HasAlphaChannel())) {
        return;
    }
    const int32_t w = request.screen.width;
    const int32_t h = request.screen.height;
    std::optional<Rect> placed = FixedPlacement(request.sizeMode, w, h, decoder.Picture().Width(),
                                                decoder.Picture().Height());
    if (!placed) {
        return;
    }
    Bitmap32 picture = decoder.TakePicture();
    prepared.decoder.reset();
    try {
        ApplyPictureEffects(picture, request.pictureEffects);
        picture.ResetAlpha();
        PlacedPicture result;
        result.placed = *placed;
        result.layer = PlaceLayer(picture, w, h, *placed);
        result.framePlaced = *placed;
        result.frame = BuildImageFrame(picture, result.framePlaced, request.border,
                                       request.rotation, FrameKeepArea(w, h), result.cut);
        prepared.placed = std::move(result);
    } catch (const std::exception&) {
        // Out of memory: the item is passed over, as one that does not decode.
        prepared.placed.reset();
    }
}

}  // namespace

PreparedItem PrepareItem(const ItemRequest& request) {
    PreparedItem prepared;
    if (request.kind == ItemKind::Video || request.kind == ItemKind::Flash) {
        // A player plays a file it owns: an added item's own file is copied, a package video
        // written out. A package Flash movie is read from memory.
        if (!request.localFile.empty() || request.kind == ItemKind::Video) {
            if (request.movieFile.empty()) {
                return prepared;
            }
            bool written = false;
            if (!request.localFile.empty()) {
                std::error_code error;
                std::filesystem::copy_file(request.localFile, request.movieFile,
                                           std::filesystem::copy_options::overwrite_existing,
                                           error);
                written = !error;
            } else {
                // Played even when the entry does not unpack: the player's failure moves the
                // show on as for any video that does not play.
                ExtractToFile(request.programPath, request.movieFile, request.entry);
                written = true;
            }
            if (written) {
                prepared.file = request.movieFile;
            }
        } else {
            ExtractToStream(prepared.stream, request.programPath, request.entry,
                            kMaxInMemoryEntryBytes);
        }
        return prepared;
    }
    // Pictures, in a known format or found by their first bytes.
    if (!request.localFile.empty()) {
        prepared.decoder = DecodeFileForScreen(request.localFile, request.screen, request.sizeMode);
    } else {
        EntryBytes bytes;
        if (ReadEntry(bytes, request.programPath, request.entry) != ExtractResult::Failed) {
            prepared.decoder =
                DecodeForScreen(request.ext, bytes.Contents(), request.screen, request.sizeMode);
        }
    }
    if (prepared.decoder && prepared.decoder->Picture().Empty()) {
        prepared.decoder.reset();
    }
    if (prepared.decoder && request.placeAhead) {
        PlaceAhead(request, prepared);
    }
    return prepared;
}

struct ItemPreparation::Job {
    ItemRequest request;
    // Written by the worker; read on the main thread only once `ended` holds (the end event
    // runs on the main thread after the worker has written it).
    PreparedItem result;
    bool ended = false;
    ItemPreparation::Ready ready;
};

ItemPreparation::ItemPreparation(EventLoop& loop, Work work)
    : loop_(loop), work_(std::move(work)) {}

ItemPreparation::~ItemPreparation() {
    *alive_ = false;
}

std::shared_ptr<ItemPreparation::Job> ItemPreparation::Start(const ItemRequest& request,
                                                             WorkerPriority priority) {
    auto job = std::make_shared<Job>();
    job->request = request;
    loop_.StartWorker([job, work = work_] { job->result = work(job->request); },
                      [this, job, alive = std::weak_ptr<bool>(alive_)] {
                          if (alive.lock()) {
                              Ended(job);
                          }
                      },
                      priority);
    return job;
}

void ItemPreparation::Ended(const std::shared_ptr<Job>& job) {
    job->ended = true;
    if (job == waiting_) {
        waiting_.reset();
        Ready ready = std::move(job->ready);
        ready(job->result);
    } else if (job == ahead_ && onPreparedAhead_) {
        onPreparedAhead_();
    }
}

void ItemPreparation::Prefetch(const ItemRequest& request) {
    if (!prefetching_ || (ahead_ && ahead_->request == request) ||
        (waiting_ && waiting_->request == request)) {
        return;
    }
    // Prefetching must not take processor time from the transition running meanwhile.
    ahead_ = Start(request, WorkerPriority::Background);
}

void ItemPreparation::Take(const ItemRequest& request, Ready ready) {
    std::shared_ptr<Job> job;
    if (ahead_ && ahead_->request == request) {
        job = std::move(ahead_);
    } else if (waiting_ && waiting_->request == request) {
        job = waiting_;
    } else {
        // The show waits for this one (the first item, or one nothing prefetched): it gets the
        // processor like the show itself, not what the desktop's copy and the display leave.
        job = Start(request, WorkerPriority::Normal);
    }
    if (waiting_ && waiting_ != job) {
        waiting_->ready = nullptr;
    }
    waiting_.reset();
    if (job->ended) {
        ready(job->result);
        return;
    }
    job->ready = std::move(ready);
    waiting_ = std::move(job);
}

bool ItemPreparation::Waiting() const {
    return waiting_ != nullptr;
}

void ItemPreparation::Cancel() {
    ahead_.reset();
    if (waiting_) {
        waiting_->ready = nullptr;
        waiting_.reset();
    }
}

}  // namespace glimmerbox
