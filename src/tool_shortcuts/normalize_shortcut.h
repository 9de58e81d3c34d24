#pragma once

#include "common/result.h"

#include <string>
#include <string_view>

namespace vortixa::tool_shortcuts {

/// Reads a tool shortcut ("shift + cmd + a") and answers its canonical text ("Cmd+Shift+A"): one to four
/// modifiers in the order Cmd, Ctrl, Option, Shift, then exactly one key (a letter, a digit, Up, Down, Left,
/// Right, Tab, Space, Enter, Escape, Delete, Backspace), joined by "+". Errors are the user-visible messages.
Result<std::string> normalize_shortcut(std::string_view text);

}  // namespace vortixa::tool_shortcuts
