#pragma once

#include <cstddef>

namespace vortixa::shell {

/// Writes all `size` bytes to `fd`, retrying partial writes and writes interrupted by a signal. Async-signal-safe.
/// Returns false on any other error.
bool write_fully(int fd, const char* data, std::size_t size);

}  // namespace vortixa::shell
