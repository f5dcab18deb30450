// The Linux registry files are the user's to edit: whatever they hold must parse or be refused,
// and what parses must survive writing and reading back unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shared/Regedit4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<glimmerbox::RegistryTree> tree =
        glimmerbox::FromRegedit4(text, "HKEY_CURRENT_USER");
    if (tree) {
        std::string written = glimmerbox::ToRegedit4(*tree, "HKEY_CURRENT_USER");
        std::optional<glimmerbox::RegistryTree> back =
            glimmerbox::FromRegedit4(written, "HKEY_CURRENT_USER");
        if (!back || !(*back == *tree)) {
            std::abort();
        }
    }
    return 0;
}
