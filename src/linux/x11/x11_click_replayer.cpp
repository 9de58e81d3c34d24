/*
 * Turns requested clicks into XTest input on one worker thread. replay_click() fixes the button
 * and position on the caller's thread, run() takes them off the queue and post() makes the X
 * calls. The connection is opened by the first click that needs it, and a flag set by the exit
 * handler tells post() to replace it.
 */
#include "linux/x11/x11_click_replayer.h"

#include "common/thread_name.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace vortixa::linux_backend {

namespace {

// Xlib's default answer to a lost connection is to end the process; this per-connection handler lets the replay
// give up instead (the listener reports the lost display).
void ignore_lost_connection(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

}  // namespace

void X11ClickReplayer::DisplayCloser::operator()(::_XDisplay* display) const { XCloseDisplay(display); }

X11ClickReplayer::X11ClickReplayer(std::shared_ptr<SyntheticClickLedger> ledger, std::string display_name)
    : m_ledger(std::move(ledger)), m_display_name(std::move(display_name)) {
    m_thread = std::thread([this] { run(); });
}

X11ClickReplayer::~X11ClickReplayer() {
    // Closing comes before the join because run() leaves its loop only when pop() yields nothing.
    m_clicks.close();
    m_thread.join();
}

void X11ClickReplayer::replay_click(MouseButton button) {
    // Read here rather than in post(), since the held press may have changed by the time the queue
    // reaches this click.
    const auto at = m_ledger->held_press();
    // X numbers the wheel directions 4 to 7, so the side buttons are 8 and 9.
    const int x_button = button == MouseButton::Middle    ? 2
                         : button == MouseButton::Back    ? 8
                         : button == MouseButton::Forward ? 9
                                                          : 3;
    m_clicks.push({x_button, at.x, at.y});
}

void X11ClickReplayer::run() {
    set_current_thread_name("click-replay");
    while (auto click = m_clicks.pop())
        post(*click);
}

void X11ClickReplayer::post(const Click& click) {
    if (m_display && m_display_lost.load())
        m_display.reset();
    if (!m_display) {
        m_display.reset(XOpenDisplay(m_display_name.empty() ? nullptr : m_display_name.c_str()));
        // This click is dropped; the next one tries to open the display again.
        if (!m_display)
            return;
        // Still true after a loss; left so, the check below would give up on the new connection.
        m_display_lost.store(false);
        XSetIOErrorExitHandler(m_display.get(), ignore_lost_connection, &m_display_lost);
    }
    Display* dpy = m_display.get();
    Window root = 0;
    Window child = 0;
    int pointer_x = click.x;
    int pointer_y = click.y;
    int window_x = 0;
    int window_y = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &pointer_x, &pointer_y, &window_x, &window_y, &mask);
    // The query waits for a reply, so a dead connection shows here, before the ledger expects a
    // press that would never come.
    if (m_display_lost.load())
        return;
    m_ledger->expect(click.button, click.x, click.y);
    XTestFakeMotionEvent(dpy, -1, click.x, click.y, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(click.button), True, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(click.button), False, CurrentTime);
    // With the press at 100,200 and the pointer now at 140,200, the click lands at 100,200 and the
    // pointer returns to 140,200.
    if (pointer_x != click.x || pointer_y != click.y)
        XTestFakeMotionEvent(dpy, -1, pointer_x, pointer_y, CurrentTime);
    // Xlib buffers the requests; this sends them and waits until the server has handled them.
    XSync(dpy, False);
}

}  // namespace vortixa::linux_backend
