#pragma once

#include "shell/app_state.h"
#include "shell/command_registry.h"
#include "shell/desktop_shell.h"

#include <memory>

namespace vortixa::shell {

/// What the portable command bodies reach beyond their arguments. Every member is required.
struct CommandServices {
    std::shared_ptr<AppState> state;
    std::shared_ptr<EventBus> events;
    std::shared_ptr<MainThread> main_thread;
    std::shared_ptr<TrayMenu> tray;
    std::shared_ptr<DesktopWindows> windows;
};

/// Registers every command whose body is portable: `get_config`, `take_startup_warning`,
/// `take_settings_request`, `take_window_reveal_request`, `set_gesture_editing`, `build_symbol_template`, the
/// configuration commands (`save_trigger`, `save_input_control`, `save_screen_drawing_trigger`,
/// `check_gesture_conflict`, `save_gesture`, `toggle_gesture`, `delete_gesture`, `reset_default_bindings`),
/// `save_language`, `save_appearance` and `save_scratchpad_shortcut`.
void register_portable_commands(CommandRegistry& registry, const CommandServices& services);

// The groups `register_portable_commands` is made of.
void register_app_state_commands(CommandRegistry& registry, const CommandServices& services);
void register_config_commands(CommandRegistry& registry, const CommandServices& services);
void register_language_appearance_commands(CommandRegistry& registry, const CommandServices& services);
void register_tool_shortcut_commands(CommandRegistry& registry, const CommandServices& services);

}  // namespace vortixa::shell
