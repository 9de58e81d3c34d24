#include "platform/frontmost_application.h"

namespace vortixa::platform {

void FrontmostApplicationCache::store(std::optional<std::string> path) {
    m_path.store(path ? std::make_shared<const std::string>(std::move(*path)) : nullptr);
}

std::optional<std::string> FrontmostApplicationCache::load() const {
    auto path = m_path.load();
    if (!path)
        return std::nullopt;
    return *path;
}

FrontmostApplicationCache& frontmost_application_cache() {
    static FrontmostApplicationCache cache;
    return cache;
}

std::optional<std::string> frontmost_application_path() { return frontmost_application_cache().load(); }

}  // namespace vortixa::platform
