// vortixa: the desktop application (tray icon, settings window, overlay) over GTK and WebKitGTK.
#include "linux/app/application.h"

int main(int argc, char** argv) { return vortixa::linux_app::run(argc, argv); }
