#pragma once

#include "platform/desktop_entry_matching.h"

#include <vector>

namespace vortixa::linux_backend {

/// Every installed desktop entry in GIO's lookup precedence (user data folder first, then XDG_DATA_DIRS in order),
/// with its StartupWMClass and the canonical path of its Exec program. Reads the disk: never on the input path or
/// the main thread.
std::vector<platform::DesktopEntrySummary> installed_desktop_entries();

}  // namespace vortixa::linux_backend
