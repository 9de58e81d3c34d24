// A small X client for integration tests: one window that reports on standard output every button and key it
// receives, one line each:
//   ready <window id>
//   focus-in
//   press <button> <root x> <root y> <state>
//   release <button> <root x> <root y> <state>
//   key <keysym name> <state> <typed keysym name>
//   keyup <keysym name> <state> <typed keysym name>
// The keysym name is the key's unshifted symbol; the typed one applies Shift ("slash" and "question").
// Usage: vortixa-test-client [--geometry X,Y,W,H] [--class CLASS] [--title TITLE]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void request_stop(int) { g_stop = 1; }

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

const char* keysym_name(KeySym keysym) {
    const char* name = XKeysymToString(keysym);
    return name ? name : "NoSymbol";
}

const char* typed_keysym_name(XKeyEvent* event) {
    char text[16];
    KeySym keysym = NoSymbol;
    XLookupString(event, text, sizeof text, &keysym, nullptr);
    return keysym_name(keysym);
}

}  // namespace

int main(int argc, char** argv) {
    int x = 100;
    int y = 100;
    unsigned width = 600;
    unsigned height = 400;
    std::string wm_class = "VortixaTestClient";
    std::string title = "Vortixa test client";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--geometry")
            std::sscanf(argv[i + 1], "%d,%d,%u,%u", &x, &y, &width, &height);
        else if (option == "--class")
            wm_class = argv[i + 1];
        else if (option == "--title")
            title = argv[i + 1];
    }
    std::signal(SIGTERM, request_stop);
    std::signal(SIGINT, request_stop);

    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "vortixa-test-client: cannot open display\n");
        return 1;
    }
    Display* dpy = display.get();
    // Xlib fetches the keyboard description at its first key lookup and only then asks to be told of mapping
    // changes: a spare key code mapped by a shortcut sender in between would stay unknown to this client.
    XKeysymToKeycode(dpy, XK_space);
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, width, height, 0, BlackPixel(dpy, 0),
                                              WhitePixel(dpy, 0));
    XSelectInput(
        dpy, window,
        ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XClassHint class_hint{const_cast<char*>(wm_class.c_str()), const_cast<char*>(wm_class.c_str())};
    XSetClassHint(dpy, window, &class_hint);
    XStoreName(dpy, window, title.c_str());
    const long pid = ::getpid();
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(dpy, window, &hints);
    XMapWindow(dpy, window);
    XFlush(dpy);

    const int fd = ConnectionNumber(dpy);
    while (!g_stop) {
        if (!XPending(dpy)) {
            pollfd entry{fd, POLLIN, 0};
            ::poll(&entry, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        switch (event.type) {
        case MapNotify: std::printf("ready %lu\n", window); break;
        case FocusIn: std::printf("focus-in\n"); break;
        case ButtonPress:
        case ButtonRelease:
            std::printf("%s %u %d %d %u\n", event.type == ButtonPress ? "press" : "release", event.xbutton.button,
                        event.xbutton.x_root, event.xbutton.y_root, event.xbutton.state);
            break;
        case KeyPress:
        case KeyRelease:
            std::printf("%s %s %u %s\n", event.type == KeyPress ? "key" : "keyup",
                        keysym_name(XLookupKeysym(&event.xkey, 0)), event.xkey.state, typed_keysym_name(&event.xkey));
            break;
        case MappingNotify:
            // Shortcut senders may map a spare key code for a character the keyboard lacks.
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default: break;
        }
        std::fflush(stdout);
    }
    return 0;
}
