/*
 * Writes a whole buffer to a descriptor, looping until nothing is left.
 */
#include "common/file_writing.h"

#include "common/system_error.h"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace vortixa {

Result<void> write_fully(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return system_error(errno);
        // Only the accepted bytes are dropped: after 4 of 10, the next round offers 6.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace vortixa
