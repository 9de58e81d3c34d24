#pragma once

#include "linux/desktop_backend.h"

#include <memory>

namespace vortixa::linux_backend {

/// `session` with its input taken below the compositor instead: the evdev layer's grabbed mice and their twins
/// for the pointer, Escape and the modifiers, its replay on the twins, its virtual keyboard for shortcuts and its
/// device access for the permission commands. Windows, displays, focus and the tool shortcuts stay `session`'s.
std::unique_ptr<DesktopBackend> with_evdev_input(std::unique_ptr<DesktopBackend> session);

/// Whether this session's input comes through evdev (`evdev::choose_input` over the environment); an unknown
/// VORTIXA_INPUT is reported on standard error and ignored.
bool session_uses_evdev_input();

}  // namespace vortixa::linux_backend
