/*
 * Keeps, under one mutex, what the active source last reported about focus and pointer, and
 * answers queries from it. Starting a source makes it the active one; reports from another source
 * are dropped. While no source is active, queries go to the fallback, which is asked after the
 * lock is released.
 */
#include "linux/compositor_focus/compositor_application_focus.h"

#include <utility>

namespace vortixa::compositor_focus {

CompositorApplicationFocus::CompositorApplicationFocus(std::shared_ptr<const platform::ApplicationFocus> fallback)
    : m_fallback(fallback ? std::move(fallback) : std::make_shared<platform::UnknownApplicationFocus>()) {}

void CompositorApplicationFocus::start(FocusSource source) {
    std::lock_guard lock(m_mutex);
    // Replacing the whole state drops the previous source's reports along with its claim.
    m_state = State{source, std::nullopt, std::nullopt};
}

void CompositorApplicationFocus::stop(FocusSource source) {
    std::lock_guard lock(m_mutex);
    // A source that another has already replaced must not clear its successor's state.
    if (m_state.source == source)
        m_state = State{};
}

void CompositorApplicationFocus::store_focused(FocusSource source, std::optional<std::string> desktop_entry) {
    std::lock_guard lock(m_mutex);
    if (m_state.source == source)
        m_state.focused = std::move(desktop_entry);
}

void CompositorApplicationFocus::store_pointer(FocusSource source,
                                               std::optional<platform::WindowApplication> application) {
    std::lock_guard lock(m_mutex);
    // An empty application still fills the outer optional, which keeps the bare desktop distinct
    // from no report yet.
    if (m_state.source == source)
        m_state.under_pointer = std::move(application);
}

std::optional<FocusSource> CompositorApplicationFocus::source() const {
    std::lock_guard lock(m_mutex);
    return m_state.source;
}

platform::FrontmostApplication CompositorApplicationFocus::frontmost() const {
    {
        std::lock_guard lock(m_mutex);
        if (m_state.source)
            return {platform::FrontmostApplication::Knowledge::Known, m_state.focused};
    }
    return m_fallback->frontmost();
}

std::optional<platform::WindowApplication> CompositorApplicationFocus::window_application(
    platform::WindowId window) const {
    {
        std::lock_guard lock(m_mutex);
        // Presses that come from below the compositor carry no window: the window the compositor last reported
        // under the pointer is the one they land on. Over the desktop itself no application owns the press.
        if (m_state.source && m_state.under_pointer)
            return m_state.under_pointer->value_or(platform::WindowApplication{});
        // Before the first pointer report the answer is none; the fallback is not asked while a
        // source is active.
        if (m_state.source)
            return std::nullopt;
    }
    return m_fallback->window_application(window);
}

}  // namespace vortixa::compositor_focus
