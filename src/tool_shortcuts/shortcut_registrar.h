#pragma once

#include "common/result.h"

#include <string>

namespace vortixa::tool_shortcuts {

/// The facility that makes a keyboard shortcut global. Both operations take a canonical shortcut text (see
/// `normalize_shortcut`) and answer success or the facility's own message. The Linux implementation maps
/// Cmd to Super, Ctrl to Control and Option to Alt.
class ShortcutRegistrar {
public:
    virtual ~ShortcutRegistrar() = default;
    virtual Result<void> register_shortcut(const std::string& canonical) = 0;
    virtual Result<void> unregister_shortcut(const std::string& canonical) = 0;
    /// Whether its calls must run on the main thread (a facility of the GUI toolkit). One that answers false is
    /// called from another thread, one call at a time, and may wait there (for a compositor's answer, say).
    virtual bool needs_main_thread() const { return true; }
};

}  // namespace vortixa::tool_shortcuts
