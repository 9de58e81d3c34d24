#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vortixa::integration {

/// Wall-clock time in nanoseconds (CLOCK_REALTIME, as `date +%s%N` prints it).
long long wall_clock_ns();

/// A point of a drawn stroke, in root-window pixels.
struct Point {
    int x = 0;
    int y = 0;
};

/// A rectangle in pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Where a window is and whether it shows, as the X server has it.
struct WindowState {
    bool exists = false;
    bool mapped = false;  ///< viewable: mapped, and its ancestors too
    int x = 0;            ///< root coordinates of the top-left corner of the window's inside
    int y = 0;
    int width = 0;
    int height = 0;
    /// The window's bounding shape (X Shape extension) in window coordinates, when it has one; without one the
    /// whole window is its shape.
    std::optional<std::vector<Rect>> shape;
    /// _NET_WM_WINDOW_OPACITY, which compositing managers apply (0 to 0xffffffff; absent means opaque).
    unsigned long opacity = 0xffffffffUL;

    bool covers(int left, int top, int w, int h) const { return x == left && y == top && width == w && height == h; }
    /// Mapped, not shaped to nothing and not fully transparent to a compositing manager: some of its pixels are on
    /// screen (unless other windows hide them).
    bool shows() const { return mapped && (!shape || !shape->empty()) && opacity != 0; }
    /// Pixels inside the shape (the whole window when unshaped).
    long long shape_area() const;
};

/// Pixels of a screen area as 0xRRGGBB values, read from the root window. Without a compositing manager a window
/// with an alpha channel shows its transparent parts black.
struct Screenshot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;

    /// The pixel at root coordinates (`root_x`, `root_y`), which must lie inside the area.
    unsigned at(int root_x, int root_y) const { return pixels[size_t((root_y - y) * width + (root_x - x))]; }
};

/// A change the X server reported for a watched window.
struct WindowChange {
    unsigned long window = 0;
    /// "map", "unmap", or the name of the property that changed.
    std::string what;
};

/// The test's own connection to the X server: drives the pointer and keyboard with XTest (as a user or a
/// software KVM would) and reads root-window properties. Xlib types stay inside the .cpp.
class XConnection {
public:
    explicit XConnection(const std::string& display);
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection();

    bool window_manager_running();
    /// Maps a small probe window and waits until the window manager has framed it; false on time-out. Openbox
    /// announces itself before it handles map requests, so the session waits for this before tests start.
    bool window_manager_frames_windows(std::chrono::milliseconds timeout);
    /// The window named by _NET_ACTIVE_WINDOW, or 0.
    unsigned long active_window();
    /// The window that has the keyboard focus (XGetInputFocus).
    unsigned long input_focus();
    /// Whether the keyboard focus is on `window` or one of its descendants (GTK gives a toplevel's focus to a
    /// child input window).
    bool focus_within(unsigned long window);
    Point pointer();
    /// The buttons, modifiers and keys the server holds down, as it reports them (XQueryPointer, XQueryKeymap),
    /// comma-separated; empty when nothing is down. Mod2 is Num Lock on most layouts.
    std::string logically_pressed();

    void move_to(Point point);
    /// X button numbers: 1 left, 2 middle, 3 right.
    void button_down(int button);
    void button_up(int button);
    void click(int button);
    /// Key names are X keysym names ("Escape", "Control_L", "Shift_L", "t").
    void key_down(const std::string& keysym);
    void key_up(const std::string& keysym);
    void tap_key(const std::string& keysym);

    /// Presses `button` at the first point, moves through the others (one motion event each, `step` apart) and
    /// releases at the last one. Modifier keysyms are held around the whole stroke. Returns the wall-clock time
    /// (`wall_clock_ns`) just before the release was sent.
    long long draw(int button, const std::vector<Point>& points, const std::vector<std::string>& modifiers = {},
                   std::chrono::microseconds step = std::chrono::microseconds(1500));

    /// Takes a passive grab of `button` with any modifier on the root window, as another program holding the
    /// right button would. False when the server refuses it.
    bool grab_button(int button);
    void ungrab_button(int button);

    /// Writes the keyboard mapping of the highest key code back unchanged: every client gets a MappingNotify, as
    /// when a keyboard is plugged in or a layout switched.
    void rewrite_keyboard_mapping();

    /// Takes an active grab of the pointer (or the keyboard) on the root window, as an open popup menu (or a
    /// screen locker) does. False when the server refuses it (another client holds an active grab).
    bool grab_pointer();
    bool grab_keyboard();
    void ungrab_pointer_and_keyboard();

    /// Takes a passive grab of the key `keysym` with exactly `modifiers` ("ctrl", "alt", "shift", "super") on the
    /// root window, as a program that owns a global shortcut does. False when the server refuses it.
    bool grab_key(const std::string& keysym, const std::vector<std::string>& modifiers);

    /// Presses `button` at the first point and moves through the others, without releasing.
    void press_and_move(int button, const std::vector<Point>& points,
                        std::chrono::microseconds step = std::chrono::microseconds(1500));

    /// Top-level windows (children of the root, at any depth below it) whose _NET_WM_NAME or WM_NAME is `title`.
    std::vector<unsigned long> windows_named(const std::string& title);
    WindowState window_state(unsigned long window);
    /// From now on the server reports to this connection when `window` is mapped or unmapped and when one of its
    /// properties changes; `take_window_changes` reads the reports.
    void watch(unsigned long window);
    /// The changes of watched windows reported since the last call, in the order the server made them: a record
    /// of what happened first, however late the test reads it.
    std::vector<WindowChange> take_window_changes();
    /// Reads the area (x, y, width, height) of the screen.
    Screenshot capture(int x, int y, int width, int height);

    /// Waits until every request sent so far was processed by the server.
    void sync();

    /// Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection.
    bool compositor_running();

    /// A window of one colour (0xRRGGBB) over the whole screen, below every other window, standing in for the
    /// desktop's wallpaper. It lives until `destroy_window` or the end of this connection.
    unsigned long create_backdrop(unsigned colour);
    void destroy_window(unsigned long window);

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, DisplayCloser> m_display;
};

}  // namespace vortixa::integration
