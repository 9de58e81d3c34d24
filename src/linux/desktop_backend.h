#pragma once

#include "actions/action_execution.h"
#include "common/display.h"
#include "common/result.h"
#include "input/input_snapshot.h"
#include "input/mouse_listener.h"
#include "input/stroke_capture.h"
#include "overlay/overlay_services.h"
#include "platform/frontmost_application.h"
#include "screen_corners/screen_corners_service.h"
#include "tool_shortcuts/shortcut_registrar.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::linux_backend {

/// Types shortcuts into the focused window; any thread.
class ShortcutKeys : public actions::KeySender {
public:
    /// Before the main loop's end is left behind: refuses later shortcuts and lets go of what typing them holds
    /// (an action thread may outlive the main loop).
    virtual void close() = 0;
};

/// The painted screen corners of every display. Main thread only.
class CornerWindows : public screen_corners::CornerWindowSystem {
public:
    /// Calls `changed` on the main thread whenever the displays may have changed; the service rebuilds the corners
    /// once the changes have settled.
    virtual void watch_display_changes(std::function<void()> changed) = 0;
};

/// The application's own windows that are not ordinary top-level windows of the window manager.
enum class WindowRole {
    Overlay,     ///< the trail and the card: above everything, click-through, never focused (one window per surface)
    Toolbar,     ///< the drawing mode's toolbar: above the overlay, takes clicks but never the keyboard
    Scratchpad,  ///< the scratchpad: above normal windows, takes the keyboard while shown
};

/// What the backend does to the application's own GTK windows (overlay, toolbar, settings and scratchpad) so that
/// the desktop shows them as they must be. Main thread only.
class WindowServices {
public:
    virtual ~WindowServices() = default;
    /// Shows `window` and asks the desktop to give it the focus, although no input event of ours asked for it (a
    /// tray item, a second launch, a global shortcut).
    virtual void present_with_focus(GtkWindow* window) = 0;
    /// Before `window` is first shown: makes it the kind of surface `role` needs (on X11 the window stays as GTK
    /// made it; with layer shell it becomes a layer surface of that role).
    virtual void prepare_window(GtkWindow* window, WindowRole role) = 0;
    /// Puts a prepared toolbar or scratchpad at `frame` (desktop logical coordinates), on the display that holds
    /// its centre.
    virtual void place_window(GtkWindow* window, const Rect& frame) = 0;
    /// The frames of the overlay's surfaces for `placement`, one window each, which together cover
    /// `placement.area`: the area itself where one window can span the displays (X11); one frame per output, in
    /// the outputs' order, where a surface belongs to one output (layer shell). Never empty.
    virtual std::vector<Rect> overlay_surfaces(const overlay::OverlayPlacement& placement) = 0;
    /// Moves a prepared overlay window over `frame`, one of `overlay_surfaces`; the caller sizes the window to it.
    virtual void cover_with_overlay(GtkWindow* window, const Rect& frame) = 0;
    /// Whether a prepared overlay shows what it paints (`shown`) or nothing, at once and without unmapping it, so
    /// that its page keeps painting while hidden.
    virtual void show_painting(GtkWindow* window, bool shown) = 0;
    /// Whether a mapped overlay takes the pointer from the windows below it whatever its input region, so that it
    /// must be unmapped while it shows nothing (XWayland gives a mapped X window's surface all of the pointer).
    virtual bool overlay_holds_pointer_while_mapped() const { return false; }
    /// Whether the desktop lets a program place its windows and read where they are (X11 does; a Wayland
    /// compositor places them itself, so only their size can be kept).
    virtual bool places_windows() const { return true; }
};

/// Where the desktop puts the pointer, for an input source that reads the mice below the desktop and sees only
/// their relative motion. Any thread; every call returns at once.
class PointerReadings {
public:
    virtual ~PointerReadings() = default;
    /// From now until `stop`: the pointer positions the desktop reports, in desktop logical coordinates, with the
    /// time of the desktop's event or reading (milliseconds of CLOCK_MONOTONIC, as Wayland's), go to `report` (on
    /// the main thread or the reading service's own, so they arrive late). Called when a stroke starts; a start
    /// while started replaces `report`.
    virtual void start(std::function<void(Point, std::uint32_t)> report) = 0;
    /// Ends the readings. `then` runs once the desktop has been told, on the main thread where a surface of
    /// Vortixa's read the pointer (a click replayed after it reaches the window under the pointer, not that
    /// surface), else at once.
    virtual void stop(std::function<void()> then) = 0;
};

/// Escape outside a stroke, taken while screen drawing is on so that the key leaves the mode between strokes too.
/// `take` and `release` on the main thread.
class DrawingModeEscape {
public:
    virtual ~DrawingModeEscape() = default;
    /// From now until `release` or the first press of Escape that comes outside a held stroke, which calls
    /// `on_escape` on the backend's input thread (it must return at once) and gives the key back. Where the desktop
    /// lets a program take the key, the focused window does not get that press. Taking it again only replaces
    /// `on_escape`.
    virtual void take(std::function<void()> on_escape) = 0;
    virtual void release() = 0;
};

/// An application chosen by clicking one of its windows.
struct PickedWindow {
    /// The owning application's desktop entry; none when it has none.
    std::optional<std::string> desktop_entry;
    /// Its name as a user reads it (`platform::application_name`).
    std::string name;
    /// The window is one of Vortixa's own.
    bool own_window = false;
};

