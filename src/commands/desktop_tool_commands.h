#pragma once

#include "commands/command_registry.h"
#include "common/event_bus.h"
#include "common/main_thread.h"
#include "scratchpad_window/scratchpad.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <string>

namespace vortixa::commands {

/// What the scratchpad and screen-corner commands reach beyond their arguments. Every member is required.
struct DesktopToolServices {
    std::shared_ptr<shell::AppState> state;
    std::shared_ptr<EventBus> events;
    std::shared_ptr<scratchpad_window::ScratchpadHost> scratchpad;
    std::shared_ptr<scratchpad_window::Clipboard> clipboard;
    std::shared_ptr<MainThread> main_thread;
    /// Shows a "success" card with only this title on the display under the pointer. Any thread.
    std::function<void(std::string title)> show_success_hud;
};

/// Registers `open_scratchpad` on the main thread, `commit_scratchpad` ("text") as an async task (it reaches the
/// window on the main thread and saves the window's size off it) and `save_screen_corners` ("enabled", "radius")
/// on the blocking pool. A commit that copied something shows the "Copied to clipboard"
/// card in the configured language.
void register_desktop_tool_commands(CommandRegistry& registry, const DesktopToolServices& services);

}  // namespace vortixa::commands
