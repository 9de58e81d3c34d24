#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace vortixa::linux_app {

/// Owns a toplevel window or a menu that no container holds. It sinks the floating reference (or adds one), and
/// when it goes it destroys the widget, which makes GTK drop its own references and our signal handlers, then
/// releases the reference. Main thread only, like every widget.
class OwnedWidget {
public:
    OwnedWidget() = default;
    explicit OwnedWidget(GtkWidget* widget) : m_widget(widget) {
        if (m_widget)
            g_object_ref_sink(m_widget);
    }
    OwnedWidget(OwnedWidget&& other) noexcept : m_widget(std::exchange(other.m_widget, nullptr)) {}
    OwnedWidget& operator=(OwnedWidget&& other) noexcept {
        if (this != &other) {
            reset();
            m_widget = std::exchange(other.m_widget, nullptr);
        }
        return *this;
    }
    OwnedWidget(const OwnedWidget&) = delete;
    OwnedWidget& operator=(const OwnedWidget&) = delete;
    ~OwnedWidget() { reset(); }

    GtkWidget* get() const { return m_widget; }

private:
    void reset() {
        if (!m_widget)
            return;
        gtk_widget_destroy(m_widget);
        g_object_unref(std::exchange(m_widget, nullptr));
    }

    GtkWidget* m_widget = nullptr;
};

}  // namespace vortixa::linux_app
