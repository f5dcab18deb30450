/*
 * Renders a MIDI tune to a WAV file through a FluidSynth library loaded at run time, and finds a
 * General MIDI soundfont to render with. The library is loaded and silenced once and shared by
 * both functions. Each render builds its own settings, synth, player and file renderer, then
 * drives the renderer block by block until it reaches the wanted length, the player ends or a
 * cancel comes.
 */
#include "platform/linux/MidiToWav.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/linux/FluidSynthLibrary.h"

namespace glimmerbox {

namespace {

constexpr uint64_t kSampleRate = 44100;
// At 44100 frames a second, a 64-frame block is about 1.45 ms of sound.
constexpr int kBlockFrames = 64;

// The library, loaded on first use; FluidSynth reports to stderr by default, and the program's
// convention is that players fail quietly.
const FluidSynthLibrary* FluidSynth() {
    // Loaded once per process, even when loading fails: a null result is kept and never retried.
    static const FluidSynthLibrary* const library = [] {
        const FluidSynthLibrary* loaded = LoadFluidSynthLibrary();
        if (loaded != nullptr) {
            for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
                loaded->setLogFunction(level, nullptr, nullptr);
            }
        }
        return loaded;
    }();
    return library;
}

// Holds a FluidSynth object with the library's own delete function as its deleter.
template <typename T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

bool Readable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::optional<std::string> FindGeneralMidiSoundFont() {
    const FluidSynthLibrary* fs = FluidSynth();
    if (fs == nullptr) {
        return std::nullopt;
    }
    // FluidSynth's configured default soundfont goes first, copied out of the library's string,
    // which is then freed. The fixed system paths follow, and the first non-empty readable one
    // wins.
    std::vector<std::string> candidates;
    Owned<fluid_settings_t> settings(fs->newSettings(), fs->deleteSettings);
    char* configured = nullptr;
    if (settings &&
        fs->settingsDupstr(settings.get(), "synth.default-soundfont", &configured) == FLUID_OK &&
        configured != nullptr) {
        candidates.emplace_back(configured);
        fs->free(configured);
    }
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
          "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
          "/usr/share/sounds/sf3/MuseScore_General.sf3"}) {
        candidates.emplace_back(path);
    }
    for (const std::string& candidate : candidates) {
        if (!candidate.empty() && Readable(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool RenderMidiToWav(std::span<const uint8_t> midi, uint64_t lengthMs, const std::string& soundFont,
                     const std::string& wavPath, const std::atomic<bool>& cancel) {
    const FluidSynthLibrary* fs = FluidSynth();
    if (fs == nullptr) {
        return false;
    }
    // Settings, synth, player and renderer are declared in that order, so they are deleted in
    // reverse, each before the object it was made from.
    Owned<fluid_settings_t> settings(fs->newSettings(), fs->deleteSettings);
    if (!settings) {
        return false;
    }
    fluid_settings_t* s = settings.get();
    // The player's clock follows the rendered samples, not the wall clock: that is what
    // rendering faster than real time needs.
    fs->settingsSetstr(s, "player.timing-source", "sample");
    fs->settingsSetint(s, "synth.lock-memory", 0);
    fs->settingsSetnum(s, "synth.sample-rate", double(kSampleRate));
    fs->settingsSetint(s, "audio.period-size", kBlockFrames);
    fs->settingsSetstr(s, "audio.file.name", wavPath.c_str());
    fs->settingsSetstr(s, "audio.file.type", "wav");
    fs->settingsSetstr(s, "audio.file.format", "s16");
    Owned<fluid_synth_t> synth(fs->newSynth(s), fs->deleteSynth);
    if (!synth || fs->synthSfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        return false;
    }
    Owned<fluid_player_t> player(fs->newPlayer(synth.get()), fs->deletePlayer);
    if (!player || fs->playerAddMem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fs->playerPlay(player.get()) != FLUID_OK) {
        return false;
    }
    Owned<fluid_file_renderer_t> renderer(fs->newFileRenderer(synth.get()), fs->deleteFileRenderer);
    if (!renderer) {
        return false;
    }
    // 3000 ms gives 132300 frames. Blocks are counted in steps of 64, so the loop runs 2068 blocks
    // and the file may run up to 63 frames past the length.
    const uint64_t frames = lengthMs * kSampleRate / 1000;
    // A player that stops before the length ends the loop early, and the render still counts as a
    // success.
    for (uint64_t rendered = 0;
         rendered < frames && fs->playerGetStatus(player.get()) == FLUID_PLAYER_PLAYING;
         rendered += kBlockFrames) {
        if (cancel.load(std::memory_order_relaxed) ||
            fs->fileRendererProcessBlock(renderer.get()) != FLUID_OK) {
            return false;
        }
    }
    // The renderer completes the file's header when it is deleted.
    renderer.reset();
    return true;
}

}  // namespace glimmerbox
