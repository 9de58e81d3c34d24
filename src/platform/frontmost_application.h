#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vortixa::platform {

/// The desktop-entry path of the application whose window is active, as last seen by the tracker. Loads and stores
/// only exchange a pointer to one immutable text under the lock, so a reader never waits for the tracker's X or disk
/// work. (A plain mutex rather than std::atomic<std::shared_ptr>, whose lock bit hidden in the pointer the thread
/// sanitizer cannot see.)
class FrontmostApplicationCache {
public:
    void store(std::optional<std::string> path);
    std::optional<std::string> load() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::string> m_path;
};

/// The process-wide cache the tracker keeps current (the operating system tells the tracker about activations
/// without any context to carry a cache in).
FrontmostApplicationCache& frontmost_application_cache();

/// The cached desktop-entry path of the frontmost application; none before the tracker saw an active window with a
/// desktop entry, or while the active window belongs to none. Never blocks: safe on the input path at every press.
std::optional<std::string> frontmost_application_path();

}  // namespace vortixa::platform
