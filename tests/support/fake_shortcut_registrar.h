#pragma once

#include "tool_shortcuts/shortcut_registrar.h"

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vortixa::testing {

/// A global-shortcut facility in memory. Its state is shared, so a test keeps a handle after handing the
/// registrar to a `ShortcutRegistry`.
class FakeShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    struct State {
        std::set<std::string> registered;
        std::vector<std::string> calls;           // "register X" / "unregister X", in order
        std::set<std::string> refuse_register;    // shortcuts whose registration fails
        std::set<std::string> refuse_unregister;  // shortcuts whose unregistration fails
        bool needs_main_thread = true;
        std::vector<std::thread::id> call_threads;  // the thread of each call
    };

    explicit FakeShortcutRegistrar(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    Result<void> register_shortcut(const std::string& canonical) override;
    Result<void> unregister_shortcut(const std::string& canonical) override;
    bool needs_main_thread() const override { return m_state->needs_main_thread; }

private:
    std::shared_ptr<State> m_state;
};

}  // namespace vortixa::testing
