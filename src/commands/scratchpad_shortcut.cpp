/*
 * Keeps three things in step: the shortcut registered with the desktop, the one in the
 * configuration, and the registry that the state holds. Start-up picks a thread, builds the
 * registry there and stores it in the state; a later save takes it from that slot and swaps its
 * shortcut. A save changes the registration first and the configuration second, and undoes the
 * first when the second fails.
 */
#include "commands/scratchpad_shortcut.h"

#include "tool_shortcuts/main_thread_registrar.h"
#include "tool_shortcuts/normalize_shortcut.h"
#include "tool_shortcuts/shortcut_registry.h"

#include <cstdio>

namespace vortixa::commands {

using tool_shortcuts::normalize_shortcut;
using tool_shortcuts::ShortcutRegistrar;
using tool_shortcuts::ShortcutRegistry;

using shell::AppState;
using shell::ConfigChange;

Result<config::AppConfig> save_scratchpad_shortcut(shell::AppState& state, const std::optional<std::string>& shortcut) {
    std::optional<std::string> canonical;
    if (shortcut)
        canonical = VORTIXA_TRY(normalize_shortcut(*shortcut));

    // Read before the swap, for the way back. The inner scope gives the configuration lock up
    // before the registry lock is taken, which keeps the order registry first, configuration
    // inside it.
    std::optional<std::string> previous;
    {
        auto config = VORTIXA_TRY(state.config.lock());
        previous = config->tools.scratchpad.shortcut;
    }

    // The registry stays locked until the command ends, so that two saves never interleave their swaps.
    auto slot = VORTIXA_TRY(state.tool_shortcuts.lock());
    if (!slot->has_value())
        return make_error(ErrorCode::Unavailable, kShortcutServiceUnavailable);
    ShortcutRegistry& registry = **slot;
    // A refusal returns here, before the configuration is touched, so a shortcut the desktop will
    // not take is never stored.
    VORTIXA_TRY(registry.replace(canonical));

    auto saved = state.change_config([&](config::AppConfig& config) -> Result<shell::ConfigChange> {
        config.tools.scratchpad.shortcut = canonical;
        return shell::ConfigChange::Changed;
    });
    if (!saved) {
        // Best effort: the file still names the previous shortcut, so that one should keep working.
        (void)registry.replace(previous);
        return saved.error();
    }
    return saved;
}

namespace {

constexpr const char* kRefusedPrefix = "Vortixa could not register scratchpad shortcut: ";

}  // namespace

void install_tool_shortcut_registry(shell::AppState& state, std::unique_ptr<ShortcutRegistrar> registrar) {
    const auto configured = state.config.read_or(
        std::optional<std::string>{}, [](const config::AppConfig& config) { return config.tools.scratchpad.shortcut; });
    ShortcutRegistry registry(std::move(registrar));
    // A refusal is only reported: the registry is stored all the same, so that a later save finds
    // one and can try another shortcut.
    if (auto registered = registry.replace(configured); !registered)
        std::fprintf(stderr, "%s%s\n", kRefusedPrefix, registered.error().message.c_str());
    if (auto slot = state.tool_shortcuts.lock())
        **slot = std::move(registry);
}

void report_refused_shortcut(shell::AppState& state, const std::string& message) {
    std::fprintf(stderr, "%s%s\n", kRefusedPrefix, message.c_str());
    state.add_startup_warning(message);
}

void start_tool_shortcut_registry(std::shared_ptr<shell::AppState> state, std::shared_ptr<MainThread> main_thread,
                                  std::unique_ptr<ShortcutRegistrar> registrar,
                                  const std::function<void(std::function<void()>)>& ordered_work) {
    if (registrar->needs_main_thread()) {
        install_tool_shortcut_registry(*state, std::make_unique<tool_shortcuts::MainThreadShortcutRegistrar>(
                                                   std::move(main_thread), std::move(registrar)));
        return;
    }
    // A job is copied around, a registrar is not.
    auto handed = std::make_shared<std::unique_ptr<ShortcutRegistrar>>(std::move(registrar));
    // The job must run only once, because it moves the registrar out of the shared holder; a
    // second run would install a null one.
    ordered_work([state = std::move(state), handed] { install_tool_shortcut_registry(*state, std::move(*handed)); });
}

}  // namespace vortixa::commands
