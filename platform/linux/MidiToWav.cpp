#include "platform/linux/MidiToWav.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

namespace glimmerbox {

namespace {

constexpr uint64_t kSampleRate = 44100;
constexpr int kBlockFrames = 64;

// FluidSynth reports to stderr by default; the program's convention is that players fail
// quietly.
void SilenceFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const {
        if (object != nullptr) {
            Free(object);
        }
    }
};

using Settings =
    std::unique_ptr<fluid_settings_t, Deleter<fluid_settings_t, delete_fluid_settings>>;
using Synth = std::unique_ptr<fluid_synth_t, Deleter<fluid_synth_t, delete_fluid_synth>>;
using Renderer = std::unique_ptr<fluid_file_renderer_t,
                                 Deleter<fluid_file_renderer_t, delete_fluid_file_renderer>>;

void DeletePlayer(fluid_player_t* player) {
    delete_fluid_player(player);
}
using Player = std::unique_ptr<fluid_player_t, Deleter<fluid_player_t, DeletePlayer>>;

bool Readable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::optional<std::string> FindGeneralMidiSoundFont() {
    SilenceFluidSynth();
    std::vector<std::string> candidates;
    Settings settings(new_fluid_settings());
    char* configured = nullptr;
    if (settings &&
        fluid_settings_dupstr(settings.get(), "synth.default-soundfont", &configured) == FLUID_OK &&
        configured != nullptr) {
        candidates.emplace_back(configured);
        fluid_free(configured);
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
    SilenceFluidSynth();
    Settings settings(new_fluid_settings());
    if (!settings) {
        return false;
    }
    fluid_settings_t* s = settings.get();
    // The player's clock follows the rendered samples, not the wall clock: that is what
    // rendering faster than real time needs.
    fluid_settings_setstr(s, "player.timing-source", "sample");
    fluid_settings_setint(s, "synth.lock-memory", 0);
    fluid_settings_setnum(s, "synth.sample-rate", double(kSampleRate));
    fluid_settings_setint(s, "audio.period-size", kBlockFrames);
    fluid_settings_setstr(s, "audio.file.name", wavPath.c_str());
    fluid_settings_setstr(s, "audio.file.type", "wav");
    fluid_settings_setstr(s, "audio.file.format", "s16");
    Synth synth(new_fluid_synth(s));
    if (!synth || fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        return false;
    }
    Player player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        return false;
    }
    Renderer renderer(new_fluid_file_renderer(synth.get()));
    if (!renderer) {
        return false;
    }
    const uint64_t frames = lengthMs * kSampleRate / 1000;
    for (uint64_t rendered = 0;
         rendered < frames && fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING;
         rendered += kBlockFrames) {
        if (cancel.load(std::memory_order_relaxed) ||
            fluid_file_renderer_process_block(renderer.get()) != FLUID_OK) {
            return false;
        }
    }
    // The renderer completes the file's header when it is deleted.
    renderer.reset();
    return true;
}

}  // namespace glimmerbox
