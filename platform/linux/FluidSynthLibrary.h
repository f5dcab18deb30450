#pragma once
// FluidSynth, loaded the first time a MIDI melody is rendered. Linked into the program, it and
// the audio libraries it needs (about thirty) were mapped and relocated at every start, for the
// few shows that play MIDI.

#include <fluidsynth.h>

#include "platform/linux/SharedLibrary.h"

namespace glimmerbox {

#define GLIMMERBOX_FLUIDSYNTH_FUNCTIONS(FUNCTION)            \
    FUNCTION(setLogFunction, fluid_set_log_function)         \
    FUNCTION(newSettings, new_fluid_settings)                \
    FUNCTION(deleteSettings, delete_fluid_settings)          \
    FUNCTION(settingsDupstr, fluid_settings_dupstr)          \
    FUNCTION(settingsSetstr, fluid_settings_setstr)          \
    FUNCTION(settingsSetint, fluid_settings_setint)          \
    FUNCTION(settingsSetnum, fluid_settings_setnum)          \
    FUNCTION(free, fluid_free)                               \
    FUNCTION(newSynth, new_fluid_synth)                      \
    FUNCTION(deleteSynth, delete_fluid_synth)                \
    FUNCTION(synthSfload, fluid_synth_sfload)                \
    FUNCTION(newPlayer, new_fluid_player)                    \
    FUNCTION(deletePlayer, delete_fluid_player)              \
    FUNCTION(playerAddMem, fluid_player_add_mem)             \
    FUNCTION(playerPlay, fluid_player_play)                  \
    FUNCTION(playerGetStatus, fluid_player_get_status)       \
    FUNCTION(newFileRenderer, new_fluid_file_renderer)       \
    FUNCTION(deleteFileRenderer, delete_fluid_file_renderer) \
    FUNCTION(fileRendererProcessBlock, fluid_file_renderer_process_block)

struct FluidSynthLibrary {
    GLIMMERBOX_FLUIDSYNTH_FUNCTIONS(GLIMMERBOX_LIBRARY_MEMBER)
};

// The library, loaded on the first call; null when it is not installed or lacks a function,
// and then no MIDI melody plays, as without a sound font. Safe to call from any thread.
const FluidSynthLibrary* LoadFluidSynthLibrary();

}  // namespace glimmerbox
