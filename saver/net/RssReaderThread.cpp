#include "saver/net/RssReaderThread.h"

#include <utility>

#include "common/Trace.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "saver/net/FeedDate.h"

namespace glimmerbox {

// Shared by the main thread and the worker. The worker alone touches FeedUrls, and Incoming
// only before it hands a batch over; `target` is read and written on the main thread only, so
// none of it needs a lock.
struct TRssReaderThread::State {
    std::vector<FeedAddress> FeedUrls;
    TRssItems Incoming;
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    Headlines* target = nullptr;
};

TRssReaderThread::TRssReaderThread(EventLoop& loop, Http& http, Clock& clock,
                                   std::string_view feedUrls, Headlines& headlines)
    : loop_(loop), http_(http), clock_(clock), state_(std::make_shared<State>()) {
    state_->FeedUrls = SplitFeedUrls(feedUrls);
    state_->target = &headlines;
}

TRssReaderThread::~TRssReaderThread() {
    Release();
}

void TRssReaderThread::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    // The worker and its termination event each hold the state; whichever lets go last frees
    // it, on whatever side that happens.
    std::shared_ptr<State> state = state_;
    loop_.StartWorker(
        [state, &loop = loop_, &http = http_, &clock = clock_] { Run(state, loop, http, clock); },
        [state] { Trace("RSS reader ended"); }, WorkerPriority::Background);
}

void TRssReaderThread::Release() {
    state_->target = nullptr;
    state_->Terminated = true;
}

bool TRssReaderThread::Finished() const {
    return state_->Finished;
}

void TRssReaderThread::Run(const std::shared_ptr<State>& state, EventLoop& loop, Http& http,
                           Clock& clock) {
    try {
        for (const FeedAddress& address : state->FeedUrls) {
            if (state->Terminated) {
                break;
            }
            const double parsedAt = DateTimeFromLocal(clock.Now());
            std::optional<TRssItems> batch = ReadFeed(http, address, &state->Terminated, parsedAt);
            if (state->Terminated) {
                break;
            }
            if (!batch || batch->empty()) {
                Trace("RSS feed skipped: " + address.url);
                continue;
            }
            state->Incoming = std::move(*batch);
            // The batch is merged on the main thread while this one waits; once the show has
            // released the reader there is no list to merge into and the batch goes.
            loop.Synchronize([&state] {
                if (state->target != nullptr) {
                    state->target->Merge(state->Incoming);
                }
                state->Incoming.clear();
            });
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err in RSS reader: ") + error.what());
    }
    state->FeedUrls.clear();
    state->Incoming.clear();
    state->Finished = true;
}

}  // namespace glimmerbox
