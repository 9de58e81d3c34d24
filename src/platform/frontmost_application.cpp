/*
 * Mutex-guarded stores for the frontmost application's path and for the applications of individual
 * windows. Readers receive copies, so what they hold is unaffected by later changes.
 */
#include "platform/frontmost_application.h"

namespace vortixa::platform {

void FrontmostApplicationCache::store(std::optional<std::string> path) {
    // Declared before the lock, so after the swap the previous string is released once the mutex
    // is free again.
    auto text = path ? std::make_shared<const std::string>(std::move(*path)) : nullptr;
    const std::lock_guard lock(m_mutex);
    m_path.swap(text);
}

std::optional<std::string> FrontmostApplicationCache::load() const {
    // Sharing the pointer keeps the locked part short; the text is copied after unlocking.
    std::shared_ptr<const std::string> path;
    {
        const std::lock_guard lock(m_mutex);
        path = m_path;
    }
    if (!path)
        return std::nullopt;
    return *path;
}

void WindowApplicationCache::store(WindowId window, WindowApplication application) {
    const std::lock_guard lock(m_mutex);
    // Storing a known window again replaces its earlier application.
    m_windows.insert_or_assign(window, std::move(application));
}

void WindowApplicationCache::forget(WindowId window) {
    const std::lock_guard lock(m_mutex);
    m_windows.erase(window);
}

void WindowApplicationCache::clear() {
    const std::lock_guard lock(m_mutex);
    m_windows.clear();
}

std::optional<WindowApplication> WindowApplicationCache::find(WindowId window) const {
    const std::lock_guard lock(m_mutex);
    if (auto found = m_windows.find(window); found != m_windows.end())
        return found->second;
    return std::nullopt;
}

}  // namespace vortixa::platform
