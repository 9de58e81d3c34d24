#pragma once

namespace vortixa::linux_backend {

/// From now on, a lost connection to the X server on any Xlib connection of the process prints "Vortixa lost its
/// connection to the X display {name}; quitting." and ends the process at once with status 1. Call it after GTK
/// has opened its display: GTK installs its own handler then.
void quit_when_the_display_is_lost();

}  // namespace vortixa::linux_backend
