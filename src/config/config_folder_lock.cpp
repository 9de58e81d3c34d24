#include "config/config_folder_lock.h"

#include "common/system_error.h"
#include "config/config_storage.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace vortixa::config {
namespace {

namespace fs = std::filesystem;

fs::path lock_path_beside(const fs::path& config_path) { return config_path.parent_path() / kInstanceLockName; }

Error lock_error(const fs::path& lock_path, int error_number) {
    return make_error(ErrorCode::System,
                      "Could not lock " + lock_path.string() + ": " + system_error(error_number).message);
}

// Close-on-exec above all: a program Vortixa starts would otherwise inherit the lock and keep it after Vortixa ends.
int open_lock_file(const fs::path& lock_path, int flags) {
    int fd = -1;
    do
        fd = ::open(lock_path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int lock_file(int fd, int operation) {
    int result = -1;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

Result<UniqueFd> hold_config_folder(const fs::path& config_path) {
    const fs::path lock_path = lock_path_beside(config_path);
    VORTIXA_TRY(create_parent_folder(lock_path));
    UniqueFd fd(open_lock_file(lock_path, O_RDWR | O_CREAT));
    if (!fd.valid())
        return lock_error(lock_path, errno);
    if (lock_file(fd.get(), LOCK_SH) != 0)
        return lock_error(lock_path, errno);
    return fd;
}

Result<UniqueFd> lock_config_folder_for_writing(const fs::path& config_path) {
    const fs::path lock_path = lock_path_beside(config_path);
    UniqueFd fd(open_lock_file(lock_path, O_RDONLY));
    if (!fd.valid())
        return errno == ENOENT ? Result<UniqueFd>(UniqueFd()) : lock_error(lock_path, errno);
    if (lock_file(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return make_error(ErrorCode::Conflict,
                              "Vortixa is running with the configuration in " + lock_path.parent_path().string());
        return lock_error(lock_path, errno);
    }
    return fd;
}

}  // namespace vortixa::config
