/*
 * Drives and inspects an X server through Xlib: it fakes pointer and key input with XTest, takes
 * and drops grabs, and reads properties, the window tree, shapes and pixels. The input calls build
 * on each other, from single moves and presses up to whole strokes, and flush their requests
 * without waiting for the server. Request errors arrive later, at one handler that stores the code
 * in a shared variable. Code that needs the outcome of a request without a reply therefore clears
 * that variable, sends the request, calls XSync and then reads it, in this order.
 */
#include "harness/x_driver.h"

#include "harness/run_until.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <stdexcept>

#include <time.h>

namespace vortixa::integration {

namespace {

// The test process is the only user of this handler; it records the last error of a checked request.
int g_last_error = 0;
// Xlib's default handler ends the process on a request error. Returning from this one lets the
// caller go on, which matters when a window disappears between two requests. Xlib ignores the
// returned value.
int record_error(Display*, XErrorEvent* event) {
    g_last_error = event->error_code;
    return 0;
}

// Reads the first 32-bit item of a property. A missing, empty or differently typed property gives
// `absent`, because the server then returns no items and `count` stays 0.
unsigned long window_property(Display* display, Window window, const char* name, Atom type_wanted = XA_WINDOW,
                              unsigned long absent = 0) {
    const Atom atom = XInternAtom(display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long value = absent;
    // Xlib hands out format 32 data as an array of longs, whatever the size of a long, so the
    // value must be read as unsigned long and not as a 32-bit integer.
    if (XGetWindowProperty(display, window, atom, 0, 1, False, type_wanted, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    // Xlib can allocate a buffer even for a property without items, so freeing depends on the
    // pointer alone and not on whether the value was accepted.
    if (data)
        XFree(data);
    return value;
}

// XTest takes keycodes, so the name goes through its keysym to a key of the current mapping. Shift
// is not considered: "A" finds the same key as "a", and a caller that wants the capital must hold
// Shift itself.
KeyCode keycode_for(Display* display, const std::string& name) {
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol)
        throw std::invalid_argument("unknown keysym " + name);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        throw std::invalid_argument("no key for keysym " + name);
    return code;
}

// Prefers the UTF-8 title and falls back to WM_NAME when that is missing or empty. The length of
// 1024 counts 32-bit units, so up to 4096 bytes are read and a longer title is cut there.
std::string window_title(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            title = plain;
            XFree(plain);
        }
    }
    return title;
}

// Searches depth first, where `depth` is how many levels below the direct children are still
// visited: 2 from the root covers three levels. A match is not searched further, so a frame with
// the same title as its client yields the frame alone. A window that vanished during the search is
// skipped, as XQueryTree fails for it.
void collect_named(Display* display, Window window, const std::string& title, int depth,
                   std::vector<unsigned long>& found) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        if (window_title(display, children[i]) == title)
            found.push_back(children[i]);
        else if (depth > 0)
            collect_named(display, children[i], title, depth - 1, found);
    }
    if (children)
        XFree(children);
}

}  // namespace

// Closing the connection also makes the server release its grabs and destroy the windows created
// through it.
void XConnection::DisplayCloser::operator()(_XDisplay* display) const { XCloseDisplay(display); }

XConnection::XConnection(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
    if (!m_display)
        throw std::runtime_error("cannot open display " + display);
    // Xlib has one error handler per process, not per display, so several connections share it and
    // `g_last_error`.
    XSetErrorHandler(record_error);
}

XConnection::~XConnection() = default;

bool XConnection::window_manager_running() {
    Display* display = m_display.get();
    const Window check = window_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    return check != 0;
}

// Maps a small probe window and waits until its parent is no longer the root and it is viewable,
// which shows that a window manager has put a frame around it. A window manager that does not
// reparent windows gives false once the time is up.
bool XConnection::window_manager_frames_windows(std::chrono::milliseconds timeout) {
    Display* display = m_display.get();
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    const bool framed = run_until(
        [&] {
            Window probe_root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, probe, &probe_root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            XWindowAttributes attributes{};
            return parent != root && XGetWindowAttributes(display, probe, &attributes) &&
                   attributes.map_state == IsViewable;
        },
        timeout, std::chrono::milliseconds(10));
    // The probe goes away on both outcomes, and the sync makes sure the server has handled that
    // before the caller looks at the window tree.
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

unsigned long XConnection::active_window() {
    Display* display = m_display.get();
    return window_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
}

// This is the server's own focus, while `active_window` reads what the window manager announces.
// The two can differ for a while, and the result here can also be None or PointerRoot, which are
// not windows.
unsigned long XConnection::input_focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display.get(), &focus, &revert);
    return focus;
}

