// vortixa: the desktop application (tray icon, settings window, overlay and the gesture pipeline) over GTK,
// WebKitGTK and the desktop backend chosen for the session.
#include "linux/app/application.h"
#include "linux/backend_choice.h"
#include "shell/command_line.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // --help, --version and a mistyped option are answered before GTK starts, so they need no display.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const auto status = vortixa::shell::answer_command_line(arguments, std::cout, std::cerr))
        return *status;
    const auto backend = vortixa::linux_backend::choose_desktop_backend();
    return vortixa::linux_app::run(argc, argv, *backend);
}
