#pragma once
// MIDI tunes for a player that cannot play them itself: FluidSynth renders the tune with a
// General MIDI soundfont into a WAV file, faster than real time, and the player plays that.
// The WAV ends where the tune's last event is, so the player's end comes at the tune's end.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace glimmerbox {

// The first General MIDI soundfont of the system's usual places (FluidSynth's own default
// first); nothing when none is installed.
std::optional<std::string> FindGeneralMidiSoundFont();

// Renders a standard MIDI file (not an RMI wrapper: unwrap it first) into a 16-bit stereo WAV
// file at `wavPath`, which is overwritten, cut at `lengthMs` (the time of the tune's last
// event, see MidiDurationMs): FluidSynth's player itself goes on for a grace period after the
// last event, which would make the end come late. Returns false for a tune FluidSynth cannot
// read, a missing soundfont, a file that cannot be written, or when `cancel` becomes true
// (checked between blocks of about a millisecond of sound). Safe on any thread.
bool RenderMidiToWav(std::span<const uint8_t> midi, uint64_t lengthMs, const std::string& soundFont,
                     const std::string& wavPath, const std::atomic<bool>& cancel);

}  // namespace glimmerbox
