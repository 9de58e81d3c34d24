#pragma once

#include "common/main_thread.h"
#include "common/result.h"
#include "config/app_config.h"
#include "shell/app_state.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vortixa::commands {

/// The answer when the registry has not been created yet (before setup).
inline constexpr const char* kShortcutServiceUnavailable = "Global shortcut service is unavailable";

/// The body of `save_scratchpad_shortcut`: canonicalizes `shortcut` (none removes it), swaps the registration,
/// then stores and saves the configuration. Answers the whole configuration, or the grammar's, the facility's,
/// the lock's or the storage message. When the configuration cannot be saved (or its lock is damaged) the
/// previous shortcut is registered again; the in-memory configuration keeps the new value after a failed save,
/// as every configuration command does. Takes the registry lock, then the configuration lock inside it.
Result<config::AppConfig> save_scratchpad_shortcut(shell::AppState& state, const std::optional<std::string>& shortcut);

/// Start-up registration: creates the registry over `registrar`, registers the configured scratchpad shortcut
/// (a damaged configuration lock counts as none) and stores the registry in the state, replacing an earlier one,
/// whether or not the registration succeeded. A refused registration is written to standard error as
/// "Vortixa could not register scratchpad shortcut: {message}". With a damaged registry lock the new registry is
/// dropped.
void install_tool_shortcut_registry(shell::AppState& state,
                                    std::unique_ptr<tool_shortcuts::ShortcutRegistrar> registrar);

/// A registration the desktop refused after it had answered (it may ask the user first): written to standard error
/// as a refused start-up registration is, and kept as a warning for the settings page (`take_startup_warning`),
/// since no command is left to answer with it.
void report_refused_shortcut(shell::AppState& state, const std::string& message);

/// The start-up registration on the thread `registrar` wants, called on the main thread: one that
/// `needs_main_thread` is installed at once, every later call of it running on `main_thread`; any other is
/// installed through `ordered_work` (the async command thread, where the page's shortcut changes run after it),
/// so that what it waits for, the compositor's keyboard layout say, never holds up the main thread.
void start_tool_shortcut_registry(std::shared_ptr<shell::AppState> state, std::shared_ptr<MainThread> main_thread,
                                  std::unique_ptr<tool_shortcuts::ShortcutRegistrar> registrar,
                                  const std::function<void(std::function<void()>)>& ordered_work);

}  // namespace vortixa::commands
