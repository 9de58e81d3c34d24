// A fault in a process set up as the program is (GTK's display open, the crash logger, then the lost-display
// handling), in a process of its own: GTK keeps its display for the life of the process. The probe prints "ready"
// on standard output, waits for SIGUSR1 without reading from the display (so Xlib cannot notice a lost server
// first, as a thread inside a library that talks XCB does not), then raises SIGSEGV as such a library's fault does.
//   vortixa-lost-display-probe   ends as the fault makes it end; exits 2 when GTK cannot open the display
#include "linux/x11/x11_lost_display.h"
#include "shell/crash_logger.h"

#include <gdk/gdk.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // The fault is on purpose: no core file is left behind where core dumps are on.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &go, nullptr);
    gdk_set_allowed_backends("x11");
    if (!gdk_init_check(&argc, &argv))
        return 2;
    vortixa::shell::install_crash_logger(std::nullopt);
    vortixa::linux_backend::quit_when_the_display_is_lost();
    std::puts("ready");
    std::fflush(stdout);
    int received = 0;
    sigwait(&go, &received);
    std::raise(SIGSEGV);
    return 0;
}
