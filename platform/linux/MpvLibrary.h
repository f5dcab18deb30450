#pragma once
// libmpv, loaded the first time something plays. Linked into the program, its media stack
// (codecs, filters, network and TLS libraries: about eighty of them) was mapped and relocated
// at every start and held about 25 MB of memory in every show, most of which play neither
// sound nor video.

#include <mpv/client.h>

#include <string>

#include "platform/linux/SharedLibrary.h"

namespace glimmerbox {

// The functions the players use: the member's name and the library's symbol, written once
// for the table below and for loading it.
#define GLIMMERBOX_MPV_FUNCTIONS(FUNCTION)               \
    FUNCTION(create, mpv_create)                         \
    FUNCTION(initialize, mpv_initialize)                 \
    FUNCTION(terminateDestroy, mpv_terminate_destroy)    \
    FUNCTION(setOption, mpv_set_option)                  \
    FUNCTION(setOptionString, mpv_set_option_string)     \
    FUNCTION(setProperty, mpv_set_property)              \
    FUNCTION(getProperty, mpv_get_property)              \
    FUNCTION(getPropertyString, mpv_get_property_string) \
    FUNCTION(command, mpv_command)                       \
    FUNCTION(commandRet, mpv_command_ret)                \
    FUNCTION(free, mpv_free)                             \
    FUNCTION(freeNodeContents, mpv_free_node_contents)   \
    FUNCTION(waitEvent, mpv_wait_event)                  \
    FUNCTION(setWakeupCallback, mpv_set_wakeup_callback)

// The functions, with the library's own signatures.
struct MpvLibrary {
    GLIMMERBOX_MPV_FUNCTIONS(GLIMMERBOX_LIBRARY_MEMBER)
};

// The library's file name, which follows the major version of the client interface the
// program was built against.
std::string MpvLibraryFile();

// The library, loaded on the first call; null when it is not installed or lacks a function,
// and then nothing plays, as when mpv cannot start. Safe to call from any thread.
const MpvLibrary* LoadMpvLibrary();

}  // namespace glimmerbox
