#pragma once

#include "common/result.h"

#include <string_view>

namespace vortixa {

/// Writes all of `data` to `fd`, going on after short writes and interruptions; a failure carries the system's own
/// text.
Result<void> write_fully(int fd, std::string_view data);

}  // namespace vortixa
