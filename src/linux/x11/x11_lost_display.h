#pragma once

namespace vortixa::linux_backend {

/// From now on, a lost connection to the X server on any Xlib connection of the process prints "Vortixa lost its
/// connection to the X display {name}; quitting." and ends the process at once with status 1; so does a fatal
/// signal once the server has closed GDK's connection (a library reading through the empty reply of the broken
/// connection). Other fatal signals go on to the handlers installed before. Call it after GTK has opened its
/// display (GTK installs its own handler then) and after the crash logger.
void quit_when_the_display_is_lost();

}  // namespace vortixa::linux_backend
