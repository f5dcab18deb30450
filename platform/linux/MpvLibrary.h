#pragma once
// libmpv, loaded the first time something plays. Linked into the program, its media stack
// (codecs, filters, network and TLS libraries: about eighty of them) was mapped and relocated
// at every start and held about 25 MB of memory in every show, most of which play neither
// sound nor video.

#include <mpv/client.h>

#include <string>

namespace glimmerbox {

// The functions the players use, with the library's own signatures.
struct MpvLibrary {
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option) setOption;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_set_property) setProperty;
    decltype(&mpv_get_property) getProperty;
    decltype(&mpv_get_property_string) getPropertyString;
    decltype(&mpv_command) command;
    decltype(&mpv_command_ret) commandRet;
    decltype(&mpv_free) free;
    decltype(&mpv_free_node_contents) freeNodeContents;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
};

// The library's file name, which follows the major version of the client interface the
// program was built against.
std::string MpvLibraryFile();

// The library, loaded on the first call; null when it is not installed or lacks a function,
// and then nothing plays, as when mpv cannot start. Safe to call from any thread.
const MpvLibrary* LoadMpvLibrary();

}  // namespace glimmerbox