/// Lets the user pick an application by clicking one of its windows: until the click the pointer shows a
/// crosshair and the click reaches no window; Escape cancels.
class WindowPicker {
public:
    virtual ~WindowPicker() = default;
    /// Blocks the calling thread (never the main thread) until the click: the clicked top-level window's
    /// application; none when cancelled (Escape, a click on no window, `close`); an error when the desktop would
    /// not give the pointer or a pick is already under way.
    virtual Result<std::optional<PickedWindow>> pick() = 0;
    /// Cancels a pick under way and refuses later ones, before the main loop's objects go. Any thread.
    virtual void close() = 0;
};

/// Whether the backend may read and replay the user's input (on X11 nothing is needed; where input comes from the
/// input devices, access to them). The settings page's permission commands ask it. Main thread only.
class InputAccess {
public:
    virtual ~InputAccess() = default;
    virtual bool granted() const = 0;
    /// Asks for access the way the desktop offers, or does nothing where there is nothing to ask.
    virtual void request() = 0;
};

/// What the settings page says about this session's facilities, where they differ from a plain X11 session's.
struct SessionSupport {
    /// The application a press lands on can be told, so exclusions and per-application actions apply.
    bool application_focus = true;
    /// The desktop's own facility for that is installed but off (the GNOME Shell extension): the page offers to
    /// enable it (`enable_focus_extension`).
    bool offers_focus_extension = false;
    /// The tool shortcuts are matched on the keyboards without taking the keys: they also reach the focused
    /// application, which the page says where the shortcuts are set.
    bool shortcuts_reach_focused_window = false;

    friend bool operator==(const SessionSupport&, const SessionSupport&) = default;
};

/// The desktop facilities a backend provides: everything the application needs from the windowing system that GTK
/// does not already give it. One backend is chosen at start-up (`choose_desktop_backend`); the application
/// receives it and names no windowing system. Made before GTK opens its display; `attach_to_display` comes once GTK
/// has, and everything else after that, on the main thread unless a method says otherwise.
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;

    /// The line for standard error when GTK could not open a display.
    virtual std::string no_display_message() const = 0;
    /// After GTK opened its display: what the backend must hook into it (on X11, quitting at once when the server
    /// connection is lost).
    virtual void attach_to_display() = 0;
    /// What the settings page should say once about this session (gestures that reach only some windows, say).
    virtual std::optional<std::string> session_note() const = 0;
    /// The findings about this session's windows (overlay surfaces, say: one sentence each) that a decorating
    /// backend joins into its own note beside its findings about input, focus and shortcuts.
    virtual std::vector<std::string> session_findings() const { return {}; }
    /// Any thread.
    virtual SessionSupport session_support() const { return {}; }
    /// Turns on the facility `SessionSupport::offers_focus_extension` names; may wait for the desktop (a page
    /// thread, never the main one). The error's message is for the user.
    virtual Result<void> enable_focus_extension() {
        return make_error(ErrorCode::Unavailable, "This desktop has no extension for Vortixa to enable");
    }
    /// Whether the session has a tray of the windowing system's own that the tray icon can fall back to when no
    /// status-notifier host is there (on X11, an XEmbed system tray). Main thread, after `attach_to_display`.
    virtual bool has_embedding_tray() const = 0;

    /// The global pointer and Escape stream, in desktop logical coordinates, that the listener thread drives.
    /// `snapshot` is read on that thread and must never wait.
    virtual std::unique_ptr<input::MouseEventSource> make_input_source(
        std::function<std::shared_ptr<const input::InputSnapshot>()> snapshot) = 0;
    /// Plays a swallowed press that never became a stroke back as a plain click, where the pointer pressed it, so
    /// that the input source does not capture it again. Any thread; returns at once.
    virtual std::shared_ptr<input::ClickReplayer> click_replayer() = 0;
    /// The shortcut sender behind `sendShortcut` actions.
    virtual std::unique_ptr<ShortcutKeys> make_shortcut_keys() = 0;
    /// The application in focus, read on the capture path at every trigger press (never waits). A desktop that
    /// cannot tell answers "unknown".
    virtual std::shared_ptr<const platform::ApplicationFocus> application_focus() = 0;
    /// The global tool shortcuts; `on_press` runs on the main thread for every press of a registered one, and
    /// `on_refused` with the message when the desktop refuses a registration after it answered (where the desktop
    /// may ask the user first).
    virtual std::unique_ptr<tool_shortcuts::ShortcutRegistrar> make_shortcut_registrar(
        std::function<void()> on_press, std::function<void(std::string)> on_refused) = 0;
    /// The displays and the pointer, in desktop logical coordinates: the one query the overlay, the scratchpad
    /// and the screen corners read.
    virtual DisplayQuery& displays() = 0;
    /// The screen corners over `displays()`.
    virtual std::shared_ptr<CornerWindows> make_corner_windows() = 0;
    virtual WindowServices& windows() = 0;
    virtual InputAccess& input_access() = 0;
    /// The pointer as the desktop reports it while a stroke is drawn, for an input source that cannot read it
    /// itself; none where the input source knows where the pointer is (X11).
    virtual std::shared_ptr<PointerReadings> pointer_readings() = 0;
    /// Escape for leaving screen drawing; none where the desktop gives the program no Escape outside a stroke.
    virtual DrawingModeEscape* drawing_mode_escape() { return nullptr; }
    /// Picking an application by clicking its window; none where the desktop lets no program see which window a
    /// click outside its own windows lands on.
    virtual WindowPicker* window_picker() { return nullptr; }
};

}  // namespace vortixa::linux_backend
