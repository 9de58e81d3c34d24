#include "commands/all_commands.h"

#include "config/config_json.h"
#include "config/normalization.h"

namespace vortixa::commands {

using shell::AppState;
using shell::ConfigChange;

void register_language_appearance_commands(CommandRegistry& registry, const CommandServices& services) {
    registry.add(
        "save_language", ThreadClass::Async,
        [state = services.state, tray = services.tray, events = services.events, main_thread = services.main_thread,
         windows = services.windows](config::AppLanguage language) -> Result<json::Json> {
            auto saved = state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                config.language = language;
                // Renames untouched presets into the new language.
                config::normalize_defaults(config);
                return ConfigChange::Changed;
            });
            if (!saved)
                return saved.error();
            // The language is saved even when the tray cannot follow; the page then hears of it and no event
            // announces a change the tray does not show. The tray and the windows live on the main thread; this
            // body waits for them there, so that the event and the answer still follow the rebuilt menu.
            auto shown = run_on_main<void>(*main_thread, [&]() -> Result<void> {
                VORTIXA_TRY(tray->update(language, state->paused.load()));
                events->emit("language-changed", config::to_json(language));
                windows->apply_scratchpad_title(language);
                return {};
            });
            if (!shown)
                return shown.release_error();
            return config::to_json(*saved);
        },
        arg<config::AppLanguage>("language"));

    registry.add(
        "save_appearance", ThreadClass::Async,
        [state = services.state, main_thread = services.main_thread, events = services.events,
         windows = services.windows](config::AppearancePreference appearance) -> Result<json::Json> {
            auto saved = state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                config.appearance = appearance;
                config::normalize_defaults(config);
                return ConfigChange::Changed;
            });
            if (!saved)
                return saved.error();
            // This body runs off the main thread; windows are themed there, before the pages hear of it.
            main_thread->post([windows, appearance] { windows->apply_appearance(appearance); });
            events->emit("appearance-changed", config::to_json(appearance));
            return config::to_json(*saved);
        },
        arg<config::AppearancePreference>("appearance"));
}

}  // namespace vortixa::commands
