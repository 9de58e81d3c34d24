#include "linux/x11/x11_window_picker.h"

#include "linux/gobject_ptr.h"
#include "linux/x11/x11_window_owner.h"
#include "linux/x11/xcb_support.h"
#include "platform/application_name.h"

#include <gio/gdesktopappinfo.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace vortixa::linux_backend {
namespace {

constexpr xcb_keysym_t kKeysymEscape = 0xff1b;
constexpr std::uint16_t kCrosshairGlyph = 34;  // XC_crosshair in the standard cursor font
// The click on the page's button may still hold GTK's implicit grab for a moment.
constexpr int kGrabAttempts = 20;
constexpr auto kGrabRetry = std::chrono::milliseconds(25);

xcb_keycode_t escape_keycode(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbOwned<xcb_get_keyboard_mapping_reply_t> keys(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!keys)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keys.get());
    const int per_code = keys->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < per_code; ++i)
            if (keysyms[code * per_code + i] == kKeysymEscape)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return 0;
}

/// The crosshair of the standard cursor font; none when the font cannot be opened (the pointer keeps its shape).
xcb_cursor_t crosshair_cursor(xcb_connection_t* connection) {
    const xcb_font_t font = xcb_generate_id(connection);
    constexpr std::string_view kFontName = "cursor";
    XcbOwned<xcb_generic_error_t> opened(xcb_request_check(
        connection,
        xcb_open_font_checked(connection, font, static_cast<std::uint16_t>(kFontName.size()), kFontName.data())));
    if (opened)
        return XCB_CURSOR_NONE;
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_create_glyph_cursor(connection, cursor, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0, 0xffff,
                            0xffff, 0xffff);
    xcb_close_font(connection, font);
    return cursor;
}

bool grab_pointer(xcb_connection_t* connection, xcb_window_t root, xcb_cursor_t cursor) {
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
        XcbOwned<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
            connection,
            xcb_grab_pointer(connection, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, cursor, XCB_CURRENT_TIME),
            nullptr));
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            return true;
        std::this_thread::sleep_for(kGrabRetry);
    }
    return false;
}

/// The Name of the desktop entry at `path` in the session's language; none when it cannot be read.
std::optional<std::string> entry_name(const std::string& path) {
    auto info = GObjectPtr<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info)
        return std::nullopt;
    const char* name = g_app_info_get_name(G_APP_INFO(info.get()));
    return name ? std::optional<std::string>(name) : std::nullopt;
}

std::optional<PickedWindow> resolve(xcb_connection_t* connection, xcb_window_t top_level) {
    if (top_level == XCB_WINDOW_NONE)
        return std::nullopt;  // the desktop itself
    const WindowAtoms atoms = intern_window_atoms(connection);
    const auto client = client_window(connection, top_level, atoms);
    if (!client)
        return std::nullopt;
    const auto identity = window_identity(connection, *client, atoms);
    PickedWindow picked;
    picked.desktop_entry = platform::match_desktop_entry(identity, installed_desktop_entries());
    picked.name =
        platform::application_name(picked.desktop_entry ? entry_name(*picked.desktop_entry) : std::nullopt, identity);
    picked.own_window = is_own_window(connection, *client, atoms);
    return picked;
}

}  // namespace

Result<std::optional<PickedWindow>> X11WindowPicker::pick() {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return make_error(ErrorCode::ShuttingDown, "Vortixa is shutting down");
        if (m_picking)
            return make_error(ErrorCode::Conflict, "A window is being picked already");
        m_picking = true;
    }
    struct Done {
        X11WindowPicker& picker;
        ~Done() {
            std::lock_guard lock(picker.m_mutex);
            picker.m_picking = false;
        }
    } done{*this};

    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::string_view(session) == "wayland")
        return make_error(ErrorCode::Unavailable, "Picking a window by clicking it works only in an X11 session");
    int screen_number = 0;
    XcbConnection connection(xcb_connect(m_display_name.empty() ? nullptr : m_display_name.c_str(), &screen_number));
    const xcb_screen_t* screen =
        xcb_connection_has_error(connection.get()) ? nullptr : xcb_screen_of(connection.get(), screen_number);
    if (!screen)
        return make_error(ErrorCode::DisplayUnavailable, "Vortixa could not reach the X display");
    const xcb_window_t root = screen->root;
    const xcb_cursor_t cursor = crosshair_cursor(connection.get());
    if (!grab_pointer(connection.get(), root, cursor))
        return make_error(ErrorCode::Unavailable, "Another application holds the pointer; try again");
    // Without the keyboard Escape does not cancel; a click still picks.
    XcbOwned<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        connection.get(),
        xcb_grab_keyboard(connection.get(), 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const xcb_keycode_t escape = escape_keycode(connection.get());
    xcb_flush(connection.get());

    std::uint8_t pressed_button = 0;
    xcb_window_t pressed_on = XCB_WINDOW_NONE;
    bool released = false;
    bool escape_down = false;
    bool cancelled = false;
    while (!released && !cancelled) {
        while (XcbOwned<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) {
            switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
                if (pressed_button == 0) {
                    pressed_button = press->detail;
                    pressed_on = press->child;
                }
                break;
            }
            case XCB_BUTTON_RELEASE:
                // The release too is taken, so the window under the pointer sees no half of the click.
                released = released ||
                           reinterpret_cast<const xcb_button_release_event_t*>(event.get())->detail == pressed_button;
                break;
            case XCB_KEY_PRESS:
                escape_down =
                    escape_down ||
                    (escape != 0 && reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail == escape);
                break;
            case XCB_KEY_RELEASE:
                // As with the click, the focused window sees no half of the key.
                cancelled =
                    cancelled ||
                    (escape_down && reinterpret_cast<const xcb_key_release_event_t*>(event.get())->detail == escape);
                break;
            default: break;
            }
        }
        if (released || cancelled)
            break;
        if (xcb_connection_has_error(connection.get()))
            return make_error(ErrorCode::DisplayUnavailable, "Vortixa lost the X display");
        std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(connection.get()), POLLIN, 0},
                                  pollfd{m_stop.fd(), POLLIN, 0}};
        ::poll(fds.data(), fds.size(), -1);
        if (fds[1].revents & POLLIN)
            cancelled = true;
    }
    xcb_ungrab_pointer(connection.get(), XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection.get(), XCB_CURRENT_TIME);
    if (cursor != XCB_CURSOR_NONE)
        xcb_free_cursor(connection.get(), cursor);
    xcb_flush(connection.get());
    if (cancelled)
        return std::optional<PickedWindow>();
    return resolve(connection.get(), pressed_on);
}

void X11WindowPicker::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_stop.signal();
}

}  // namespace vortixa::linux_backend
