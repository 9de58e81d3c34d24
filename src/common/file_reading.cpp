/*
 * Reads a file to its end in steps of up to 64 KiB, using the reported size only as a hint for
 * reserving memory.
 */
#include "common/file_reading.h"

#include "common/system_error.h"
#include "common/unique_fd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortixa {

Result<std::string> read_file_text(const std::filesystem::path& path, std::size_t limit) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return system_error(errno);
    std::string text;
    // Pipes, and files reporting size 0 or more than `limit`, skip the reservation but are still
    // read.
    if (struct stat metadata{}; ::fstat(file.get(), &metadata) == 0 && S_ISREG(metadata.st_mode) &&
                                metadata.st_size > 0 && static_cast<std::uintmax_t>(metadata.st_size) <= limit)
        text.reserve(static_cast<std::size_t>(metadata.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return system_error(errno);
        if (count == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
        // Checked after appending: with a limit of 10, exactly 10 bytes pass and an 11th fails.
        if (text.size() > limit)
            return make_error("the file keeps growing");
    }
}

}  // namespace vortixa
