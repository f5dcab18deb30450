/*
 * Drives a transition engine on a fresh virtual clock and an inline worker loop. Each presented
 * frame goes with its virtual time to a visitor, which lets the run go on, aborts it, or skips it
 * to its end. RenderTransitionFrames builds on that run to pick the frame on screen at each
 * requested moment, stopping once all are settled. The command parses its arguments, loads two
 * pictures of the same size, renders the frame at one moment and writes it as an opaque PNG,
 * answering with status 0, 1 or 2.
 */
#include "saver/devtools/TransitionRenderer.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "common/Random.h"
#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "platform/headless/VirtualClock.h"
#include "saver/trans/EffectCatalog.h"
#include "saver/trans/TransitionEngine.h"
#include "platform/headless/InlineWorkerLoop.h"

namespace glimmerbox {

TransitionRunSummary RunTransitionOnVirtualTime(int32_t effectId, const Bitmap32& oldPicture,
                                                const Bitmap32& newPicture, int32_t durationMs,
                                                const FrameVisitor& visit) {
    TransitionRunSummary summary;
    // Time moves only when the effect sleeps: the worker runs on this thread, which the clock
    // does not know as a main thread or a worker, so its sleeps advance time directly.
    VirtualClock clock;
    InlineWorkerLoop loop;
    RandomSource random;
    TransitionEngine engine(clock, loop, random);
    // Times given to the visitor and the end time in the summary are measured from here.
    const uint64_t startMs = clock.ElapsedMs();
    // Once a visitor answers Stop, any frames still presented are dropped without counting or
    // visiting them.
    bool stopping = false;
    summary.started = engine.StartTransition(
        [&](const Bitmap32& frame) {
            if (stopping) {
                return;
            }
            ++summary.frames;
            switch (visit(frame, clock.ElapsedMs() - startMs)) {
                case FrameVerdict::Continue:
                    break;
                case FrameVerdict::Stop:
                    stopping = true;
                    // Both flags together abort the animation and keep the final frame from being
                    // presented.
                    engine.TransNoFinalFrame = true;
                    engine.TransAbort = true;
                    break;
                case FrameVerdict::SkipToEnd:
                    // After a skip the final frame still comes, and the visitor sees and counts it
                    // like any other.
                    engine.TransSkip = true;
                    break;
            }
        },
        newPicture, effectId, durationMs, WaitForEnd::No, nullptr, oldPicture,
        [&] { loop.Quit(); });
    // When the effect does not start, the loop never runs, no sleep moves the clock and the
    // summary reports no frames and an end time of 0.
    if (summary.started) {
        loop.Run();
    }
    summary.endMs = clock.ElapsedMs() - startMs;
    return summary;
}

std::vector<Bitmap32> RenderTransitionFrames(int32_t effectId, const Bitmap32& oldPicture,
                                             const Bitmap32& newPicture, int32_t durationMs,
                                             std::span<const uint64_t> moments) {
    // A moment keeps an empty bitmap only when no frame was presented at all.
    std::vector<Bitmap32> result(moments.size());
    std::vector<bool> settled(moments.size(), false);
    // Counts moments still unsettled; reaching zero stops the run early.
    size_t open = moments.size();
    Bitmap32 last;
    bool haveLast = false;
    auto settle = [&](size_t i, const Bitmap32& frame) {
        result[i] = frame;
        settled[i] = true;
        --open;
    };
    RunTransitionOnVirtualTime(effectId, oldPicture, newPicture, durationMs,
                               [&](const Bitmap32& frame, uint64_t atMs) {
                                   // With frames at 0, 40 and 80 ms and a moment at 50, the frame
                                   // at 80 is the first past it, so the frame at 40 is taken; a
                                   // moment at 40 also settles on that frame when the frame at 80
                                   // arrives.
                                   for (size_t i = 0; i < moments.size(); ++i) {
                                       if (settled[i]) {
                                           continue;
                                       }
                                       // Moment 0 takes the first frame, whatever its own time.
                                       if (moments[i] == 0) {
                                           settle(i, frame);
                                       } else if (atMs > moments[i]) {
                                           // This frame comes after the moment: the one before it
                                           // was on screen.
                                           settle(i, haveLast ? last : frame);
                                       }
                                   }
                                   // Checked before remembering this frame, since no unsettled
                                   // moment is left to need it.
                                   if (open == 0) {
                                       return FrameVerdict::Stop;
                                   }
                                   last = frame;
                                   haveLast = true;
                                   return FrameVerdict::Continue;
                               });
    // Moments at or past the end never saw a later frame, so they take the final frame presented.
    for (size_t i = 0; i < moments.size(); ++i) {
        if (!settled[i] && haveLast) {
            result[i] = last;
        }
    }
    return result;
}

namespace {

struct RenderOptions {
    int32_t effectId = 0;
    std::string oldPath;
    std::string newPath;
    int32_t durationMs = 4000;
    std::optional<uint64_t> atMs;
    std::string outputPath;
};

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    // Only text that is wholly a number counts: "40ms" fails, and so does "-5" for an unsigned
    // value.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& arguments,
                                                std::string& error) {
    RenderOptions options;
    bool haveEffect = false;
    // Every option takes a value, so arguments come in name and value pairs, the first being
    // --render-transition itself; a repeated option overwrites the earlier one.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (name == "--render-transition") {
            int32_t number = 0;
            // A number is taken as the effect id, anything else is looked up as an effect name,
            // and either way the id must then fall within 0 to 120.
            if (ParseNumber(value, number)) {
                options.effectId = number;
            } else if (std::optional<int32_t> found = FindEffectByName(value)) {
                options.effectId = *found;
            } else {
                error = "no effect is called \"" + value + "\"";
                return std::nullopt;
            }
            if (options.effectId < 0 || options.effectId > 120) {
                error = "effect numbers run from 0 to 120";
                return std::nullopt;
            }
            haveEffect = true;
        } else if (name == "--old") {
            options.oldPath = value;
        } else if (name == "--new") {
            options.newPath = value;
        } else if (name == "--duration") {
            if (!ParseNumber(value, options.durationMs) || options.durationMs < 0) {
                error = "--duration takes milliseconds";
                return std::nullopt;
            }
        } else if (name == "--at") {
            uint64_t at = 0;
            if (!ParseNumber(value, at)) {
                error = "--at takes milliseconds";
                return std::nullopt;
            }
            options.atMs = at;
        } else if (name == "-o" || name == "--output") {
            options.outputPath = value;
        } else {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }
    // Only --duration may be left out; it then stays at 4000 ms.
    if (!haveEffect || options.oldPath.empty() || options.newPath.empty() || !options.atMs ||
        options.outputPath.empty()) {
        error = "--render-transition needs EFFECT, --old, --new, --at and -o";
        return std::nullopt;
    }
    return options;
}

}  // namespace

