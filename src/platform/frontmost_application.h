#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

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

/// The application owning one top-level window, as a backend resolved it.
struct WindowApplication {
    /// The owning application's desktop entry; none when it has none.
    std::optional<std::string> desktop_entry;
    /// The window is one of Vortixa's own.
    bool own_window = false;

    friend bool operator==(const WindowApplication&, const WindowApplication&) = default;
};

/// A backend's opaque id of a top-level window (the one a press landed on); 0 when none is known.
using WindowId = std::uint64_t;

/// What a backend offers about the application in focus and the applications owning the windows a press can land
/// on. Read on the capture path at every trigger press.
class ApplicationFocus {
public:
    virtual ~ApplicationFocus() = default;
    /// Never waits (no round trip to the display server, no disk). Any thread.
    virtual FrontmostApplication frontmost() const = 0;
    /// The application owning the top-level window `window`, when the backend has resolved it already; none when
    /// it cannot say (then the focused application stands in). Never waits. Any thread.
    virtual std::optional<WindowApplication> window_application(WindowId window) const {
        (void)window;
        return std::nullopt;
    }
};

/// The applications owning the top-level windows, as a backend's tracker resolved them off the input path. A
/// reader copies one small record out under the lock and never waits for the tracker's display-server or disk work.
class WindowApplicationCache {
public:
    void store(WindowId window, WindowApplication application);
    void forget(WindowId window);
    void clear();
    std::optional<WindowApplication> find(WindowId window) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<WindowId, WindowApplication> m_windows;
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

    /// The windows under the pointer, filled by the same tracker.
    WindowApplicationCache& windows() { return m_windows; }
    std::optional<WindowApplication> window_application(WindowId window) const override {
        return window == 0 ? std::nullopt : m_windows.find(window);
    }

private:
    WindowApplicationCache m_windows;
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::string> m_path;
};

}  // namespace vortixa::platform
