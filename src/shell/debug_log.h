#pragma once

#include <filesystem>
#include <string_view>

namespace vortixa::shell {

/// Above this size "debug.log" is emptied before the next line is written.
inline constexpr std::uintmax_t kDebugLogLimitBytes = 524'288;

/// Appends "[{milliseconds since the epoch}] {message}\n" to "debug.log" in the configuration folder. Every
/// failure (no configuration folder, open or write error) is ignored. Any thread; it touches the disk, so never
/// from the input path.
void debug_log(std::string_view message);

/// `debug_log` with an explicit file: created private to the user (0600) when missing, appended to while it holds
/// at most `kDebugLogLimitBytes`, emptied (and made private) first when it holds more.
void append_debug_log_line(const std::filesystem::path& file, std::string_view message);

}  // namespace vortixa::shell
