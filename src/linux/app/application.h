#pragma once

#include "linux/desktop_backend.h"

namespace vortixa::linux_app {

/// The whole program over the desktop backend chosen at start-up: installs the crash logger, runs the bundle-path
/// guard, loads the configuration, builds the GTK application (single instance over D-Bus: a second launch hands
/// its command line to the first instance, which ends on "--quit" and otherwise reveals its settings window, and
/// exits), runs setup in its fixed order and then the main loop until Quit (tray, settings window or "--quit";
/// status 0) or SIGINT / SIGTERM. Returns the process's exit status; "--quit" with no instance running prints
/// "Vortixa is not running" and returns 1.
int run(int argc, char** argv, linux_backend::DesktopBackend& backend);

}  // namespace vortixa::linux_app
