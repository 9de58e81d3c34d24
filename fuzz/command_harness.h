#pragma once

// The whole command catalogue over a fresh in-memory application state, with services that do nothing, for the
// fuzz targets that drive commands as a page would.

#include "commands/all_commands.h"
#include "commands/command_registry.h"
#include "commands/scratchpad_shortcut.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>
#include <string>

namespace vortixa::fuzzing {

class NoEvents final : public EventBus {
public:
    void emit(const std::string&, const json::Json&) override {}
};

// Runs posted jobs at once, so that their code is exercised too.
class ImmediateMainThread final : public MainThread {
public:
    void post(std::function<void()> job) override { job(); }
    bool is_current() const override { return true; }
};

class NoTray final : public shell::TrayMenu {
public:
    Result<void> update(config::AppLanguage, bool) override { return {}; }
};

class NoWindows final : public shell::DesktopWindows {
public:
    void reveal_main_window() override {}
    void apply_appearance(config::AppearancePreference) override {}
    void apply_scratchpad_title(config::AppLanguage) override {}
};

class AcceptingRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    Result<void> register_shortcut(const std::string&) override { return {}; }
    Result<void> unregister_shortcut(const std::string&) override { return {}; }
};

// The configuration is kept in memory only: the file layer has its own fuzz target.
inline Result<void> save_nowhere(const config::AppConfig&) { return {}; }

struct CommandHarness {
    std::shared_ptr<shell::AppState> state;
    commands::CommandRegistry registry;

    CommandHarness() : state(std::make_shared<shell::AppState>(config::AppConfig{}, "warning", save_nowhere)) {
        commands::install_tool_shortcut_registry(*state, std::make_unique<AcceptingRegistrar>());
        commands::register_all_commands(
            registry,
            commands::CommandServices{state, std::make_shared<NoEvents>(), std::make_shared<ImmediateMainThread>(),
                                      std::make_shared<NoTray>(), std::make_shared<NoWindows>()});
    }
};

}  // namespace vortixa::fuzzing
