/*
 * Covers the corners of each display with four small shaped black windows and keeps them above
 * other windows. Creating a set stores its window ids and the display's frame under a new id;
 * closing, raising and the fit check all work from that map. A filter on the root window turns
 * server events into two reactions: RandR events call the change callback, and other windows being
 * mapped or reconfigured queue one raise for the idle loop. A two-second timer looks for
 * rearrangements that arrived without an event. Existing windows are never moved, so a new
 * arrangement takes a close and a new create.
 */
#include "linux/x11/x11_screen_corners.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <string>

namespace vortixa::linux_backend {
namespace {

constexpr const char* kWindowName = "Vortixa Screen Corner";

// Null when there is no default display or it is not an X11 one; the callers then return early,
// because the Xlib calls need a real X connection.
GdkDisplay* gdk_x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

Display* xdisplay_of(GdkDisplay* display) { return GDK_DISPLAY_XDISPLAY(display); }

std::string display_error(const char* what, unsigned index) { return std::string(what) + std::to_string(index); }

}  // namespace

X11CornerWindows::X11CornerWindows(DisplayQuery& displays) : m_displays(displays) {
    GdkDisplay* display = gdk_x11_display();
    if (!display)
        return;
    // Restacking and mapping of every top-level window. The selection is per client, so it adds to what GDK
    // selected on the root window itself (property changes for its settings) instead of replacing it.
    Display* x = xdisplay_of(display);
    XWindowAttributes root_attributes{};
    // XSelectInput replaces this client's whole mask for the window, so the bits already selected
    // are read back and kept. Without them GDK would stop receiving its own root events.
    if (XGetWindowAttributes(x, DefaultRootWindow(x), &root_attributes))
        XSelectInput(x, DefaultRootWindow(x), root_attributes.your_event_mask | SubstructureNotifyMask);
    gdk_window_add_filter(gdk_get_default_root_window(), &X11CornerWindows::on_root_event, this);
}

// The timer, the idle raise and the signal all hold a raw `this`, so they go before the windows
// and the map they read.
X11CornerWindows::~X11CornerWindows() {
    m_raise_source.reset();
    m_poll_source.reset();
    m_monitors_changed.disconnect();
    GdkDisplay* display = gdk_x11_display();
    if (!display)
        return;
    gdk_window_remove_filter(gdk_get_default_root_window(), &X11CornerWindows::on_root_event, this);
    for (const auto& [id, corners] : m_windows)
        for (unsigned long window : corners.windows)
            XDestroyWindow(xdisplay_of(display), window);
    XFlush(xdisplay_of(display));
}

// All or nothing: either four windows are on screen and stored under one id, or those already made
// are destroyed and an error is returned.
Result<screen_corners::CornerWindowId> X11CornerWindows::create_corner_window(const DisplayInfo& frame, unsigned index,
                                                                              double radius) {
    GdkDisplay* display = gdk_x11_display();
    if (!display)
        return make_error(display_error("Could not create overlay for display ", index));
    Display* x = xdisplay_of(display);
    int shape_event = 0;
    int shape_error = 0;
    if (!XShapeQueryExtension(x, &shape_event, &shape_error))
        return make_error(display_error("Could not create corner mask for display ", index));

    std::vector<unsigned long> made;
    // X errors arrive later than the request that caused them, and GDK's default answer to one
    // ends the program. The trap collects them for the whole batch.
    gdk_x11_display_error_trap_push(display);
    for (const auto& piece : screen_corners::corner_pieces(frame, radius)) {
        XSetWindowAttributes attributes{};
        // Override-redirect keeps the window manager from placing, framing or restacking the
        // window, which is also why `raise_all` has to keep it on top.
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(x, DefaultScreen(x));
        const Window window =
            XCreateWindow(x, DefaultRootWindow(x), piece.frame.x, piece.frame.y, unsigned(piece.frame.width),
                          unsigned(piece.frame.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
        // Leaving early makes `made` shorter than four, which the check after the sync treats as a
        // failure.
        if (!window)
            break;
        made.push_back(window);
        std::vector<XRectangle> rows;
        for (const auto& row : piece.mask)
            rows.push_back({short(row.x), short(row.y), (unsigned short)(row.width), (unsigned short)(row.height)});
        XShapeCombineRectangles(x, window, ShapeBounding, 0, 0, rows.data(), int(rows.size()), ShapeSet, Unsorted);
        // Setting the input shape to zero rectangles leaves an empty region, so no point of the
        // window takes the pointer. Leaving the call out would give the window its default input
        // area.
        XShapeCombineRectangles(x, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        XStoreName(x, window, kWindowName);
        XClassHint class_hint{const_cast<char*>("vortixa-screen-corner"), const_cast<char*>("Vortixa")};
        XSetClassHint(x, window, &class_hint);
        XMapRaised(x, window);
    }
    // Waits for the server to process every request above, so that their errors are in before the
    // trap is popped.
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(display) != 0 || made.size() != 4) {
        // A window in `made` may not exist on the server if its creation was what failed;
        // destroying it then raises another error, which this second trap discards.
        gdk_x11_display_error_trap_push(display);
        for (unsigned long window : made)
            XDestroyWindow(x, window);
        XSync(x, False);
        gdk_x11_display_error_trap_pop_ignored(display);
        return make_error(display_error("Could not create overlay for display ", index));
    }
    const auto id = screen_corners::CornerWindowId{m_next_id++};
    // The frame is stored as given, not in the pixels of the pieces, because `corners_fit`
    // compares it for equality with the frames from the display query.
    m_windows[id] = Corners{frame.frame, std::move(made)};
    return id;
}

// Unknown or already closed ids are skipped, so closing twice does no harm. The map entry goes
// even if the display is no longer available.
void X11CornerWindows::close_windows(const std::vector<screen_corners::CornerWindowId>& ids) {
    GdkDisplay* display = gdk_x11_display();
    for (const auto id : ids) {
        const auto found = m_windows.find(id);
        if (found == m_windows.end())
            continue;
        if (display) {
            gdk_x11_display_error_trap_push(display);
            for (unsigned long window : found->second.windows)
                XDestroyWindow(xdisplay_of(display), window);
            XFlush(xdisplay_of(display));
            gdk_x11_display_error_trap_pop_ignored(display);
        }
        m_windows.erase(found);
    }
}

void X11CornerWindows::watch_display_changes(std::function<void()> changed) {
    m_changed = std::move(changed);
    GdkDisplay* display = gdk_x11_display();
    if (!display)
        return;
    // GDK leaves out monitors without an output of their own (a screen split with `xrandr --setmonitor`), and
    // does not report changing them; the server's RandR events cover every kind of change. The RandR selection
    // is per client too: GDK's own (screen, CRTC and output property changes) stays part of it.
    Display* x = xdisplay_of(display);
    int error_base = 0;
    if (XRRQueryExtension(x, &m_randr_event_base, &error_base))
        XRRSelectInput(
            x, DefaultRootWindow(x),
            RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask | RROutputPropertyNotifyMask);
    else
        m_randr_event_base = -1;
    m_monitors_changed = SignalConnection(gdk_display_get_default_screen(display), "monitors-changed",
                                          G_CALLBACK(+[](GdkScreen*, gpointer data) {
                                              auto* self = static_cast<X11CornerWindows*>(data);
                                              if (self->m_changed)
                                                  self->m_changed();
                                          }),
                                          this);
    m_poll_source = SourceId(g_timeout_add_seconds(2, &X11CornerWindows::on_poll, this));
}

gboolean X11CornerWindows::on_poll(gpointer data) {
    auto* self = static_cast<X11CornerWindows*>(data);
    if (self->m_windows.empty() || !self->m_changed)
        return G_SOURCE_CONTINUE;
    // A failed query says nothing about the arrangement, so the corners stay as they are and the
    // next tick asks again.
    auto displays = self->m_displays.displays();
    if (!displays)
        return G_SOURCE_CONTINUE;
    std::vector<Rect> frames;
    for (const auto& display : *displays)
        frames.push_back(display.frame);
    if (self->corners_fit(frames)) {
        // Forgetting the last report lets the same arrangement be reported again later. With
        // corners on A, a change to B is reported once; after a return to A, a second change to B
        // is reported anew.
        self->m_reported.clear();
    } else if (frames != self->m_reported) {
        // Reported once for each new arrangement: a rebuild that cannot be done is not tried every 2 seconds.
        self->m_reported = frames;
        self->m_changed();
    }
    return G_SOURCE_CONTINUE;
}

// Checks both directions: every display frame has corners, and every set of corners still has its
// display. With corners for A and B, the frames A, B, C fail the first test and A alone fails the
// second. Two displays with the same frame are satisfied by one set.
bool X11CornerWindows::corners_fit(const std::vector<Rect>& frames) const {
    const auto has_corners = [this](const Rect& frame) {
        return std::any_of(m_windows.begin(), m_windows.end(),
                           [&](const auto& entry) { return entry.second.display == frame; });
    };
    const auto is_display = [&frames](const Rect& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    };
    return std::all_of(frames.begin(), frames.end(), has_corners) &&
           std::all_of(m_windows.begin(), m_windows.end(),
                       [&](const auto& entry) { return is_display(entry.second.display); });
}

GdkFilterReturn X11CornerWindows::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11CornerWindows*>(data);
    const XEvent& event = *static_cast<XEvent*>(xevent);
    // RandR numbers its events from a base the server assigns: the screen change is the base
    // itself and RRNotify, which carries CRTC and output changes, is one above.
    if (self->m_randr_event_base >= 0 && event.type >= self->m_randr_event_base &&
        event.type <= self->m_randr_event_base + RRNotify) {
        if (self->m_changed)
            self->m_changed();
    } else if (event.type == MapNotify || event.type == ConfigureNotify) {
        // Something else went on top: our own raises report our own windows and end there.
        const Window moved = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
        if (!self->m_windows.empty() && !self->is_ours(moved))
            self->schedule_raise();
    }
    // GDK and the rest of the program see every event as well.
    return GDK_FILTER_CONTINUE;
}

bool X11CornerWindows::is_ours(unsigned long window) const {
    for (const auto& [id, corners] : m_windows)
        if (std::find(corners.windows.begin(), corners.windows.end(), window) != corners.windows.end())
            return true;
    return false;
}

void X11CornerWindows::schedule_raise() {
    if (m_raise_source.active())
        return;
    // One raise for a burst of restacks (a window manager moves frames in several steps).
    m_raise_source = SourceId(g_idle_add(
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<X11CornerWindows*>(data);
            // The source ends with this run, so its holder is told before the raise; a holder
            // still counted as active would make `schedule_raise` return early from then on.
            self->m_raise_source.finished();
            self->raise_all();
            return G_SOURCE_REMOVE;
        },
        this));
}

void X11CornerWindows::raise_all() {
    GdkDisplay* display = gdk_x11_display();
    if (!display)
        return;
    // The errors of these requests are ignored: a window that cannot be raised must not end the
    // program.
    gdk_x11_display_error_trap_push(display);
    for (const auto& [id, corners] : m_windows)
        for (unsigned long window : corners.windows)
            XRaiseWindow(xdisplay_of(display), window);
    XFlush(xdisplay_of(display));
    gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace vortixa::linux_backend
