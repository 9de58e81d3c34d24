#include "linux/x11/x11_active_window_tracker.h"

#include "linux/x11/x11_window_owner.h"
#include "linux/x11/xcb_support.h"
#include "platform/desktop_entry_matching.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vortixa::linux_backend {
namespace {

constexpr int kRetryMilliseconds = 1500;
// Windows come and go; the remembered resolutions are dropped wholesale once there are this many.
constexpr std::size_t kMaxRememberedWindows = 512;
constexpr int kResolveRetryMilliseconds = 200;
constexpr int kResolveAttempts = 10;

}  // namespace

X11ActiveWindowTracker::X11ActiveWindowTracker(platform::FrontmostApplicationCache& cache, std::string display_name)
    : m_cache(cache), m_display_name(std::move(display_name)) {
    m_thread = std::thread([this] { run(); });
}

X11ActiveWindowTracker::~X11ActiveWindowTracker() {
    m_stop.signal();
    m_thread.join();
}

void X11ActiveWindowTracker::run() {
    std::unordered_map<xcb_window_t, std::string> resolved;
    while (true) {
        int screen_number = 0;
        XcbConnection connection(
            xcb_connect(m_display_name.empty() ? nullptr : m_display_name.c_str(), &screen_number));
        const xcb_setup_t* setup =
            xcb_connection_has_error(connection.get()) ? nullptr : xcb_get_setup(connection.get());
        if (!setup) {
            m_cache.store(std::nullopt);
            if (m_stop.wait(kRetryMilliseconds))
                return;
            continue;
        }
        const xcb_screen_t* screen = xcb_screen_of(connection.get(), screen_number);
        if (!screen) {
            m_cache.store(std::nullopt);
            if (m_stop.wait(kRetryMilliseconds))
                return;
            continue;
        }
        xcb_window_t root = screen->root;
        WindowAtoms atoms = intern_window_atoms(connection.get());
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
        resolved.clear();
        m_cache.windows().clear();

        // The owners of the top-level windows, resolved when they are mapped, so the listener finds the window a
        // press lands on in the cache without a round trip of its own.
        // A window whose client is not marked yet (the window manager is still adopting it) is tried again a few
        // times; until then a press over it falls back to the focused application.
        std::unordered_map<xcb_window_t, int> pending;
        auto resolve_windows = [&](const std::vector<xcb_window_t>& windows) {
            if (windows.empty())
                return;
            const auto entries = installed_desktop_entries();
            for (xcb_window_t window : windows) {
                if (auto application = resolve_top_level(connection.get(), window, atoms, entries)) {
                    m_cache.windows().store(window, std::move(*application));
                    pending.erase(window);
                } else if (++pending[window] > kResolveAttempts) {
                    pending.erase(window);
                }
            }
        };
        resolve_windows(children_of(connection.get(), root));
        pending.clear();  // windows unmarked at start-up are unmapped ones, resolved when they map

        auto refresh = [&] {
            auto window = active_window(connection.get(), root, atoms);
            if (!window) {
                m_cache.store(std::nullopt);
                return;
            }
            if (auto known = resolved.find(*window); known != resolved.end()) {
                m_cache.store(known->second);
                return;
            }
            auto path = platform::match_desktop_entry(window_identity(connection.get(), *window, atoms),
                                                      installed_desktop_entries());
            // Only successes are remembered: a window may gain its WM_CLASS after it was first activated.
            if (path) {
                if (resolved.size() >= kMaxRememberedWindows)
                    resolved.clear();
                resolved.emplace(*window, *path);
            }
            m_cache.store(std::move(path));
        };
        refresh();

        bool stop = false;
        while (!stop && !xcb_connection_has_error(connection.get())) {
            bool changed = false;
            std::vector<xcb_window_t> mapped;
            while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) {
                switch (event->response_type & 0x7F) {
                case XCB_PROPERTY_NOTIFY: {
                    auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                    changed = changed || (notify->window == root && notify->atom == atoms.net_active_window);
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* notify = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                    if (notify->event == root)
                        mapped.push_back(notify->window);
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    auto* notify = reinterpret_cast<xcb_destroy_notify_event_t*>(event.get());
                    if (notify->event == root) {
                        m_cache.windows().forget(notify->window);
                        std::erase(mapped, notify->window);
                        pending.erase(notify->window);
                    }
                    break;
                }
                case XCB_REPARENT_NOTIFY: {
                    // A client taken into a frame is no longer a top-level window; its frame is resolved when mapped.
                    auto* notify = reinterpret_cast<xcb_reparent_notify_event_t*>(event.get());
                    if (notify->event == root && notify->parent != root)
                        m_cache.windows().forget(notify->window);
                    break;
                }
                default: break;
                }
            }
            if (!mapped.empty())
                resolve_windows(mapped);
            if (changed)
                refresh();
            if (changed || !mapped.empty())
                continue;  // replies may have queued more events
            xcb_flush(connection.get());
            pollfd descriptors[] = {{xcb_get_file_descriptor(connection.get()), POLLIN, 0}, {m_stop.fd(), POLLIN, 0}};
            const int ready = poll(descriptors, 2, pending.empty() ? -1 : kResolveRetryMilliseconds);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready == 0) {
                std::vector<xcb_window_t> again;
                for (const auto& [window, attempts] : pending)
                    again.push_back(window);
                resolve_windows(again);
            }
            stop = descriptors[1].revents != 0;
        }
        if (stop)
            return;
        m_cache.store(std::nullopt);
        m_cache.windows().clear();
        if (m_stop.wait(kRetryMilliseconds))
            return;
    }
}

}  // namespace vortixa::linux_backend