// Climbs from the focused window through its parents, so it is true when `window` is the focus
// itself or one of its ancestors, such as the frame around a focused client.
bool XConnection::focus_within(unsigned long window) {
    Window current = input_focus();
    while (current != 0 && current != PointerRoot) {
        if (current == window)
            return true;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display.get(), current, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        // Tested after the comparison above, so asking for the root itself still succeeds.
        if (current == root)
            return false;
        current = parent;
    }
    return false;
}

namespace {

/// The pointer's root position and the server's button and modifier mask.
struct PointerQuery {
    Point at;
    unsigned int mask = 0;
};

// Position and mask come from one reply, so they describe the same moment.
PointerQuery query_pointer(Display* display) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y, &mask);
    return {{root_x, root_y}, mask};
}

}  // namespace

Point XConnection::pointer() { return query_pointer(m_display.get()).at; }

// Describes what the server believes is held, or returns an empty string for nothing. A held
// modifier key can show up twice, once from the mask and once from the key map, as in "Shift, key
// Shift_L". An active lock such as Caps Lock stays in the mask without any key being down.
std::string XConnection::logically_pressed() {
    Display* display = m_display.get();
    const unsigned int mask = query_pointer(display).mask;
    std::string pressed;
    const std::pair<unsigned, const char*> buttons[] = {
        {Button1Mask, "button 1"}, {Button2Mask, "button 2"}, {Button3Mask, "button 3"}, {Button4Mask, "button 4"},
        {Button5Mask, "button 5"}, {ShiftMask, "Shift"},      {LockMask, "Lock"},        {ControlMask, "Control"},
        {Mod1Mask, "Mod1"},        {Mod2Mask, "Mod2"},        {Mod3Mask, "Mod3"},        {Mod4Mask, "Mod4"},
        {Mod5Mask, "Mod5"}};
    for (const auto& [bit, name] : buttons)
        if (mask & bit)
            pressed += std::string(pressed.empty() ? "" : ", ") + name;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // The key map has one bit per keycode, lowest bit first: keycode 50 is bit 2 of byte 6.
    for (int code = 0; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8))) {
            const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
            const char* name = keysym ? XKeysymToString(keysym) : nullptr;
            pressed += std::string(pressed.empty() ? "" : ", ") + "key " + (name ? name : std::to_string(code));
        }
    return pressed;
}

// Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay in
// milliseconds, and CurrentTime is 0, so the event is not held back.
void XConnection::move_to(Point point) {
    XTestFakeMotionEvent(m_display.get(), -1, point.x, point.y, CurrentTime);
    XFlush(m_display.get());
}

void XConnection::button_down(int button) {
    XTestFakeButtonEvent(m_display.get(), static_cast<unsigned>(button), True, CurrentTime);
    XFlush(m_display.get());
}

void XConnection::button_up(int button) {
    XTestFakeButtonEvent(m_display.get(), static_cast<unsigned>(button), False, CurrentTime);
    XFlush(m_display.get());
}

void XConnection::click(int button) {
    button_down(button);
    button_up(button);
}

void XConnection::key_down(const std::string& keysym) {
    XTestFakeKeyEvent(m_display.get(), keycode_for(m_display.get(), keysym), True, CurrentTime);
    XFlush(m_display.get());
}

void XConnection::key_up(const std::string& keysym) {
    XTestFakeKeyEvent(m_display.get(), keycode_for(m_display.get(), keysym), False, CurrentTime);
    XFlush(m_display.get());
}

void XConnection::tap_key(const std::string& keysym) {
    key_down(keysym);
    key_up(keysym);
}

// Uses the same clock and unit as the `date +%s%N` of `marker_command`, so a release time can be
// compared with the times in a marker file.
long long wall_clock_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Presses at the first point and leaves the button held; the caller must release it. Three points
// give two paced moves, and a single point is a press without movement.
void XConnection::press_and_move(int button, const std::vector<Point>& points, std::chrono::microseconds step) {
    if (points.empty())
        return;
    move_to(points.front());
    // Waits until the server has handled the move, so the press happens at the first point.
    sync();
    button_down(button);
    for (size_t i = 1; i < points.size(); ++i) {
        pace(step);
        move_to(points[i]);
    }
    sync();
}

