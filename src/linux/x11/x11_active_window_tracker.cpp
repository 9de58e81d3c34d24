#include "linux/x11/x11_active_window_tracker.h"

#include "linux/x11/xcb_support.h"
#include "platform/desktop_entry_matching.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <xcb/xcb.h>

#include <poll.h>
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

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

struct Atoms {
    xcb_atom_t net_active_window = XCB_ATOM_NONE;
    xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
    xcb_atom_t gtk_application_id = XCB_ATOM_NONE;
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
    return {answer(active), answer(pid), answer(gtk)};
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

std::string canonical_program(const char* program) {
    if (!program || !*program)
        return {};
    std::unique_ptr<gchar, GFree> found(g_find_program_in_path(program));
    if (!found)
        return {};
    std::error_code error;
    auto canonical = std::filesystem::canonical(found.get(), error);
    return error ? std::string(found.get()) : canonical.string();
}

// Every installed entry in GIO's lookup precedence (user data folder first, then XDG_DATA_DIRS in order).
std::vector<platform::DesktopEntrySummary> installed_desktop_entries() {
    std::vector<platform::DesktopEntrySummary> entries;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* path = g_desktop_app_info_get_filename(info);
        const char* id = g_app_info_get_id(G_APP_INFO(info));
        if (!path || !id)
            continue;
        const char* wm_class = g_desktop_app_info_get_startup_wm_class(info);
        entries.push_back(
            {path, id, wm_class ? wm_class : "", canonical_program(g_app_info_get_executable(G_APP_INFO(info)))});
    }
    g_list_free_full(all, g_object_unref);
    return entries;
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
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
        resolved.clear();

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
            while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) {
                if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                    continue;
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                changed = changed || (notify->window == root && notify->atom == atoms.net_active_window);
            }
            if (changed) {
                refresh();
                continue;  // replies may have queued more events
            }
            xcb_flush(connection.get());
            pollfd descriptors[] = {{xcb_get_file_descriptor(connection.get()), POLLIN, 0}, {m_stop.fd(), POLLIN, 0}};
            if (poll(descriptors, 2, -1) < 0 && errno != EINTR)
                break;
            stop = descriptors[1].revents != 0;
        }
        if (stop)
            return;
        m_cache.store(std::nullopt);
        if (m_stop.wait(kRetryMilliseconds))
            return;
    }
}

}  // namespace vortixa::linux_backend
