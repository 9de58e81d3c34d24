#pragma once

#include "platform/desktop_entry_matching.h"

#include <optional>
#include <string>

namespace vortixa::platform {

/// The name a user reads for the application owning a window: its desktop entry's Name ("XTerm" for
/// debian-xterm.desktop); without one, what the window calls its class, in a readable form: the WM_CLASS class, else
/// its instance, else the GTK application id's last part, else the program's file name, with dashes and underscores
/// as spaces and words in lower case capitalized ("gnome-terminal-server" reads "Gnome Terminal Server", "XTerm"
/// stays). Empty when the window tells nothing.
std::string application_name(const std::optional<std::string>& entry_name, const WindowIdentity& window);

}  // namespace vortixa::platform
