/*
 * change_config() holds the configuration lock through the edit, the save and the publishing of
 * the snapshot, so concurrent changes reach the file and the listener in the same order.
 */
#include "shell/app_state.h"

namespace vortixa::shell {

// `initial` is copied twice, so the configuration and the first input snapshot start out equal.
AppState::AppState(config::AppConfig initial, std::optional<std::string> warning, ConfigSaver save_config)
    : config(initial), startup_warning(std::move(warning)), m_input(initial), m_save_config(std::move(save_config)) {}

Result<config::AppConfig> AppState::change_config(
    const std::function<Result<ConfigChange>(config::AppConfig&)>& change) {
    auto locked = VORTIXA_TRY(config.lock());
    const ConfigChange outcome = VORTIXA_TRY(change(*locked));
    if (outcome == ConfigChange::Unchanged)
        return *locked;
    auto saved = save_config_locked(*locked);
    // Publishing precedes the check of the save, because a failed save leaves the change in memory
    // and the snapshot must match it.
    publish_input_snapshot_locked(*locked);
    if (!saved)
        return saved.release_error();
    return *locked;
}

Result<config::AppConfig> AppState::copy_config() {
    auto locked = VORTIXA_TRY(config.lock());
    return *locked;
}

Result<void> AppState::save_config_locked(const config::AppConfig& current) const { return m_save_config(current); }

void AppState::add_startup_warning(const std::string& warning) {
    auto locked = startup_warning.lock();
    if (!locked)
        return;
    auto& current = **locked;
    current = current ? *current + "\n" + warning : warning;
}

void AppState::publish_input_snapshot_locked(const config::AppConfig& current) { m_input.publish(current); }

}  // namespace vortixa::shell