// Performs a complete stroke and returns the wall-clock time of its release, or 0 without sending
// anything when there are no points. A single point makes a plain click.
long long XConnection::draw(int button, const std::vector<Point>& points, const std::vector<std::string>& modifiers,
                            std::chrono::microseconds step) {
    if (points.empty())
        return 0;
    for (const auto& modifier : modifiers)
        key_down(modifier);
    press_and_move(button, points, step);
    pace(step);
    // Taken before the release is sent, so whatever the release triggers carries a later time.
    const long long released = wall_clock_ns();
    button_up(button);
    // The modifiers go up after the button, in reverse order, so press, movement and release all
    // happen with them held. `wait_until_listening` relies on this: once the key releases have
    // arrived, the click was sent before them.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        key_up(*it);
    sync();
    return released;
}

// Grabs the button on the root with every modifier combination. The server refuses with an error
// if another client already holds one of these combinations, so false means that somebody else has
// the button.
bool XConnection::grab_button(int button) {
    Display* display = m_display.get();
    g_last_error = 0;
    XGrabButton(display, static_cast<unsigned>(button), AnyModifier, DefaultRootWindow(display), False,
                ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None, None);
    // XGrabButton has no reply; without this round trip the error could arrive after the check
    // below.
    XSync(display, False);
    return g_last_error == 0;
}

void XConnection::ungrab_button(int button) {
    Display* display = m_display.get();
    XUngrabButton(display, static_cast<unsigned>(button), AnyModifier, DefaultRootWindow(display));
    XSync(display, False);
}

// Writes the keysyms of the highest keycode back unchanged. The layout stays the same, yet the
// server tells all clients that the mapping changed, so a test can see how a program reacts to
// that.
void XConnection::rewrite_keyboard_mapping() {
    Display* display = m_display.get();
    int min_code = 0;
    int max_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    int per_code = 0;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(max_code), 1, &per_code);
    if (keysyms) {
        XChangeKeyboardMapping(display, max_code, per_code, keysyms, 1);
        XFree(keysyms);
    }
    XSync(display, False);
}

// An active grab reports its result in the reply, so `g_last_error` is not needed. It lasts until
// `ungrab_pointer_and_keyboard` or the end of the connection.
bool XConnection::grab_pointer() {
    Display* display = m_display.get();
    const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask | ButtonReleaseMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XSync(display, False);
    return status == GrabSuccess;
}

bool XConnection::grab_keyboard() {
    Display* display = m_display.get();
    const int status =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    return status == GrabSuccess;
}

void XConnection::ungrab_pointer_and_keyboard() {
    Display* display = m_display.get();
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
}

// Takes the short names below, not the keysym names that `key_down` expects. {"ctrl", "alt"} gives
// 4 | 8 = 12, and the grab matches exactly that modifier state. A keysym without a key returns
// false here, where `keycode_for` throws.
bool XConnection::grab_key(const std::string& keysym, const std::vector<std::string>& modifiers) {
    Display* display = m_display.get();
    unsigned mask = 0;
    for (const auto& modifier : modifiers)
        mask |= modifier == "ctrl"    ? ControlMask
                : modifier == "alt"   ? Mod1Mask
                : modifier == "shift" ? ShiftMask
                : modifier == "super" ? Mod4Mask
                                      : 0u;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    if (code == 0)
        return false;
    g_last_error = 0;
    XGrabKey(display, code, mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    return g_last_error == 0;
}

std::vector<unsigned long> XConnection::windows_named(const std::string& title) {
    Display* display = m_display.get();
    std::vector<unsigned long> found;
    // Depth 2 reaches clients inside window-manager frames; override-redirect windows sit on the root.
    collect_named(display, DefaultRootWindow(display), title, 2, found);
    XSync(display, False);
    return found;
}

// Must come before the changes of interest; the sync makes the selection effective on return. The
// events then wait in this connection's queue until `take_window_changes` fetches them.
void XConnection::watch(unsigned long window) {
    Display* display = m_display.get();
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
}

// Empties the event queue and returns the changes in the order of arrival. Property changes carry
// the property's name; other event types are dropped.
std::vector<WindowChange> XConnection::take_window_changes() {
    Display* display = m_display.get();
    // Brings in the events of everything the server has done so far. Passing False keeps queued
    // events, as the other syncs here do, so calls made in between do not lose changes.
    XSync(display, False);
    std::vector<WindowChange> changes;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            changes.push_back({event.xmap.window, "map"});
        } else if (event.type == UnmapNotify) {
            changes.push_back({event.xunmap.window, "unmap"});
        } else if (event.type == PropertyNotify) {
            char* name = XGetAtomName(display, event.xproperty.atom);
            changes.push_back({event.xproperty.window, name ? name : ""});
            if (name)
                XFree(name);
        }
    }
    return changes;
}

