#pragma once
// The diagnostic trace: progress and error texts pass through one sink, which discards them in
// the delivered program. Tests may install a sink to watch them; nothing else may show, store
// or send the texts.

#include <functional>
#include <string_view>

namespace glimmerbox {

using TraceSink = std::function<void(std::string_view)>;

void Trace(std::string_view text);

// Replaces the sink (an empty function restores the discarding one); returns the previous sink.
TraceSink SetTraceSink(TraceSink sink);

}  // namespace glimmerbox
