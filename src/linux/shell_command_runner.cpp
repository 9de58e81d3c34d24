/*
 * Runs command text in a login shell and blocks until that shell ends. Signal settings are
 * prepared first, then the child is spawned and reaped. Failure to spawn or wait is an error, but
 * the exit status is not examined: a command ending in "exit 3" still returns success.
 */
#include "linux/shell_command_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <csignal>
#include <system_error>

extern char** environ;

namespace vortixa::linux_backend {
namespace {

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

}  // namespace

Result<void> PosixShellRunner::run_shell_command(const std::string& command) {
    // Our threads may block signals or ignore SIGPIPE; the user's command must not inherit that.
    SpawnAttributes attributes;
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigfillset(&defaults);
    // The system does not let the action of SIGKILL or SIGSTOP be changed, so both are left out of
    // the set to reset.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(attributes.get(), &empty);
    posix_spawnattr_setsigdefault(attributes.get(), &defaults);
    // The mask and default set stored above take effect only with these flags.
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string shell = "sh";
    std::string login_command = "-lc";
    std::string script = command;
    char* argv[] = {shell.data(), login_command.data(), script.data(), nullptr};
    pid_t child = 0;
    // The spawn call returns its error number directly, whereas waitpid below reports through
    // errno.
    if (int failure = posix_spawnp(&child, "sh", nullptr, attributes.get(), argv, environ); failure != 0)
        return make_error(std::system_category().message(failure));

    int status = 0;
    // A signal can interrupt the wait; retrying keeps the child from being left unreaped.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return make_error(std::system_category().message(errno));
    }
    return {};
}

}  // namespace vortixa::linux_backend
