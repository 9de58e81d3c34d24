/*
 * Keeps saved configurations in memory, in state shared between the store and the savers it hands
 * out.
 */
#include "support/fake_config_saver.h"

namespace vortixa::testing {

shell::ConfigSaver FakeConfigStore::saver() {
    // The lambda owns a share of the state, so a saver outlives the store, and a later fail_with()
    // reaches savers already handed out.
    return [state = m_state](const config::AppConfig& config) -> Result<void> {
        std::lock_guard lock(state->mutex);
        // A failed save is not recorded, so save_count() counts successes only.
        if (state->failure)
            return make_error(*state->failure);
        state->saved.push_back(config);
        return {};
    };
}

void FakeConfigStore::fail_with(std::optional<std::string> message) {
    std::lock_guard lock(m_state->mutex);
    m_state->failure = std::move(message);
}

std::vector<config::AppConfig> FakeConfigStore::saved() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->saved;
}

size_t FakeConfigStore::save_count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->saved.size();
}

}  // namespace vortixa::testing
