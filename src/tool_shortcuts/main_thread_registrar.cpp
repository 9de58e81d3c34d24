/*
 * Forwards both shortcut operations to the inner registrar through `run_on_main`, passing its
 * result or error back unchanged.
 */
#include "tool_shortcuts/main_thread_registrar.h"

namespace vortixa::tool_shortcuts {

MainThreadShortcutRegistrar::MainThreadShortcutRegistrar(std::shared_ptr<MainThread> main_thread,
                                                         std::unique_ptr<ShortcutRegistrar> inner)
    : m_main_thread(std::move(main_thread)), m_inner(std::move(inner)) {}

Result<void> MainThreadShortcutRegistrar::register_shortcut(const std::string& canonical) {
    // The lambda borrows `canonical` and this object, so both must stay alive until the waiting
    // call returns.
    return run_on_main<void>(*m_main_thread, [&] { return m_inner->register_shortcut(canonical); });
}

Result<void> MainThreadShortcutRegistrar::unregister_shortcut(const std::string& canonical) {
    return run_on_main<void>(*m_main_thread, [&] { return m_inner->unregister_shortcut(canonical); });
}

}  // namespace vortixa::tool_shortcuts
