#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vortixa::integration {

/// How to start a child process. The child inherits the test's environment with `environment` applied on top (a
/// name listed twice takes its last value); the variables named in `unset` are removed.
struct ChildOptions {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> unset;
    /// Where standard output and error go; empty means /dev/null.
    std::filesystem::path stdout_path;
    std::filesystem::path stderr_path;
    /// When set, the child's standard output is a pipe whose read end `stdout_pipe()` returns.
    bool pipe_stdout = false;
    /// When set, a pipe is passed to the child as this descriptor number; `extra_pipe()` is its read end.
    int extra_write_fd = -1;
};

/// A child process owned by the test: stopped (SIGTERM, then SIGKILL after two seconds) and reaped on
/// destruction unless it already ended. Any thread may ask whether it runs or stop it; it is reaped exactly once.
class ChildProcess {
public:
    explicit ChildProcess(const ChildOptions& options);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    int stdout_pipe() const { return m_stdout_pipe; }
    int extra_pipe() const { return m_extra_pipe; }

    bool running();
    void signal(int number);
    /// Waits for the end; returns the wait status, or nothing on time-out.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    /// SIGTERM, then SIGKILL if needed; returns the wait status.
    int stop();

private:
    /// The wait status once the child was reaped (waiting for it with waitpid's `options` if not yet).
    std::optional<int> reap(int options);

    pid_t m_pid = -1;
    std::mutex m_mutex;  // guards m_status and the waitpid that sets it
    std::optional<int> m_status;
    int m_stdout_pipe = -1;
    int m_extra_pipe = -1;
};

/// Reads a descriptor line by line. What a time-out cuts off stays for the next call: a line is never lost or
/// broken in two because its bytes came on both sides of a deadline (as they do when the reading thread waits
/// for a CPU on a busy machine).
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    /// The next whole line, waiting at most `timeout`. Nothing on time-out or end of file.
    std::optional<std::string> next(std::chrono::milliseconds timeout);

private:
    int m_fd;
    std::string m_partial;  ///< the start of a line that is not yet whole
};

/// Describes a wait status for a test message ("exit 0", "signal 9").
std::string describe_status(int status);

}  // namespace vortixa::integration
