#pragma once

#include "linux/desktop_entry_summaries.h"
#include "platform/desktop_entry_matching.h"
#include "platform/frontmost_application.h"

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace vortixa::linux_backend {

/// The atoms that tell which application owns a window.
struct WindowAtoms {
    xcb_atom_t net_active_window = XCB_ATOM_NONE;
    xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
    xcb_atom_t gtk_application_id = XCB_ATOM_NONE;
    xcb_atom_t wm_state = XCB_ATOM_NONE;
};

WindowAtoms intern_window_atoms(xcb_connection_t* connection);

/// What `window` tells about its application: GTK application id, WM_CLASS, and the program of its process when
/// that runs on this machine.
platform::WindowIdentity window_identity(xcb_connection_t* connection, xcb_window_t window, const WindowAtoms& atoms);

std::vector<xcb_window_t> children_of(xcb_connection_t* connection, xcb_window_t window);

/// The client window inside a top-level one: the window itself or the first descendant carrying WM_STATE (a
/// window manager's frame holds the client a level or two down); the top-level itself when none does and it names
/// its class (no window manager, or an override-redirect window); none while a frame's client is not yet marked.
std::optional<xcb_window_t> client_window(xcb_connection_t* connection, xcb_window_t top_level,
                                          const WindowAtoms& atoms);

/// Whether the window belongs to this process: Vortixa's own windows.
bool is_own_window(xcb_connection_t* connection, xcb_window_t window, const WindowAtoms& atoms);

/// The application owning the top-level window `top_level`; none while its client is not yet marked.
std::optional<platform::WindowApplication> resolve_top_level(xcb_connection_t* connection, xcb_window_t top_level,
                                                             const WindowAtoms& atoms,
                                                             const std::vector<platform::DesktopEntrySummary>& entries);

/// The root window's `_NET_ACTIVE_WINDOW`, none when no window is active.
std::optional<xcb_window_t> active_window(xcb_connection_t* connection, xcb_window_t root, const WindowAtoms& atoms);

}  // namespace vortixa::linux_backend
