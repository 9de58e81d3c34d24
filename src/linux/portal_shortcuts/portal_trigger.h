#pragma once

#include <optional>
#include <string>

namespace vortixa::portal_shortcuts {

/// A canonical tool shortcut ("Cmd+Shift+A") as the desktop portal's preferred trigger, in the XDG shortcut format
/// its GlobalShortcuts interface takes: the modifiers LOGO, CTRL, ALT, SHIFT and the key's XKB keysym name, joined by
/// "+" ("LOGO+SHIFT+a"). None for a text that is not a canonical shortcut.
std::optional<std::string> portal_trigger(const std::string& canonical);

}  // namespace vortixa::portal_shortcuts
