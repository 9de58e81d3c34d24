#pragma once

#include "common/result.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <memory>
#include <optional>
#include <string>

namespace vortixa::tool_shortcuts {

/// Keeps at most one tool shortcut registered with a `ShortcutRegistrar` and swaps it so that a failed change
/// leaves the previous registration in force. Not thread-safe: the application state keeps it behind a lock.
class ShortcutRegistry {
public:
    explicit ShortcutRegistry(std::unique_ptr<ShortcutRegistrar> registrar);

    /// Registers `shortcut` (any accepted spelling; none removes the registration) in place of the current one.
    /// Registering the current shortcut again touches nothing. On failure the previous shortcut stays registered
    /// and the registrar's (or the grammar's) message is answered.
    Result<void> replace(const std::optional<std::string>& shortcut);

    /// The canonical text this registry has registered, if any.
    const std::optional<std::string>& current() const { return m_current; }

private:
    std::unique_ptr<ShortcutRegistrar> m_registrar;
    std::optional<std::string> m_current;
};

}  // namespace vortixa::tool_shortcuts
