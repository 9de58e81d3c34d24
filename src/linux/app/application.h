#pragma once

#include "linux/desktop_backend.h"

namespace vortixa::linux_app {

/// The whole program over the desktop backend chosen at start-up: installs the crash logger, runs the bundle-path
/// guard, loads the configuration, builds the GTK application (single instance over D-Bus: a second launch
/// reveals the first instance's settings window and exits), runs setup in its fixed order and then the main loop
/// until the tray's Quit (status 0) or SIGINT / SIGTERM. Returns the process's exit status.
int run(int argc, char** argv, linux_backend::DesktopBackend& backend);

}  // namespace vortixa::linux_app
