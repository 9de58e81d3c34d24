#include "platform/frontmost_application.h"

namespace vortixa::platform {

void FrontmostApplicationCache::store(std::optional<std::string> path) {
    auto text = path ? std::make_shared<const std::string>(std::move(*path)) : nullptr;
    const std::lock_guard lock(m_mutex);
    m_path.swap(text);
}

std::optional<std::string> FrontmostApplicationCache::load() const {
    std::shared_ptr<const std::string> path;
    {
        const std::lock_guard lock(m_mutex);
        path = m_path;
    }
    if (!path)
        return std::nullopt;
    return *path;
}

}  // namespace vortixa::platform
