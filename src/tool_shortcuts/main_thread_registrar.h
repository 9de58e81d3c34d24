#pragma once

#include "common/main_thread.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <memory>

namespace vortixa::tool_shortcuts {

/// A registrar whose every call runs on the main thread, for a facility that works only there (keybinder through
/// GDK): a call from another thread waits for the main thread to run it; a call made there runs at once. Once the
/// main loop has ended a call answers `kMainThreadGoneMessage`. The inner registrar is destroyed wherever this is.
class MainThreadShortcutRegistrar final : public ShortcutRegistrar {
public:
    MainThreadShortcutRegistrar(std::shared_ptr<MainThread> main_thread, std::unique_ptr<ShortcutRegistrar> inner);

    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;

private:
    std::shared_ptr<MainThread> m_main_thread;
    std::unique_ptr<ShortcutRegistrar> m_inner;
};

}  // namespace vortixa::tool_shortcuts
