#pragma once
// The reader of the ticker's feeds: a worker that fetches every feed once, one after another,
// and hands each feed's headlines to the main thread, which merges them into the show's list.
//
// The show never waits for the network. Closing it releases the reader: the running request
// is cancelled, and a batch that arrives afterwards is dropped. Everything the worker touches
// besides the platform's services lives in a state it shares with this object, so the worker
// may outlive the show and end on its own.

#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "saver/net/Headlines.h"

namespace glimmerbox {

class Clock;
class EventLoop;
class Http;

class TRssReaderThread {
  public:
    // `headlines` receives the batches and must stay valid until Release or destruction.
    TRssReaderThread(EventLoop& loop, Http& http, Clock& clock, std::string_view feedUrls,
                     Headlines& headlines);
    // Releases the reader without waiting for it.
    ~TRssReaderThread();
    TRssReaderThread(const TRssReaderThread&) = delete;
    TRssReaderThread& operator=(const TRssReaderThread&) = delete;

    // Starts the worker once; later calls do nothing.
    void Start();
    // Asks the worker to stop at its next check (a running request ends at once) and detaches
    // it from the headline list: nothing is merged after this returns. Main thread only.
    void Release();

    // The worker has read every feed (or stopped) and let go of its resources.
    bool Finished() const;
    bool Started() const { return started_; }

  private:
    struct State;

    static void Run(const std::shared_ptr<State>& state, EventLoop& loop, Http& http, Clock& clock);

    EventLoop& loop_;
    Http& http_;
    Clock& clock_;
    std::shared_ptr<State> state_;
    bool started_ = false;
};

}  // namespace glimmerbox
