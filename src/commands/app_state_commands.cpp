/*
 * Binds a group of page commands to the shared application state: reading the configuration,
 * collecting one-shot notices, marking gesture editing and trying gestures out. The bodies that
 * need the state capture their own copy of its pointer, because they run long after registration
 * has returned. A notice is collected by exchanging the stored value for an empty one, so a second
 * call finds nothing until it is set again.
 */
#include "commands/all_commands.h"

#include "config/config_json.h"
#include "config/symbol_template_json.h"
#include "gesture/stroke_normalization.h"
#include "recognition/draft_recognition.h"
#include "recognition/match_json.h"

namespace vortixa::commands {

using shell::AppState;
using shell::ConfigChange;

void register_app_state_commands(CommandRegistry& registry, const CommandServices& services) {
    const auto state = services.state;

    registry.add("get_config", ThreadClass::Main,
                 [state]() -> Result<json::Json> { return config::to_json(VORTIXA_TRY(state->copy_config())); });

    registry.add("take_startup_warning", ThreadClass::Main, [state]() -> Result<json::Json> {
        // A damaged lock means the warning is lost, not that the page gets an error.
        auto locked = state->startup_warning.lock();
        if (!locked)
            return json::Json(nullptr);
        // The slot is emptied while the lock is still held, so two calls cannot both receive the
        // same warning. The outer dereference opens the result, the inner one the guard.
        auto warning = std::exchange(**locked, std::nullopt);
        return warning ? json::Json(*warning) : json::Json(nullptr);
    });

    registry.add("take_settings_request", ThreadClass::Main,
                 [state]() -> Result<json::Json> { return json::Json(state->settings_requested.exchange(false)); });

    registry.add("take_window_reveal_request", ThreadClass::Main,
                 [state, main_thread = services.main_thread, windows = services.windows]() -> Result<json::Json> {
                     // Reading and clearing are one step: a request raised just afterwards stays
                     // set for the next call.
                     const bool requested = state->window_reveal_requested.exchange(false);
                     // The task takes `windows` by value because it may run after this body has
                     // returned.
                     if (requested)
                         main_thread->post([windows] { windows->reveal_main_window(); });
                     return json::Json(requested);
                 });

    registry.add(
        "set_gesture_editing", ThreadClass::Async,
        [state](bool active) -> Result<json::Json> {
            state->gesture_editing.store(active);
            return json::Json(nullptr);
        },
        arg<bool>("active"));

    registry.add(
        "build_symbol_template", ThreadClass::Main,
        [](const std::vector<gesture::GesturePoint>& points) -> Result<json::Json> {
            const auto symbol_template = gesture::build_symbol_template(points);
            return symbol_template ? config::to_json(*symbol_template) : json::Json(nullptr);
        },
        arg<std::vector<gesture::GesturePoint>>("points"));

    registry.add(
        "test_gesture", ThreadClass::Async,
        [state](const config::GestureBinding& binding,
                const std::vector<gesture::GesturePoint>& points) -> Result<json::Json> {
            // Recognition runs on a copy, outside the lock.
            const config::AppConfig config = VORTIXA_TRY(state->copy_config());
            // The draft travels beside the copied configuration, so testing a gesture stores
            // nothing.
            return recognition::match_result_json(recognition::recognize_with_draft(config, binding, points));
        },
        arg<config::GestureBinding>("binding"), arg<std::vector<gesture::GesturePoint>>("points"));
}

}  // namespace vortixa::commands
