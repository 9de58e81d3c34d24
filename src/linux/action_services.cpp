/*
 * Keeps the launcher, shell runner and shortcut keys in one shared block, together with the action
 * services built on them.
 */
#include "linux/action_services.h"

#include "linux/launcher.h"
#include "linux/shell_command_runner.h"

#include <glib.h>

namespace vortixa::linux_backend {

struct LinuxActionServices::Facilities {
    explicit Facilities(std::unique_ptr<ShortcutKeys> shortcut_keys) : keys(std::move(shortcut_keys)) {}

    GioLauncher launcher;
    PosixShellRunner shell;
    std::unique_ptr<ShortcutKeys> keys;
    // Must stay last: members are initialized in declaration order, and this one dereferences
    // `keys`, which must not be null.
    actions::ActionServices services{launcher, shell, *keys, g_get_home_dir()};
};

LinuxActionServices::LinuxActionServices(std::unique_ptr<ShortcutKeys> keys)
    : m_facilities(std::make_shared<Facilities>(std::move(keys))),
      // The services refer into the facilities; the pointer keeps them alive.
      m_services(m_facilities, &m_facilities->services) {}

void LinuxActionServices::stop_shortcuts() { m_facilities->keys->close(); }

}  // namespace vortixa::linux_backend
