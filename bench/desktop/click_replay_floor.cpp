// vortixa_click_replay_floor: the least a right click can cost when it passes through a synchronous button grab,
// as Vortixa's does (scripts/measure-latency.sh replay-floor).
//
// One thread and one X connection take the grab Vortixa takes (right button, any modifier, on the root window,
// the pointer frozen at each press), hold the press until its release, then replay the click with XTest and let
// the replayed press through with ReplayPointer. No capture, no queue, no second thread: what is left between
// this and Vortixa's click is Vortixa's own work.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vortixa_click_replay_floor: cannot open the X display\n");
        return 1;
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "vortixa_click_replay_floor: the X server has no XTest\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XGrabButton(display, Button3, AnyModifier, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                GrabModeSync, GrabModeAsync, None, None);
    XSync(display, False);
    std::printf("grabbed\n");
    std::fflush(stdout);

    // The next press of the right button is our own replay: it goes through to the window under the pointer.
    bool replay_expected = false;
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.button == Button3) {
            XAllowEvents(display, replay_expected ? ReplayPointer : AsyncPointer, event.xbutton.time);
            replay_expected = false;
        } else if (event.type == ButtonRelease && event.xbutton.button == Button3) {
            replay_expected = true;
            XTestFakeButtonEvent(display, Button3, True, CurrentTime);
            XTestFakeButtonEvent(display, Button3, False, CurrentTime);
        }
        XFlush(display);
    }
}
