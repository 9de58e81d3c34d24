#pragma once

#include "common/result.h"
#include "config/app_config.h"
#include "shell/app_state.h"

namespace vortixa::commands {

/// The answer when the screen-corner service has not been created yet (before setup).
inline constexpr const char* kScreenCornersUnavailable = "Screen corner service is unavailable";

/// The body of `save_screen_corners`: clamps the radius, applies it to the screen, then stores and saves the
/// configuration. Answers the whole configuration, or the service's, the lock's or the storage message. When the
/// configuration cannot be saved (or its lock is damaged) the screen goes back to the previous corners; the
/// in-memory configuration keeps the new values after a failed save, as every configuration command does. Takes
/// the service lock, then the configuration lock inside it. Never on the main thread: it waits for it.
Result<config::AppConfig> save_screen_corners(shell::AppState& state, bool enabled, double radius);

/// Start-up: applies the configured corners (a damaged configuration lock counts as off with radius 18). A failure
/// is written to standard error as "Vortixa could not restore screen corners: {error}". Never on the main thread.
void restore_screen_corners(shell::AppState& state);

/// After the displays changed: rebuilds the corners for the new displays while the tool is on. A failure is
/// written to standard error as "Vortixa could not rebuild screen corners: {error}". Never on the main thread.
void rebuild_screen_corners(shell::AppState& state);

}  // namespace vortixa::commands
