#include "linux/action_services.h"

#include "linux/launcher.h"
#include "linux/shell_command_runner.h"
#include "linux/x11_key_sender.h"

#include <glib.h>

namespace vortixa::linux_backend {
namespace {

struct LinuxActionFacilities {
    GioLauncher launcher;
    PosixShellRunner shell;
    X11KeySender keys;
    actions::ActionServices services{launcher, shell, keys, g_get_home_dir()};
};

}  // namespace

std::shared_ptr<const actions::ActionServices> make_action_services() {
    auto facilities = std::make_shared<LinuxActionFacilities>();
    // The services refer into the facilities; the returned pointer keeps them alive.
    return std::shared_ptr<const actions::ActionServices>(facilities, &facilities->services);
}

}  // namespace vortixa::linux_backend
