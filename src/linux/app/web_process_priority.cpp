#include "linux/app/web_process_priority.h"

#include "common/file_reading.h"

#include <sys/resource.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vortixa::linux_app {
namespace {

namespace fs = std::filesystem;

std::optional<long> number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// The parent of a process, from /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and
/// parentheses, so the fields are read after its last ')'.
std::optional<long> parent_of(const fs::path& process) {
    const auto stat = read_file_text(process / "stat", 4096);
    if (!stat)
        return std::nullopt;
    const auto name_end = stat->rfind(')');
    if (name_end == std::string::npos || name_end + 4 >= stat->size())
        return std::nullopt;
    const std::string_view rest = std::string_view(*stat).substr(name_end + 4);  // past ") S "
    return number(rest.substr(0, rest.find(' ')));
}

bool is_web_process(const fs::path& process) {
    std::error_code error;
    const fs::path executable = fs::read_symlink(process / "exe", error);
    return !error && executable.filename() == "WebKitWebProcess";
}

void lower_threads(const fs::path& process, int niceness) {
    // Processes and threads come and go while /proc is read: every step takes an error code rather than throwing.
    std::error_code error;
    for (fs::directory_iterator task(process / "task", error), end; !error && task != end; task.increment(error)) {
        const auto thread = number(task->path().filename().native());
        if (!thread)
            continue;
        const auto id = static_cast<id_t>(*thread);
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, id);
        if (errno == 0 && current < niceness)
            (void)setpriority(PRIO_PROCESS, id, niceness);  // a thread that has just ended is no loss
    }
}

}  // namespace

int lower_web_process_priority(pid_t parent, int niceness) {
    int lowered = 0;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& process = entry->path();
        if (!number(process.filename().native()))
            continue;
        if (parent_of(process) != parent || !is_web_process(process))
            continue;
        lower_threads(process, niceness);
        ++lowered;
    }
    return lowered;
}

}  // namespace vortixa::linux_app
