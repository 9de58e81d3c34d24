/*
 * Registers the commands that edit the configuration and those that handle the last failed stroke.
 * An edit goes through AppState::change_config with a callback that alters the configuration it is
 * given and reports whether anything changed; the answer carries the resulting configuration.
 * Commands that run the recognizer take a copy first and work on that without the lock. The failed
 * stroke lives in the shared state under a serial number, which lets a command clear exactly the
 * offer it dealt with.
 */
#include "commands/all_commands.h"

#include "actions/action_validation.h"
#include "config/binding_editing.h"
#include "config/config_json.h"
#include "recognition/failed_stroke.h"
#include "recognition/gesture_conflict_check.h"

#include <algorithm>

namespace vortixa::commands {

using shell::AppState;
using shell::ConfigChange;
namespace {

// Success answers the whole configuration, not just the edited part, so the page can replace its
// copy after an edit.
Result<json::Json> config_answer(const Result<config::AppConfig>& result) {
    if (!result)
        return result.error();
    return config::to_json(*result);
}

}  // namespace

void register_config_commands(CommandRegistry& registry, const CommandServices& services) {
    const auto state = services.state;

    registry.add(
        "save_trigger", ThreadClass::Async,
        [state](const config::TriggerConfig& trigger) -> Result<json::Json> {
            // A refusal by replace_trigger returns from the callback before Changed is reported.
            // The callback may capture by reference because change_config hands back its result
            // within this call, while the trigger is still alive.
            return config_answer(state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                VORTIXA_TRY(config::replace_trigger(config, trigger));
                return ConfigChange::Changed;
            }));
        },
        arg<config::TriggerConfig>("trigger"));

    // The argument key is "trigger", but its value reads as a whole ScreenDrawingConfig.
    registry.add(
        "save_screen_drawing_trigger", ThreadClass::Async,
        [state](const config::ScreenDrawingConfig& drawing) -> Result<json::Json> {
            return config_answer(state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                VORTIXA_TRY(config::replace_screen_drawing_trigger(config, drawing));
                return ConfigChange::Changed;
            }));
        },
        arg<config::ScreenDrawingConfig>("trigger"));

    registry.add(
        "save_input_control", ThreadClass::Async,
        [state](const config::InputControlConfig& input_control) -> Result<json::Json> {
            // No step of this callback returns an error, so it reports Changed on every run, even
            // when the new values equal the old ones.
            return config_answer(state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                config::replace_input_control(config, input_control);
                return ConfigChange::Changed;
            }));
        },
        arg<config::InputControlConfig>("inputControl"));

    registry.add(
        "check_gesture_conflict", ThreadClass::Async,
        [state](const config::GestureBinding& binding) -> Result<json::Json> {
            // Recognizing takes a while with many gestures: it works on a copy, without holding the lock.
            config::AppConfig snapshot;
            {
                // The inner block ends the lock's life as soon as the copy is made. Without it the
                // lock would be held through the recognition below, and other users of the
                // configuration would wait.
                auto locked = VORTIXA_TRY(state->config.lock());
                snapshot = *locked;
            }
            return config::to_json(recognition::gesture_conflict_with_recognizer(snapshot, binding));
        },
        arg<config::GestureBinding>("binding"));

    registry.add(
        "save_gesture", ThreadClass::Async,
        [state](const config::GestureBinding& binding) -> Result<json::Json> {
            // Validation comes before change_config, so an invalid action is refused before the
            // configuration is touched. The overrides are checked in list order after the main
            // action, and the first invalid one decides the error.
            VORTIXA_TRY(actions::validate_action(binding.action));
            for (const auto& entry : binding.action_overrides)
                VORTIXA_TRY(actions::validate_action(entry.action));
            // Declared outside the callback to carry the stored binding out of it; it is read only
            // after the save has succeeded.
            config::GestureBinding stored;
            // Not normalized in memory: the saved copy is.
            auto saved = state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                // An error here, such as for a duplicate, ends the callback before it can report
                // Changed.
                stored = VORTIXA_TRY(config::upsert_binding_unless_duplicate(config, binding));
                return ConfigChange::Changed;
            });
            if (!saved)
                return saved.error();
            return config::to_json(config::SaveGestureResult{std::move(*saved), std::move(stored)});
        },
        arg<config::GestureBinding>("binding"));

    // The page sends the wanted state and nothing here flips the present one, so repeating a call
    // gives the same result.
    registry.add(
        "toggle_gesture", ThreadClass::Async,
        [state](const std::string& id, bool enabled) -> Result<json::Json> {
            return config_answer(state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                // An unknown id answers the configuration as it is, without writing the file.
                return config::set_binding_enabled(config, id, enabled) ? ConfigChange::Changed
                                                                        : ConfigChange::Unchanged;
            }));
        },
        arg<std::string>("id"), arg<bool>("enabled"));

    registry.add(
        "delete_gesture", ThreadClass::Async,
        [state](const std::string& id) -> Result<json::Json> {
            return config_answer(state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                config::delete_bindings(config, id);
                return ConfigChange::Changed;  // saved even when nothing matched
            }));
        },
        arg<std::string>("id"));

    registry.add("get_last_failed_stroke", ThreadClass::Async, [state]() -> Result<json::Json> {
        // The offer and the configuration are read one after the other, not under one lock, so a
        // gesture may vanish or a newer stroke may arrive in between. The lookup by id and the
        // serial below deal with these two cases.
        auto offer = state->last_failed_stroke.current();
        if (!offer)
            return json::Json(nullptr);
        // Told with the gesture's name as it is now; a gesture deleted since has nothing left to offer.
        config::AppConfig snapshot = VORTIXA_TRY(state->copy_config());
        // Matched by id because the name may have changed since the stroke was remembered.
        auto binding = std::find_if(snapshot.bindings.begin(), snapshot.bindings.end(),
                                    [&](const config::GestureBinding& b) { return b.id == offer->binding_id; });
        if (binding == snapshot.bindings.end()) {
            // Passing the serial limits the clearing to this offer: if offer 7 was read and offer
            // 8 has arrived since, 8 stays.
            state->last_failed_stroke.clear_if(offer->serial);
            return json::Json(nullptr);
        }
        offer->binding_name = binding->name;
        // Recognizing takes a while with many gestures: on the copy, without holding the lock.
        return recognition::failed_stroke_json(
            offer, recognition::failed_stroke_conflict(snapshot, offer->binding_id, *offer));
    });

    registry.add(
        "add_failed_stroke_as_sample", ThreadClass::Async,
        [state](const std::string& id) -> Result<json::Json> {
            // This one offer is used for the sample and again for the clearing, so both steps
            // concern the same stroke even if another arrives during the save.
            const auto offer = state->last_failed_stroke.current();
            if (!offer)
                return make_error(ErrorCode::NotFound, std::string(kNoFailedStrokeCode));
            config::AddedSample added;
            auto saved = state->change_config([&](config::AppConfig& config) -> Result<ConfigChange> {
                added = VORTIXA_TRY(recognition::add_failed_stroke_sample(config, id, *offer));
                return ConfigChange::Changed;
            });
            // Returning before the offer is cleared keeps it available for another try after a
            // failed save.
            if (!saved)
                return saved.error();
            // Added once: a stroke remembered meanwhile is a new offer.
            state->last_failed_stroke.clear_if(offer->serial);
            json::Json answer = config::to_json(config::SaveGestureResult{std::move(*saved), std::move(added.binding)});
            // Moving added.binding out above leaves sample_index intact. The index is set as an
            // extra key on the ordinary save answer, so a page can read both answers the same way.
            answer["sampleIndex"] = added.sample_index;
            return answer;
        },
        arg<std::string>("id"));

    // Clears without a serial, so whatever stroke is remembered at that moment goes. The answer is
    // null whether or not there was one.
    registry.add("dismiss_failed_stroke", ThreadClass::Main, [state]() -> Result<json::Json> {
        state->last_failed_stroke.clear();
        return json::Json(nullptr);
    });

    registry.add("reset_default_bindings", ThreadClass::Async, [state]() -> Result<json::Json> {
        return config_answer(state->change_config([](config::AppConfig& config) -> Result<ConfigChange> {
            config::reset_default_bindings(config);
            return ConfigChange::Changed;
        }));
    });
}

}  // namespace vortixa::commands
