#pragma once

#include "common/guarded.h"
#include "common/result.h"
#include "config/app_config.h"
#include "input/input_snapshot.h"
#include "recognition/failed_stroke.h"
#include "screen_corners/screen_corners_service.h"
#include "tool_shortcuts/shortcut_registry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::shell {

/// Writes a configuration to "config.json" (the storage layer's save: backup, normalized copy, atomic replace).
/// Called with the configuration lock held.
using ConfigSaver = std::function<Result<void>(const config::AppConfig&)>;

/// What a configuration change did, as told by the change function given to `AppState::change_config`.
enum class ConfigChange {
    Changed,    // save the configuration and publish the new input snapshot
    Unchanged,  // nothing to save; answer the configuration as it is
};

/// The process-wide state, created once at start-up and shared (`std::shared_ptr<AppState>`) with every thread
/// and closure that needs it. Each field has its own lock or is atomic; take them one at a time, and copy values
/// out before slow work. The only nesting allowed is `tool_shortcuts` or `screen_corners` before `config`.
class AppState {
public:
    AppState(config::AppConfig initial, std::optional<std::string> startup_warning, ConfigSaver save_config);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    /// The live configuration. Read it under its lock; change it only through `change_config`, which keeps
    /// the file and the input snapshot in step.
    Guarded<config::AppConfig> config;
    /// The main window should be revealed once its page is ready (`take_window_reveal_request`).
    std::atomic<bool> window_reveal_requested{false};
    /// The tray asked for the settings view (`take_settings_request`).
    std::atomic<bool> settings_requested{false};
    /// A start-up warning for the settings page, shown once (`take_startup_warning`).
    Guarded<std::optional<std::string>> startup_warning;
    /// Gesture recognition is paused from the tray.
    std::atomic<bool> paused{false};
    /// The settings page is recording a gesture.
    std::atomic<bool> gesture_editing{false};
    /// The registry of global tool shortcuts; empty until setup has created it.
    Guarded<std::optional<tool_shortcuts::ShortcutRegistry>> tool_shortcuts;
    /// The screen-corner windows; empty until setup has created the service.
    Guarded<std::optional<screen_corners::ScreenCornersService>> screen_corners;
    /// The last rejected stroke the settings page may add as a sample of the gesture it came closest to:
    /// remembered and cleared by the recognition worker, used or dismissed by the page's commands.
    recognition::LastFailedStroke last_failed_stroke;

    /// The one way to change the configuration: takes the lock, runs `change` (which checks, changes and
    /// normalizes where its command requires; an error from it is answered and must leave the configuration as
    /// it was), saves while still holding the lock, copies the result, publishes the input snapshot and releases
    /// the lock. Side effects (tray, windows, events) belong after this returns. A failed save is answered with
    /// the storage message while the change stays in memory (and in the snapshot), so that the next successful
    /// save writes it. A damaged lock answers `kPoisonedLockMessage`.
    Result<config::AppConfig> change_config(const std::function<Result<ConfigChange>(config::AppConfig&)>& change);

    /// A copy of the configuration, or `kPoisonedLockMessage`.
    Result<config::AppConfig> copy_config();

    /// Saves `config` with the saver given at construction. For code that already holds the configuration lock
    /// and cannot use `change_config` (the shortcut command rolls back a registration when this fails).
    Result<void> save_config_locked(const config::AppConfig& config) const;

    /// Republishes the input snapshot from `config`; callers hold the configuration lock.
    void publish_input_snapshot_locked(const config::AppConfig& config);

    /// Adds a line to the start-up warning (after any earlier one); dropped when the lock is damaged.
    void add_startup_warning(const std::string& warning);

    /// The listener's view of the configuration; never waits for the configuration lock.
    std::shared_ptr<const input::InputSnapshot> input_snapshot() const { return m_input.current(); }

private:
    input::InputSnapshotPublisher m_input;
    ConfigSaver m_save_config;
};

}  // namespace vortixa::shell
