#pragma once

#include "commands/command_registry.h"
#include "common/event_bus.h"
#include "common/main_thread.h"
#include "shell/app_state.h"
#include "shell/desktop_windows.h"
#include "shell/tray_menu.h"

#include <memory>

namespace vortixa::commands {

/// The error `add_failed_stroke_as_sample` answers when no rejected stroke is remembered (already added, dismissed,
/// or a gesture was recognized since); the page translates it.
inline constexpr char kNoFailedStrokeCode[] = "no-failed-stroke";

/// What the portable command bodies reach beyond their arguments. Every member is required.
struct CommandServices {
    std::shared_ptr<shell::AppState> state;
    std::shared_ptr<EventBus> events;
    std::shared_ptr<MainThread> main_thread;
    std::shared_ptr<shell::TrayMenu> tray;
    std::shared_ptr<shell::DesktopWindows> windows;
};

/// Registers every command whose body is portable: `get_config`, `take_startup_warning`,
/// `take_settings_request`, `take_window_reveal_request`, `set_gesture_editing`, `build_symbol_template`,
/// `test_gesture` (the verdict on a stroke were the given binding saved), the
/// configuration commands (`save_trigger`, `save_input_control`, `save_screen_drawing_trigger`,
/// `check_gesture_conflict`, `save_gesture`, `toggle_gesture`, `delete_gesture`, `reset_default_bindings`), the
/// offer of the last rejected stroke as a sample (`get_last_failed_stroke`: null or {"bindingId", "bindingName",
/// "confidence", "template", "conflict"}, the conflict adding it would cause; `add_failed_stroke_as_sample` with the
/// binding's "id": {"config", "binding", "sampleIndex"}, refused as a recorded sample with a conflict would be;
/// `dismiss_failed_stroke`),
/// `save_language`, `save_appearance` and `save_scratchpad_shortcut`.
void register_all_commands(CommandRegistry& registry, const CommandServices& services);

// The groups `register_all_commands` is made of.
void register_app_state_commands(CommandRegistry& registry, const CommandServices& services);
void register_config_commands(CommandRegistry& registry, const CommandServices& services);
void register_language_appearance_commands(CommandRegistry& registry, const CommandServices& services);
void register_tool_shortcut_commands(CommandRegistry& registry, const CommandServices& services);

}  // namespace vortixa::commands
