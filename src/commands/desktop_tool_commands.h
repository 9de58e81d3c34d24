#pragma once

#include "commands/command_registry.h"
#include "common/event_bus.h"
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
    /// Shows a "success" card with only this title on the display under the pointer. Any thread.
    std::function<void(std::string title)> show_success_hud;
};

/// Registers `open_scratchpad` and `commit_scratchpad` ("text") on the main thread and `save_screen_corners`
/// ("enabled", "radius") on the blocking pool. A commit that copied something shows the "Copied to clipboard"
/// card in the configured language.
void register_desktop_tool_commands(CommandRegistry& registry, const DesktopToolServices& services);

}  // namespace vortixa::commands
