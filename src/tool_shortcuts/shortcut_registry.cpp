#include "tool_shortcuts/shortcut_registry.h"

#include "tool_shortcuts/normalize_shortcut.h"

namespace vortixa::tool_shortcuts {

ShortcutRegistry::ShortcutRegistry(std::unique_ptr<ShortcutRegistrar> registrar) : m_registrar(std::move(registrar)) {}

Result<void> ShortcutRegistry::replace(const std::optional<std::string>& shortcut) {
    if (!shortcut) {
        if (!m_current)
            return {};
        VORTIXA_TRY(m_registrar->unregister_shortcut(*m_current));
        m_current.reset();
        return {};
    }

    std::string canonical = VORTIXA_TRY(normalize_shortcut(*shortcut));
    if (m_current == canonical)
        return {};
    // Register the new shortcut before releasing the old one, so that a refusal leaves the old one working.
    VORTIXA_TRY(m_registrar->register_shortcut(canonical));
    if (m_current) {
        if (auto released = m_registrar->unregister_shortcut(*m_current); !released) {
            // Best effort: the old shortcut is still ours, so the new one must go again.
            (void)m_registrar->unregister_shortcut(canonical);
            return released.release_error();
        }
    }
    m_current = std::move(canonical);
    return {};
}

}  // namespace vortixa::tool_shortcuts
