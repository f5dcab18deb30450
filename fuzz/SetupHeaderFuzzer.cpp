// The setup program's start-up reader over a whole file: the end scan, the header, the texts
// and the role, under both operating-system classes of the file-name rule.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "setup/SetupPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    std::span<const uint8_t> bytes(data, size);
    MemorySetupSource source(bytes);
    for (int32_t osCode : {-1, 6}) {
        if (std::optional<SetupPackage> package = ReadSetupPackage(source, osCode)) {
            // Whatever was accepted must describe ranges inside the file.
            if (package->packageEnd > size || package->TextBlockStart() > package->packageEnd) {
                std::abort();
            }
            if (package->role == SetupRole::Install &&
                package->ScreensaverStart() + package->ScreensaverSize() >
                    package->TextBlockStart()) {
                std::abort();
            }
            EncodeSetupHeader(package->header);
        }
    }
    if (size >= kSetupHeaderSize) {
        DecodeSetupHeader(bytes.first(kSetupHeaderSize));
    }
    return 0;
}
