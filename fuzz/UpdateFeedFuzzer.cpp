// Feeds arbitrary bytes to the media update feed parser, and every command's file name to the
// name check the update handler uses. Nothing may crash, hang or read out of bounds, and no
// name may leave the update folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "saver/net/UpdateFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    std::string_view document(reinterpret_cast<const char*>(data), size);
    UpdateFeed feed = ParseUpdateFeed(document);
    if (feed.commands.size() > kMaxUpdateCommands) {
        std::abort();
    }
    for (const TUpdateCommand& command : feed.commands) {
        std::string name = SafeFileName(command.FileName);
        if (name.empty() || name == "." || name == ".." || name.size() > 200 ||
            name.back() == '.' || name.back() == ' ' ||
            name.find_first_of("/\\") != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
