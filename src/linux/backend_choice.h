#pragma once

#include "linux/desktop_backend.h"

#include <memory>

namespace vortixa::linux_backend {

/// The desktop backend for this session, chosen once at start-up, before GTK opens its display.
std::unique_ptr<DesktopBackend> choose_desktop_backend();

}  // namespace vortixa::linux_backend
