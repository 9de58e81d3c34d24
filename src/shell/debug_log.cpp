#include "shell/debug_log.h"

#include "common/unique_fd.h"
#include "shell/config_files.h"
#include "shell/posix_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <string>

namespace vortixa::shell {
namespace {

std::string milliseconds_since_epoch() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return std::to_string(milliseconds < 0 ? 0 : milliseconds);
}

}  // namespace

void append_debug_log_line(const std::filesystem::path& file, std::string_view message) {
    std::string line = "[" + milliseconds_since_epoch() + "] ";
    line.append(message);
    line += '\n';

    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > kDebugLogLimitBytes)
        flags |= O_TRUNC;
    // Private: the log names what the user did and when.
    const UniqueFd fd(::open(file.c_str(), flags, 0600));
    if (!fd.valid())
        return;
    if (flags & O_TRUNC)
        (void)::fchmod(fd.get(), 0600);
    (void)write_fully(fd.get(), line.data(), line.size());
}

void debug_log(std::string_view message) {
    if (const auto file = config_folder_file("debug.log"))
        append_debug_log_line(*file, message);
}

}  // namespace vortixa::shell
