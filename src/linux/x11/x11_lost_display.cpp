#include "linux/x11/x11_lost_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

namespace vortixa::linux_backend {
namespace {

// The default answers to a lost server are a terse message and exit() from whichever thread noticed first, which
// runs the static destructors while other threads still use them. Nothing works without the display: say so in
// words and end at once, with a failure status.
int quit_on_lost_display(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    const std::string message = std::string("Vortixa lost its connection to the X display ") +
                                (name && *name ? name : "(unknown)") + "; quitting.\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
}

}  // namespace

void quit_when_the_display_is_lost() { XSetIOErrorHandler(quit_on_lost_display); }

}  // namespace vortixa::linux_backend
