#pragma once

#include "common/event_bus.h"
#include "common/main_thread.h"
#include "overlay/drawing_toolbar.h"
#include "overlay/overlay_services.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vortixa::overlay::testing {

/// A main thread that runs its jobs only when the test says so.
class QueuedMainThread final : public MainThread {
public:
    void post(std::function<void()> job) override { m_jobs.push_back(std::move(job)); }
    /// The thread that made it counts as the main thread: the test runs the jobs there.
    bool is_current() const override { return std::this_thread::get_id() == m_owner; }
    /// Runs jobs, including those they post, until none is left.
    void run_all();
    std::size_t pending() const { return m_jobs.size(); }

private:
    std::deque<std::function<void()>> m_jobs;
    std::thread::id m_owner = std::this_thread::get_id();
};

/// Records every emitted event, and a line "emit {event}" into an optional shared log.
class RecordingEventBus final : public EventBus {
public:
    explicit RecordingEventBus(std::vector<std::string>* log = nullptr) : m_log(log) {}
    void emit(const std::string& event, const json::Json& payload) override;
    std::vector<std::pair<std::string, json::Json>> events;

private:
    std::vector<std::string>* m_log;
};

/// An overlay window that remembers its frame and visibility, logging "place", "show" and "hide". It spans the
/// placement's area, or covers only its home display while `one_display` is set (as a surface anchored to one
/// output does).
struct FakeOverlayWindow final : OverlayWindow {
    explicit FakeOverlayWindow(std::vector<std::string>* log_lines = nullptr) : log(log_lines) {}
    bool exists() const override { return created; }
    Rect cover(const OverlayPlacement& placement) override;
    void show_front() override;
    void hide() override;

    std::vector<std::string>* log;
    bool created = true;
    bool one_display = false;
    bool visible = false;
    std::optional<Rect> frame;
    int hides = 0;
};

/// Holds delayed jobs until `fire_all` runs them (in the order they were scheduled).
class ManualDelayedJobs final : public DelayedJobs {
public:
    void post_after(std::chrono::milliseconds delay, std::function<void()> job) override {
        delays.push_back(delay);
        m_jobs.push_back(std::move(job));
    }
    void fire_all();
    std::vector<std::chrono::milliseconds> delays;

private:
    std::vector<std::function<void()>> m_jobs;
};

struct FakeToolbar final : overlay::DrawingToolbar {
    Result<void> show(const std::optional<Rect>& display) override;
    void hide() override { visible = false; }

    bool created = false;
    bool visible = false;
    gesture::GesturePoint origin;
    std::optional<std::string> failure;
};

}  // namespace vortixa::overlay::testing
