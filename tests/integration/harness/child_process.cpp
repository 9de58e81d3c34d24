#include "harness/child_process.h"

#include "harness/run_until.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace vortixa::integration {

namespace {

// Without a path the output is discarded. A named file is appended to, so earlier contents stay.
int open_output(const std::filesystem::path& path) {
    if (path.empty())
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    if (options.argv.empty())
        throw std::invalid_argument("ChildProcess needs a program");

    // Everything the child needs is prepared before fork: after it only async-signal-safe calls are allowed.
    std::vector<std::string> environment_text;
    // Inherited variables are copied unless the options set or unset the same name; the new values
    // follow in the next loop.
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : options.environment)
            replaced = replaced || key == name;
        for (const auto& key : options.unset)
            replaced = replaced || key == name;
        if (!replaced)
            environment_text.push_back(std::move(text));
    }
    // A variable listed more than once takes its last value, so callers can layer overrides.
    for (size_t i = 0; i < options.environment.size(); ++i) {
        const auto& [key, value] = options.environment[i];
        bool overridden = false;
        // With A=1 and A=2 in the list, the first is skipped because a later A exists. A name in
        // unset is dropped even if it is also given a value.
        for (size_t later = i + 1; later < options.environment.size(); ++later)
            overridden = overridden || options.environment[later].first == key;
        for (const auto& removed : options.unset)
            overridden = overridden || removed == key;
        if (!overridden)
            environment_text.push_back(key + "=" + value);
    }
    // These pointers refer into environment_text, which must not change from here until the exec.
    std::vector<char*> envp;
    for (auto& text : environment_text)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = options.argv;
    std::vector<char*> argv;
    for (auto& text : argv_text)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const int out_fd = options.pipe_stdout ? -1 : open_output(options.stdout_path);
    const int err_fd = open_output(options.stderr_path);
    // Pipes that are not requested stay at -1, which the closing loops skip.
    int stdout_pipe[2] = {-1, -1};
    int extra_pipe[2] = {-1, -1};
    if (options.pipe_stdout && ::pipe2(stdout_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (options.extra_write_fd >= 0 && ::pipe2(extra_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    // The child gets its own process group and an empty signal mask, since a blocked signal would
    // stay blocked across exec. If exec fails, the parent sees exit code 127, not an exception.
    if (m_pid == 0) {
        ::setpgid(0, 0);
        ::dup2(null_in, 0);
        ::dup2(options.pipe_stdout ? stdout_pipe[1] : out_fd, 1);
        ::dup2(err_fd, 2);
        if (options.extra_write_fd >= 0)
            ::dup2(extra_pipe[1], options.extra_write_fd);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent must close its write ends, or a reader would not see the end of the pipe when the
    // child ends.
    for (int fd : {out_fd, err_fd, null_in, stdout_pipe[1], extra_pipe[1]})
        if (fd >= 0)
            ::close(fd);
    m_stdout_pipe = stdout_pipe[0];
    m_extra_pipe = extra_pipe[0];
}

ChildProcess::~ChildProcess() {
    stop();
    for (int fd : {m_stdout_pipe, m_extra_pipe})
        if (fd >= 0)
            ::close(fd);
}

// A process can be waited for only once, so the status is kept under the lock. WNOHANG returns at
// once, with nothing while the child runs; 0 blocks until it ends.
std::optional<int> ChildProcess::reap(int options) {
    std::lock_guard lock(m_mutex);
    int status = 0;
    if (!m_status && ::waitpid(m_pid, &status, options) == m_pid)
        m_status = status;
    return m_status;
}

bool ChildProcess::running() { return !reap(WNOHANG).has_value(); }

// An exited child keeps its process id until it is reaped, so checking first avoids signalling an
// unrelated process that got the same id.
void ChildProcess::signal(int number) {
    if (running())
        ::kill(m_pid, number);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    run_until([this] { return !running(); }, timeout);
    return reap(WNOHANG);
}

// Asks with SIGTERM, waits 2 seconds, then uses SIGKILL, which cannot be ignored, so the blocking
// reap ends. Returns the raw wait status.
int ChildProcess::stop() {
    if (m_pid <= 0)
        return 0;
    if (running()) {
        ::kill(m_pid, SIGTERM);
        if (!wait_for_exit(std::chrono::seconds(2))) {
            ::kill(m_pid, SIGKILL);
            reap(0);
        }
    }
    return *reap(WNOHANG);
}

std::optional<std::string> LineReader::next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(m_fd, &c, 1);
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return std::exchange(m_partial, {});
        m_partial.push_back(c);
    }
}

// Gives texts such as "exit 127" or "signal 15".
std::string describe_status(int status) {
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace vortixa::integration
