#include "linux/app/login_notification.h"

#include "linux/gobject_ptr.h"

namespace vortixa::linux_app {

void notify_login_warning(GApplication* application, const std::string& warning) {
    auto notification = linux_backend::GObjectPtr<GNotification>::adopt(g_notification_new("Vortixa"));
    g_notification_set_body(notification.get(), warning.c_str());
    // A configuration that was not loaded is worth the user's attention before they rely on their gestures.
    g_notification_set_priority(notification.get(), G_NOTIFICATION_PRIORITY_HIGH);
    g_application_send_notification(application, "startup-warning", notification.get());
}

}  // namespace vortixa::linux_app