int RunRenderTransitionCommand(const std::vector<std::string>& arguments, std::ostream& out,
                               std::ostream& err) {
    std::string error;
    std::optional<RenderOptions> options = ParseRenderOptions(arguments, error);
    if (!options) {
        err << "saver: " << error << " (see saver --help)\n";
        return 2;
    }
    std::unique_ptr<PictureDecoder> oldPicture = LoadPictureFile(options->oldPath);
    std::unique_ptr<PictureDecoder> newPicture = LoadPictureFile(options->newPath);
    if (!oldPicture || !newPicture) {
        // Names the old picture when it failed to load, otherwise the new one.
        err << "saver: cannot read " << (oldPicture ? options->newPath : options->oldPath) << "\n";
        return 1;
    }
    // The transition works in the new picture's size, so pictures of different sizes are refused
    // before rendering.
    if (oldPicture->Width() != newPicture->Width() ||
        oldPicture->Height() != newPicture->Height()) {
        err << "saver: the old picture is " << oldPicture->Width() << "x" << oldPicture->Height()
            << ", the new one " << newPicture->Width() << "x" << newPicture->Height()
            << "; they must have the same size\n";
        return 1;
    }
    // One moment, so the result holds one frame.
    const uint64_t moments[] = {*options->atMs};
    std::vector<Bitmap32> frames =
        RenderTransitionFrames(options->effectId, oldPicture->Picture(), newPicture->Picture(),
                               options->durationMs, moments);
    // Written as the screen shows it: opaque, whatever alpha the composed pixels carry.
    if (frames.empty() || frames[0].Empty() ||
        !WritePngFile(frames[0], options->outputPath, PngChannels::Opaque)) {
        // An empty frame means the effect presented nothing, and it is reported the same way as a
        // failed write.
        err << "saver: cannot write " << options->outputPath << "\n";
        return 1;
    }
    // On success the only output is the output path on one line.
    out << options->outputPath << "\n";
    return 0;
}

}  // namespace glimmerbox
