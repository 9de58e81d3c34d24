#include "linux/x11/x11_window_owner.h"

#include "linux/x11/xcb_support.h"

#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vortixa::linux_backend {
namespace {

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
std::optional<std::string> process_executable(xcb_connection_t* connection, xcb_window_t window,
                                              const WindowAtoms& atoms) {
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

}  // namespace

WindowAtoms intern_window_atoms(xcb_connection_t* connection) {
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

platform::WindowIdentity window_identity(xcb_connection_t* connection, xcb_window_t window, const WindowAtoms& atoms) {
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

std::optional<xcb_window_t> client_window(xcb_connection_t* connection, xcb_window_t top_level,
                                          const WindowAtoms& atoms) {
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

bool is_own_window(xcb_connection_t* connection, xcb_window_t window, const WindowAtoms& atoms) {
    auto pid = read_cardinal(connection, window, atoms.net_wm_pid);
    if (!pid || *pid != static_cast<std::uint32_t>(getpid()))
        return false;
    auto machine = read_text(connection, window, XCB_ATOM_WM_CLIENT_MACHINE);
    return !machine || machine->empty() || machine->c_str() == local_host_name();
}

std::optional<platform::WindowApplication> resolve_top_level(
    xcb_connection_t* connection, xcb_window_t top_level, const WindowAtoms& atoms,
    const std::vector<platform::DesktopEntrySummary>& entries) {
    const auto client = client_window(connection, top_level, atoms);
    if (!client)
        return std::nullopt;
    return platform::WindowApplication{
        platform::match_desktop_entry(window_identity(connection, *client, atoms), entries),
        is_own_window(connection, *client, atoms)};
}

std::optional<xcb_window_t> active_window(xcb_connection_t* connection, xcb_window_t root, const WindowAtoms& atoms) {
    auto window = read_cardinal(connection, root, atoms.net_active_window);
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    return *window;
}

}  // namespace vortixa::linux_backend
