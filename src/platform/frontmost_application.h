#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vortixa::platform {

/// The application in focus as far as the desktop can tell.
struct FrontmostApplication {
    enum class Knowledge : std::uint8_t {
        Unknown,  ///< this desktop cannot say which application has the focus: no exclusion can match
        Known,
    };
    Knowledge knowledge = Knowledge::Unknown;
    /// Known: the focused application's desktop entry; none while the focused window belongs to none.
    std::optional<std::string> desktop_entry;

    friend bool operator==(const FrontmostApplication&, const FrontmostApplication&) = default;
};

/// What a backend offers about the application in focus. Read on the capture path at every trigger press.
class ApplicationFocus {
public:
    virtual ~ApplicationFocus() = default;
    /// Never waits (no round trip to the display server, no disk). Any thread.
    virtual FrontmostApplication frontmost() const = 0;
};

/// For a desktop that cannot tell which application has the focus: always "unknown".
class UnknownApplicationFocus final : public ApplicationFocus {
public:
    FrontmostApplication frontmost() const override { return {}; }
};

/// The desktop-entry path of the application whose window is active, as last seen by a tracker that the backend
/// runs. Loads and stores only exchange a pointer to one immutable text under the lock, so a reader never waits for
/// the tracker's display-server or disk work. (A plain mutex rather than std::atomic<std::shared_ptr>, whose lock
/// bit hidden in the pointer the thread sanitizer cannot see.)
class FrontmostApplicationCache final : public ApplicationFocus {
public:
    void store(std::optional<std::string> path);
    std::optional<std::string> load() const;

    /// Known, with what was last stored (none before the tracker saw an active window with a desktop entry).
    FrontmostApplication frontmost() const override { return {FrontmostApplication::Knowledge::Known, load()}; }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::string> m_path;
};

}  // namespace vortixa::platform
