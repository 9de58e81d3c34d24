#include "linux/x11/x11_active_window_tracker.h"

#include "linux/desktop_entry_summaries.h"
#include "linux/x11/xcb_support.h"
#include "platform/desktop_entry_matching.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

struct Atoms {
    xcb_atom_t net_active_window = XCB_ATOM_NONE;
    xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
    xcb_atom_t gtk_application_id = XCB_ATOM_NONE;
    xcb_atom_t wm_state = XCB_ATOM_NONE;
};

Atoms intern_atoms(xcb_connection_t* connection) {
    auto cookie = [&](std::string_view name) {
        return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    };
    auto answer = [&](xcb_intern_atom_cookie_t request) {
        XcbOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, request, nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    };
    auto active = cookie("_NET_ACTIVE_WINDOW");
    auto pid = cookie("_NET_WM_PID");
    auto gtk = cookie("_GTK_APPLICATION_ID");
    auto wm_state = cookie("WM_STATE");
    return {answer(active), answer(pid), answer(gtk), answer(wm_state)};
}

struct Property {
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;
};

std::optional<Property> read_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    auto request = xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_generic_error_t* raw_error = nullptr;
    XcbOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, request, &raw_error));
    XcbOwned<xcb_generic_error_t> error(raw_error);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    int length = xcb_get_property_value_length(reply.get());
    return Property{reply->format, std::vector<std::uint8_t>(data, data + length)};
}

std::optional<std::string> read_text(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
    auto property = read_property(connection, window, atom);
    if (!property || property->format != 8)
        return std::nullopt;
    return std::string(property->bytes.begin(), property->bytes.end());
}

std::optional<std::uint32_t> read_cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
    auto property = read_property(connection, window, atom);
    if (!property || property->format != 32 || property->bytes.size() < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, property->bytes.data(), sizeof value);
    return value;
}

std::string local_host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// The program of a process on this machine; a process of another host (remote X client) has none we can see.
std::optional<std::string> process_executable(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
    auto pid = read_cardinal(connection, window, atoms.net_wm_pid);
    if (!pid || *pid == 0)
        return std::nullopt;
    auto machine = read_text(connection, window, XCB_ATOM_WM_CLIENT_MACHINE);
    if (machine && !machine->empty() && machine->c_str() != local_host_name())
        return std::nullopt;
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe", error);
    if (error)
        return std::nullopt;
    return path.string();
}

platform::WindowIdentity window_identity(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
    platform::WindowIdentity identity;
    identity.gtk_application_id = read_text(connection, window, atoms.gtk_application_id);
    if (auto wm_class = read_text(connection, window, XCB_ATOM_WM_CLASS)) {
        // Two NUL-terminated strings: instance, then class.
        std::string_view text(*wm_class);
        auto end = text.find('\0');
        identity.wm_class_instance = std::string(text.substr(0, end));
        if (end != std::string_view::npos) {
            std::string_view rest = text.substr(end + 1);
            identity.wm_class_name = std::string(rest.substr(0, rest.find('\0')));
        }
    }
    identity.executable = process_executable(connection, window, atoms);
    return identity;
}

std::vector<xcb_window_t> children_of(xcb_connection_t* connection, xcb_window_t window) {
    XcbOwned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The client window inside a top-level one: the window itself or the first descendant carrying WM_STATE (a
// window manager's frame holds the client a level or two down); the top-level itself when none does and it names
// its class (no window manager, or an override-redirect window); none while a frame's client is not yet marked.
std::optional<xcb_window_t> client_window(xcb_connection_t* connection, xcb_window_t top_level, const Atoms& atoms) {
    std::vector<xcb_window_t> level{top_level};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t window : level) {
            if (read_property(connection, window, atoms.wm_state))
                return window;
            auto children = children_of(connection, window);
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    if (read_property(connection, top_level, XCB_ATOM_WM_CLASS))
        return top_level;
    return std::nullopt;
}

// Whether the window belongs to this process: Vortixa's own windows.
bool is_own_window(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
    auto pid = read_cardinal(connection, window, atoms.net_wm_pid);
    if (!pid || *pid != static_cast<std::uint32_t>(getpid()))
        return false;
    auto machine = read_text(connection, window, XCB_ATOM_WM_CLIENT_MACHINE);
    return !machine || machine->empty() || machine->c_str() == local_host_name();
}

std::optional<platform::WindowApplication> resolve_top_level(
    xcb_connection_t* connection, xcb_window_t top_level, const Atoms& atoms,
    const std::vector<platform::DesktopEntrySummary>& entries) {
    const auto client = client_window(connection, top_level, atoms);
    if (!client)
        return std::nullopt;
    return platform::WindowApplication{
        platform::match_desktop_entry(window_identity(connection, *client, atoms), entries),
        is_own_window(connection, *client, atoms)};
}

std::optional<xcb_window_t> active_window(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
    auto window = read_cardinal(connection, root, atoms.net_active_window);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    return *window;
}

// Waits for the stop signal or the timeout; true when asked to stop.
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
        Atoms atoms = intern_atoms(connection.get());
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
