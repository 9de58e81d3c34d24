#pragma once

#include "actions/action.h"
#include "common/result.h"

namespace vortixa::actions {

/// Checks one action before it is stored or run, looking at a white-space-trimmed copy of its text only; the first
/// failing condition of its variant is the error:
///   openApplication: "Application path is empty", "Application path must end with .desktop" (case-insensitive)
///   openPath: "File or folder path is empty"
///   openUrl: "URL must start with http:// or https://" (scheme case-insensitive; also for an empty URL)
///   sendShortcut: "Shortcut is empty"
///   runShellCommand: "Shell command is empty"
/// Nothing else is examined: not whether a path exists, nor the shortcut grammar (checked when it runs).
Result<void> validate_action(const Action& action);

}  // namespace vortixa::actions
