/*
 * Keeps the registered overlays in a vector sorted by layer, so every drawing pass walks it front
 * to back and lower layers land first. The three passes differ only in which entries they draw:
 * all of them, only those marked Draw, or only those marked Skip.
 */
#include "saver/overlays/OverlayStack.h"

#include <algorithm>

namespace glimmerbox {

void OverlayStack::Add(OverlayLayer layer, ShowOverlay& overlay, TransitionFrames frames) {
    // upper_bound finds the first entry of a strictly higher layer, so a new overlay goes after
    // every entry of its own layer: adding A then B as Caption draws A before B.
    auto after = std::upper_bound(
        entries_.begin(), entries_.end(), layer,
        [](OverlayLayer l, const Entry& entry) { return l < entry.layer; });
    entries_.insert(after, {layer, &overlay, frames});
}

void OverlayStack::Remove(const ShowOverlay& overlay) {
    // Drops every entry for this overlay, so one added twice is removed in full; the pointer is
    // only compared, never followed.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.overlay == &overlay; });
}

void OverlayStack::DrawAll(Bitmap32& target, int32_t screen) const {
    for (const Entry& entry : entries_) {
        entry.overlay->DrawOverlay(target, screen);
    }
}

void OverlayStack::DrawOnTransitionFrame(Bitmap32& frame, int32_t screen) const {
    for (const Entry& entry : entries_) {
        if (entry.frames == TransitionFrames::Draw) {
            entry.overlay->DrawOverlay(frame, screen);
        }
    }
}

void OverlayStack::DrawOnLastFrame(Bitmap32& target, int32_t screen) const {
    for (const Entry& entry : entries_) {
        if (entry.frames == TransitionFrames::Skip) {
            entry.overlay->DrawOverlay(target, screen);
        }
    }
}

bool OverlayStack::DrawsOnTransitionFrames() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& entry) {
        return entry.frames == TransitionFrames::Draw;
    });
}

}  // namespace glimmerbox
