/*
 * Records each call and its thread in the shared state, then answers as that state's refusal lists
 * and set of registered shortcuts dictate.
 */
#include "support/fake_shortcut_registrar.h"

namespace vortixa::testing {

Result<void> FakeShortcutRegistrar::register_shortcut(const std::string& canonical) {
    m_state->calls.push_back("register " + canonical);
    m_state->call_threads.push_back(std::this_thread::get_id());
    // The call is logged before this check, so refused attempts show up in `calls` too, and a
    // refusal leaves `registered` as it was.
    if (m_state->refuse_register.contains(canonical))
        return make_error("facility refused to register " + canonical);
    if (!m_state->registered.insert(canonical).second)
        return make_error(canonical + " is already registered");
    return {};
}

Result<void> FakeShortcutRegistrar::unregister_shortcut(const std::string& canonical) {
    m_state->calls.push_back("unregister " + canonical);
    m_state->call_threads.push_back(std::this_thread::get_id());
    if (m_state->refuse_unregister.contains(canonical))
        return make_error("facility refused to unregister " + canonical);
    if (m_state->registered.erase(canonical) == 0)
        return make_error(canonical + " is not registered");
    return {};
}

}  // namespace vortixa::testing
