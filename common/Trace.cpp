/*
 * Keeps the sink in a function-local static behind its own mutex. Trace calls the sink while
 * holding that lock, so a sink must not itself call Trace or SetTraceSink.
 */
#include "common/Trace.h"

#include <mutex>

namespace glimmerbox {

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

TraceSink& CurrentSink() {
    static TraceSink sink;
    return sink;
}

}  // namespace

void Trace(std::string_view text) {
    std::lock_guard lock(SinkMutex());
    if (CurrentSink()) {
        CurrentSink()(text);
    }
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(SinkMutex());
    TraceSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace glimmerbox
