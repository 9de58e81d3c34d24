#pragma once

#include "common/event_bus.h"
#include "common/main_thread.h"
#include "shell/desktop_windows.h"
#include "shell/tray_menu.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vortixa::testing {

/// Records every emitted event in call order.
class FakeEventBus final : public EventBus {
public:
    void emit(const std::string& event, const json::Json& payload) override;
    std::vector<std::pair<std::string, json::Json>> events() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, json::Json>> m_events;
};

/// Queues posted jobs until the test runs them, as the real main loop would later.
class FakeMainThread final : public MainThread {
public:
    void post(std::function<void()> job) override;
    /// The thread that made it counts as the main thread: the test runs the jobs there.
    bool is_current() const override { return std::this_thread::get_id() == m_owner; }
    /// Runs the queued jobs (and any they post) in order; answers how many ran.
    size_t run_pending();
    size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    std::thread::id m_owner = std::this_thread::get_id();
};

/// A tray that records its menus, or answers the missing-icon message while `missing` is set.
class FakeTrayMenu final : public shell::TrayMenu {
public:
    Result<void> update(config::AppLanguage language, bool paused) override;

    bool missing = false;
    std::vector<std::pair<config::AppLanguage, bool>> updates;
};

/// Records window operations in order as readable texts: "reveal main", "appearance dark", "scratchpad title zh".
class FakeDesktopWindows final : public shell::DesktopWindows {
public:
    void reveal_main_window() override;
    void apply_appearance(config::AppearancePreference appearance) override;
    void apply_scratchpad_title(config::AppLanguage language) override;

    std::vector<std::string> operations() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_operations;
};

}  // namespace vortixa::testing
