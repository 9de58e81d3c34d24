#include "shell/crash_logger.h"

#include "common/unique_fd.h"
#include "shell/posix_write.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

namespace vortixa::shell {
namespace {

// Process-wide because the operating system calls the handlers without any context. Written once during
// install, before other threads exist, and only read afterwards.
char g_panic_log_path[4096];
bool g_has_panic_log = false;
std::atomic<bool> g_reporting{false};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAlternateStackSize = 64 * 1024;
alignas(16) char g_alternate_stack[kAlternateStackSize];

// Appends `text` to `buffer` at `*used`, truncating at the capacity.
void append(char* buffer, std::size_t capacity, std::size_t* used, std::string_view text) {
    const std::size_t room = capacity - *used;
    const std::size_t count = text.size() < room ? text.size() : room;
    std::memcpy(buffer + *used, text.data(), count);
    *used += count;
}

std::string_view unsigned_text(char (&digits)[24], unsigned long long value, unsigned base) {
    char* end = digits + sizeof(digits);
    char* cursor = end;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        *--cursor = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    return std::string_view(cursor, static_cast<std::size_t>(end - cursor));
}

std::string_view signal_name(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "unknown signal";
    }
}

long long unix_seconds_now() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0)
        return 0;
    return static_cast<long long>(now.tv_sec);
}

// Captures the backtrace as text into `buffer`. backtrace_symbols_fd formats without allocating; it writes into
// a pipe whose content is read back, so that the same text can be written to both files with retried writes.
std::size_t capture_backtrace(char* buffer, std::size_t capacity) {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    std::size_t used = 0;
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        // UniqueFd only closes: safe in a signal handler.
        const UniqueFd read_end(pipe_ends[0]);
        UniqueFd write_end(pipe_ends[1]);
        ::backtrace_symbols_fd(frames, count, write_end.get());
        write_end.reset();
        while (used < capacity) {
            const ssize_t got = ::read(read_end.get(), buffer + used, capacity - used);
            if (got > 0)
                used += static_cast<std::size_t>(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (used > 0)
            return used;
    }
    // No pipe: the raw return addresses still locate the crash with a symbolizer.
    for (int i = 0; i < count; ++i) {
        char digits[24];
        append(buffer, capacity, &used, "  0x");
        append(buffer, capacity, &used, unsigned_text(digits, reinterpret_cast<std::uintptr_t>(frames[i]), 16));
        append(buffer, capacity, &used, "\n");
    }
    return used;
}

// Writes the whole block to standard error and the panic log. Async-signal-safe.
void report(std::string_view message) {
    static char block[32 * 1024];
    std::size_t used = format_panic_header(block, sizeof(block), unix_seconds_now(), message);
    used += capture_backtrace(block + used, sizeof(block) - 1 - used);
    block[used++] = '\n';

    (void)write_fully(STDERR_FILENO, block, used);
    if (g_has_panic_log) {
        const UniqueFd fd(::open(g_panic_log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (fd.valid())
            (void)write_fully(fd.get(), block, used);
    }
}

// Only the first crash is reported; a thread that crashes while another reports (or the abort that ends a
// report) just dies the default way.
bool begin_report() { return !g_reporting.exchange(true); }

[[noreturn]] void die_by_default(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    // Inside its own handler the signal is blocked; unblock it so that raising it ends the process.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
    if (begin_report()) {
        char message[160];
        std::size_t used = 0;
        append(message, sizeof(message), &used, "fatal signal ");
        append(message, sizeof(message), &used, signal_name(signal));
        // Only a fault raised by the kernel (positive si_code) carries a meaningful address.
        if ((signal == SIGSEGV || signal == SIGBUS) && info && info->si_code > 0) {
            char digits[24];
            append(message, sizeof(message), &used, " at address 0x");
            append(message, sizeof(message), &used,
                   unsigned_text(digits, reinterpret_cast<std::uintptr_t>(info->si_addr), 16));
        }
        report(std::string_view(message, used));
    }
    die_by_default(signal);
}

std::string describe_current_exception() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "terminate called without an active exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        return std::string("uncaught exception: ") + exception.what();
    } catch (...) {
        return "uncaught exception of an unknown type";
    }
}

void on_terminate() {
    if (begin_report())
        report(describe_current_exception());
    die_by_default(SIGABRT);
}

}  // namespace

std::size_t format_panic_header(char* buffer, std::size_t capacity, long long unix_seconds, std::string_view message) {
    std::size_t used = 0;
    char digits[24];
    append(buffer, capacity, &used, "[unix ");
    append(buffer, capacity, &used,
           unsigned_text(digits, unix_seconds < 0 ? 0 : static_cast<unsigned long long>(unix_seconds), 10));
    append(buffer, capacity, &used, "] Vortixa panicked: ");
    // Keep room for the line break so that a long message still ends its line.
    if (used < capacity)
        append(buffer, capacity - 1, &used, message);
    append(buffer, capacity, &used, "\n");
    return used;
}

void install_crash_logger(const std::optional<std::filesystem::path>& panic_log) {
    g_has_panic_log = false;
    if (panic_log && panic_log->native().size() < sizeof(g_panic_log_path)) {
        std::memcpy(g_panic_log_path, panic_log->c_str(), panic_log->native().size() + 1);
        g_has_panic_log = true;
    }

    // The first backtrace() call loads the unwinder, which allocates: do it now, not inside a handler.
    void* warm_up[1];
    (void)::backtrace(warm_up, 1);

    // A stack overflow leaves no stack for the handler; give the main thread a spare one.
    stack_t alternate{};
    alternate.ss_sp = g_alternate_stack;
    alternate.ss_size = kAlternateStackSize;
    ::sigaltstack(&alternate, nullptr);

    std::set_terminate(on_terminate);
    for (const int signal : kFatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void crash(std::string_view message) {
    if (begin_report())
        report(message);
    die_by_default(SIGABRT);
}

}  // namespace vortixa::shell
