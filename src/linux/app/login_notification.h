#pragma once

#include <gio/gio.h>

#include <string>

namespace vortixa::linux_app {

/// Tells the user `warning` in a desktop notification (GNotification, through the desktop's notification
/// service), for a login launch whose windows stay hidden: the settings page would show the warning only once it
/// is opened. Clicking the notification activates the application, which reveals the settings. Sent once per
/// call; a desktop without a notification service shows nothing. `application` must be registered.
void notify_login_warning(GApplication* application, const std::string& warning);

}  // namespace vortixa::linux_app
