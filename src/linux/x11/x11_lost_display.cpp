#include "linux/x11/x11_lost_display.h"

#include "common/signal_chain.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace vortixa::linux_backend {
namespace {

std::string lost_display_message(const char* name) {
    return std::string("Vortixa lost its connection to the X display ") + (name && *name ? name : "(unknown)") +
           "; quitting.\n";
}

// The default answers to a lost server are a terse message and exit() from whichever thread noticed first, which
// runs the static destructors while other threads still use them. Nothing works without the display: say so in
// words and end at once, with a failure status.
int quit_on_lost_display(Display* display) {
    const std::string message = lost_display_message(display ? DisplayString(display) : nullptr);
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
}

// The operating system calls the fault handler without context: what it needs is global, fixed in size and set
// before it is installed.
int g_display_fd = -1;
std::array<char, 512> g_message{};
std::size_t g_message_size = 0;
constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kFatalSignals.size()> g_previous{};

// Whether the server has closed GDK's connection. A socket whose peer has gone keeps reporting the hang-up, also
// after XCB has read the end of the stream. Async-signal-safe.
bool server_hung_up() {
    pollfd socket{g_display_fd, POLLRDHUP, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

// Libraries that talk to the server through XCB directly get an empty reply once the connection breaks, before
// Xlib's handler above has run, and some of them read through it: Mesa's GLX does while it sets up, which GDK
// runs when WebKit's first web context asks for GL. A fault after the server hung up is the lost display, and
// ends the program as the lost display does; any other fault goes on to the crash logger.
void on_fatal_signal(int signal, siginfo_t* info, void* context) {
    if (server_hung_up()) {
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, g_message.data(), g_message_size);
        ::_exit(1);
    }
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] != signal)
            continue;
        pass_to_previous_handler(signal, info, context, g_previous[i]);
    }
}

void end_faults_after_the_server_hung_up() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const std::string message = lost_display_message(DisplayString(xdisplay));
    g_message_size = std::min(message.size(), g_message.size());
    std::memcpy(g_message.data(), message.data(), g_message_size);
    g_display_fd = ConnectionNumber(xdisplay);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
}

}  // namespace

void quit_when_the_display_is_lost() {
    XSetIOErrorHandler(quit_on_lost_display);
    end_faults_after_the_server_hung_up();
}

}  // namespace vortixa::linux_backend
