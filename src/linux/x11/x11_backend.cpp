#include "linux/x11/x11_backend.h"

#include "linux/x11/x11_active_window_tracker.h"
#include "linux/x11/x11_click_replayer.h"
#include "linux/x11/x11_displays.h"
#include "linux/x11/x11_key_sender.h"
#include "linux/x11/x11_listener.h"
#include "linux/x11/x11_lost_display.h"
#include "linux/x11/x11_screen_corners.h"
#include "linux/x11/x11_shortcut_registrar.h"
#include "linux/x11/x11_synthetic_clicks.h"
#include "linux/x11/x11_window_picker.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace vortixa::linux_backend {
namespace {

constexpr std::string_view kWaylandSessionNote =
    "Gestures reach only X11 (XWayland) windows in a Wayland session: over the windows of Wayland programs the mouse "
    "works as usual and draws no gesture.";

bool in_wayland_session() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return session && std::string_view(session) == "wayland";
}

class X11WindowServices final : public WindowServices {
public:
    explicit X11WindowServices(bool on_xwayland) : m_on_xwayland(on_xwayland) {}

    void present_with_focus(GtkWindow* window) override {
        // A server timestamp asks the window manager to focus the window even though no input event of ours
        // caused the request; without one it may only flash the window's taskbar entry.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        const guint32 timestamp =
            native && GDK_IS_X11_WINDOW(native) ? gdk_x11_get_server_time(native) : GDK_CURRENT_TIME;
        gtk_window_present_with_time(window, timestamp);
    }
    // The windows are X11 windows as GTK made them (override-redirect popups or ordinary top-level windows).
    void prepare_window(GtkWindow*, WindowRole) override {}
    void place_window(GtkWindow* window, const Rect& frame) override {
        gtk_window_move(window, static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)));
    }
    // One override-redirect window spans every display, so a trail follows the pointer from one onto the next.
    std::vector<Rect> overlay_surfaces(const overlay::OverlayPlacement& placement) override { return {placement.area}; }
    void cover_with_overlay(GtkWindow* window, const Rect& frame) override { place_window(window, frame); }
    void show_painting(GtkWindow* window, bool shown) override {
        // _NET_WM_WINDOW_OPACITY. gtk_widget_set_opacity would instead paint a window with an alpha channel
        // translucently, which leaves it on the compositing manager's list of things to blend.
        if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
            gdk_window_set_opacity(native, shown ? 1.0 : 0.0);
    }
    // XWayland does not give the compositor a window's input shape: the overlay's surface, transparent and
    // covering the screen, would take the pointer from every Wayland window below it. A real X server follows the
    // empty input shape, and the overlay stays mapped there so that a stroke's first frame shows without a map.
    bool overlay_holds_pointer_while_mapped() const override { return m_on_xwayland; }

private:
    bool m_on_xwayland;
};

/// Every X client may grab the pointer and send XTest input: there is nothing to ask for.
class X11InputAccess final : public InputAccess {
public:
    bool granted() const override { return true; }
    void request() override {}
};

class X11Backend final : public DesktopBackend {
public:
    X11Backend() {
        // Xlib is used from several threads (GTK on the main thread, the shortcut sender on action threads, the
        // click replayer), each with its own connection; its process-wide state still needs the locks this turns
        // on, before any other Xlib call.
        XInitThreads();
        // The windows, displays and corners are X11 windows in every session; in a Wayland session GTK would
        // otherwise open its windows on the compositor itself, where none of that applies and the overlay is
        // tiled as an ordinary window. Called before GTK opens its display.
        gdk_set_allowed_backends("x11");
    }

    std::string no_display_message() const override {
        const char* display = std::getenv("DISPLAY");
        return std::string("Vortixa could not open the X display ") +
               (display && *display ? display : "(DISPLAY is not set)");
    }

    void attach_to_display() override { quit_when_the_display_is_lost(); }

