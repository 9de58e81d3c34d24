// vortixa: the desktop application (tray icon, settings window, overlay and the gesture pipeline) over GTK,
// WebKitGTK and X11.
#include "linux/app/application.h"

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    // Xlib is used from several threads (GTK on the main thread, the shortcut sender on action threads), each with
    // its own connection; its process-wide state still needs the locks this turns on, before any other Xlib call.
    XInitThreads();
    return vortixa::linux_app::run(argc, argv);
}
