/*
 * Hands a buffer to write() piece by piece until the system has taken it all or refuses.
 */
#include "base/descriptor_io.h"

#include <cerrno>

#include <unistd.h>

namespace zumbrel {

bool writeAll(int descriptor, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(descriptor, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of zero also ends the loop, since trying again might go on forever.
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace zumbrel