    bool has_embedding_tray() const override {
        // An XEmbed tray owns the system-tray selection of the screen.
        GdkDisplay* display = gdk_display_get_default();
        if (!display || !GDK_IS_X11_DISPLAY(display))
            return false;
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
        const std::string selection =
            "_NET_SYSTEM_TRAY_S" +
            std::to_string(gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display)));
        return XGetSelectionOwner(xdisplay, XInternAtom(xdisplay, selection.c_str(), False)) != None;
    }

    std::optional<std::string> session_note() const override {
        // The listener grabs the buttons on the X server; in a Wayland session that is XWayland, which sees the
        // pointer only over the windows of X11 programs.
        if (in_wayland_session())
            return std::string(kWaylandSessionNote);
        return std::nullopt;
    }

    std::vector<std::string> session_findings() const override {
        // Read by the evdev input layer's note in a Wayland session, where these windows are XWayland's.
        if (!in_wayland_session())
            return {};
        return {
            "The trail, the card and the screen corners are XWayland windows: this compositor offers no layer "
            "shell, or VORTIXA_WINDOWS=x11 asked for them."};
    }

    std::unique_ptr<input::MouseEventSource> make_input_source(
        std::function<std::shared_ptr<const input::InputSnapshot>()> snapshot) override {
        return std::make_unique<X11MouseListener>(std::move(snapshot), m_click_ledger, std::string(), m_escape_hold);
    }

    std::shared_ptr<input::ClickReplayer> click_replayer() override {
        if (!m_click_replayer)
            m_click_replayer = std::make_shared<X11ClickReplayer>(m_click_ledger);
        return m_click_replayer;
    }

    std::unique_ptr<ShortcutKeys> make_shortcut_keys() override { return std::make_unique<X11KeySender>(); }

    std::shared_ptr<const platform::ApplicationFocus> application_focus() override {
        // The tracker starts with the first question; it never blocks on the X server.
        if (!m_tracker)
            m_tracker = std::make_unique<X11ActiveWindowTracker>(*m_focus);
        return m_focus;
    }

    // The X server answers a grab at once: no refusal comes later.
    std::unique_ptr<tool_shortcuts::ShortcutRegistrar> make_shortcut_registrar(
        std::function<void()> on_press, std::function<void(std::string)>) override {
        return std::make_unique<X11ShortcutRegistrar>(std::move(on_press));
    }

    DisplayQuery& displays() override { return m_displays; }

    std::shared_ptr<CornerWindows> make_corner_windows() override {
        return std::make_shared<X11CornerWindows>(m_displays);
    }

    WindowServices& windows() override { return m_windows; }
    InputAccess& input_access() override { return m_input_access; }
    // The listener's grab events carry the pointer's position.
    std::shared_ptr<PointerReadings> pointer_readings() override { return nullptr; }
    DrawingModeEscape* drawing_mode_escape() override { return m_escape_hold.get(); }
    WindowPicker* window_picker() override { return &m_window_picker; }

private:
    std::shared_ptr<EscapeHold> m_escape_hold = std::make_shared<EscapeHold>();
    std::shared_ptr<SyntheticClickLedger> m_click_ledger = std::make_shared<SyntheticClickLedger>();
    std::shared_ptr<X11ClickReplayer> m_click_replayer;
    std::shared_ptr<platform::FrontmostApplicationCache> m_focus =
        std::make_shared<platform::FrontmostApplicationCache>();
    std::unique_ptr<X11ActiveWindowTracker> m_tracker;  // after the cache it fills: stops before the cache goes
    X11Displays m_displays;
    X11WindowServices m_windows{in_wayland_session()};
    X11InputAccess m_input_access;
    X11WindowPicker m_window_picker;
};

}  // namespace

std::unique_ptr<DesktopBackend> make_x11_backend() { return std::make_unique<X11Backend>(); }

}  // namespace vortixa::linux_backend