// Collects the state over several requests, during which the window may be destroyed. Errors are
// therefore checked after the first request and again at the end, and in both cases a default
// state is returned instead of a half-filled one.
WindowState XConnection::window_state(unsigned long window) {
    Display* display = m_display.get();
    WindowState state;
    g_last_error = 0;
    XWindowAttributes attributes{};
    const bool read = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    if (!read || g_last_error != 0)
        return state;
    state.exists = true;
    // Viewable means that all ancestors are mapped too, so a client inside an unmapped frame
    // counts as not mapped.
    state.mapped = attributes.map_state == IsViewable;
    state.width = attributes.width;
    state.height = attributes.height;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to root coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &state.x, &state.y, &child);
    // Without the property the default opacity of the state stays in place.
    state.opacity = window_property(display, window, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL, state.opacity);
    Bool bounding_shaped = False;
    Bool clip_shaped = False;
    int ignored = 0;
    unsigned unsigned_ignored = 0;
    if (XShapeQueryExtents(display, window, &bounding_shaped, &ignored, &ignored, &unsigned_ignored, &unsigned_ignored,
                           &clip_shaped, &ignored, &ignored, &unsigned_ignored, &unsigned_ignored) &&
        bounding_shaped) {
        int count = 0;
        int ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
        std::vector<Rect> shape;
        for (int i = 0; i < count; ++i)
            shape.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
        if (rectangles)
            XFree(rectangles);
        // Set for a shaped window alone. An empty list is a valid shape that covers nothing, which
        // differs from no shape at all.
        state.shape = std::move(shape);
    }
    XSync(display, False);
    if (g_last_error != 0)
        return WindowState{};
    return state;
}

// An unshaped window counts in full, so 100 by 50 gives 5000. For a shaped one the rectangles are
// added up: 10 by 2 and 4 by 5 give 40, and an empty shape gives 0.
long long WindowState::shape_area() const {
    if (!shape)
        return static_cast<long long>(width) * height;
    long long area = 0;
    for (const auto& rect : *shape)
        area += static_cast<long long>(rect.width) * rect.height;
    return area;
}

// Reads the screen as shown, row by row: with a width of 100, column 5 of row 2 is at index 205. A
// rectangle reaching outside the root makes the request fail, which ends in the exception.
Screenshot XConnection::capture(int x, int y, int width, int height) {
    Display* display = m_display.get();
    Screenshot shot{x, y, width, height, {}};
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("cannot read the screen");
    shot.pixels.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            shot.pixels.push_back(static_cast<unsigned>(XGetPixel(image, column, row) & 0xffffff));
    XDestroyImage(image);
    return shot;
}

void XConnection::sync() { XSync(m_display.get(), False); }

// A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0, so an
// owner means that one is running.
bool XConnection::compositor_running() {
    Display* display = m_display.get();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != 0;
}

// Covers the screen with one colour, given as 0xRRGGBB. Override-redirect keeps the window manager
// from framing or placing the window, and the server paints the background itself, so no drawing
// code is needed. The window lasts until `destroy_window` or the end of the connection.
unsigned long XConnection::create_backdrop(unsigned colour) {
    Display* display = m_display.get();
    const int screen = DefaultScreen(display);
    XColor exact{};
    // X colours have 16 bits per channel. Multiplying by 0x101 repeats the byte, so 0x80 becomes
    // 0x8080 and 0xff reaches the full 0xffff.
    exact.red = static_cast<unsigned short>((colour >> 16 & 0xff) * 0x101);
    exact.green = static_cast<unsigned short>((colour >> 8 & 0xff) * 0x101);
    exact.blue = static_cast<unsigned short>((colour & 0xff) * 0x101);
    XAllocColor(display, DefaultColormap(display, screen), &exact);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = exact.pixel;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XLowerWindow(display, window);
    XSync(display, False);
    return window;
}

void XConnection::destroy_window(unsigned long window) {
    XDestroyWindow(m_display.get(), window);
    XSync(m_display.get(), False);
}

}  // namespace vortixa::integration
