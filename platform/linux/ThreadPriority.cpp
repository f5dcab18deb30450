#include "platform/linux/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace glimmerbox {

bool LowerThisThreadPriority() {
    // PRIO_PROCESS with a thread id addresses that thread alone on Linux.
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0) {
        return false;
    }
    return setpriority(PRIO_PROCESS, thread, current + kBackgroundNiceIncrement) == 0;
}

}  // namespace glimmerbox
