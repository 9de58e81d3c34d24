#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vortixa::shell {

/// Installs the crash logger for the whole process: a terminate handler (uncaught exceptions, `std::terminate`)
/// and handlers for the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. A crash writes
/// "[unix {seconds}] Vortixa panicked: {message}\n{backtrace}\n" to standard error and, when `panic_log` is
/// given, appends the same block to that file (created private to the user, 0600), then ends the process the
/// way the crash would have. Call once at start-up, before other threads exist.
void install_crash_logger(const std::optional<std::filesystem::path>& panic_log);

/// Reports `message` as a crash through the installed logger and aborts, for failures that must end the
/// process ("error while building Vortixa", "failed to spawn thread").
[[noreturn]] void crash(std::string_view message);

/// The block header "[unix {seconds}] Vortixa panicked: {message}\n" as the logger writes it; exposed for tests.
/// Async-signal-safe: formats into `buffer` (truncating the message to fit) and returns the length used.
std::size_t format_panic_header(char* buffer, std::size_t capacity, long long unix_seconds, std::string_view message);

}  // namespace vortixa::shell
