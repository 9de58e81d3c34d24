#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortixa::integration {

/// The session bus address of a running program, read from its environment; empty when it cannot be read.
std::string session_bus_of(pid_t pid);

/// The labels of the tray menu that the program `pid` exports through the indicator's com.canonical.dbusmenu
/// interface, in order, read with gdbus as a panel would; empty while the menu is not exported.
std::vector<std::string> tray_menu_labels(pid_t pid);

}  // namespace vortixa::integration
