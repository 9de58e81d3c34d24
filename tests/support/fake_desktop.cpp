/*
 * An event bus, main thread, tray and set of windows that log what they are asked to do. Events,
 * queued jobs and window operations are each guarded by their object's mutex and read back as
 * copies, while the tray has plain public fields and no lock. Jobs posted to FakeMainThread wait
 * for run_pending() and run on the thread that calls it.
 */
#include "support/fake_desktop.h"

#include "shell/tray_labels.h"

namespace vortixa::testing {
namespace {

const char* language_text(config::AppLanguage language) {
    switch (language) {
    case config::AppLanguage::En: return "en";
    case config::AppLanguage::Zh: return "zh";
    case config::AppLanguage::ZhTw: return "zh-TW";
    }
    return "?";
}

const char* appearance_text(config::AppearancePreference appearance) {
    switch (appearance) {
    case config::AppearancePreference::Auto: return "auto";
    case config::AppearancePreference::Light: return "light";
    case config::AppearancePreference::Dark: return "dark";
    }
    return "?";
}

}  // namespace

void FakeEventBus::emit(const std::string& event, const json::Json& payload) {
    std::lock_guard lock(m_mutex);
    m_events.emplace_back(event, payload);
}

std::vector<std::pair<std::string, json::Json>> FakeEventBus::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void FakeMainThread::post(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

size_t FakeMainThread::run_pending() {
    size_t ran = 0;
    while (true) {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(m_mutex);
            // Taking the whole batch out under the lock lets the jobs run unlocked, so a job may
            // call post() itself. If A posts C while A and B are queued, C lands in the emptied
            // queue and runs in the next round: the order is A, B, C and the result 3.
            jobs.swap(m_jobs);
        }
        // Only a round that finds nothing queued ends the loop, so a job that always posts another
        // keeps it from returning.
        if (jobs.empty())
            return ran;
        for (auto& job : jobs) {
            job();
            ++ran;
        }
    }
}

size_t FakeMainThread::pending() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

Result<void> FakeTrayMenu::update(config::AppLanguage language, bool paused) {
    // A refused update leaves no trace in updates.
    if (missing)
        return make_error(std::string(shell::kTrayUnavailableMessage));
    updates.emplace_back(language, paused);
    return {};
}

void FakeDesktopWindows::reveal_main_window() {
    std::lock_guard lock(m_mutex);
    m_operations.push_back("reveal main");
}

void FakeDesktopWindows::apply_appearance(config::AppearancePreference appearance) {
    std::lock_guard lock(m_mutex);
    m_operations.push_back(std::string("appearance ") + appearance_text(appearance));
}

void FakeDesktopWindows::apply_scratchpad_title(config::AppLanguage language) {
    std::lock_guard lock(m_mutex);
    m_operations.push_back(std::string("scratchpad title ") + language_text(language));
}

std::vector<std::string> FakeDesktopWindows::operations() const {
    std::lock_guard lock(m_mutex);
    return m_operations;
}

}  // namespace vortixa::testing
