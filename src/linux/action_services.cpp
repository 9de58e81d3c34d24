/*
 * Builds the launcher, shell runner and key sender in one shared block, from which the service
 * table is handed out.
 */
#include "linux/action_services.h"

#include "linux/launcher.h"
#include "linux/shell_command_runner.h"
#include "linux/x11_key_sender.h"

#include <glib.h>

namespace vortixa::linux_backend {

// Members are initialized in declaration order, so services must stay below the three it is built
// from.
struct LinuxActionServices::Facilities {
    GioLauncher launcher;
    PosixShellRunner shell;
    X11KeySender keys;
    actions::ActionServices services{launcher, shell, keys, g_get_home_dir()};
};

LinuxActionServices::LinuxActionServices()
    : m_facilities(std::make_shared<Facilities>()),
      // The services refer into the facilities; the pointer keeps them alive.
      m_services(m_facilities, &m_facilities->services) {}

void LinuxActionServices::stop_shortcuts() { m_facilities->keys.close(); }

}  // namespace vortixa::linux_backend
