// vortixa: the desktop application (tray icon, settings window, overlay and the gesture pipeline) over GTK,
// WebKitGTK and X11.
#include "linux/app/application.h"
#include "shell/command_line.h"

#include <X11/Xlib.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // --help, --version and a mistyped option are answered before GTK starts, so they need no display.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto status = vortixa::shell::answer_command_line(arguments, std::cout, std::cerr))
        return *status;
    // Xlib is used from several threads (GTK on the main thread, the shortcut sender on action threads), each with
    // its own connection; its process-wide state still needs the locks this turns on, before any other Xlib call.
    XInitThreads();
    return vortixa::linux_app::run(argc, argv);
}
