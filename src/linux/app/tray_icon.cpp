#include "linux/app/tray_icon.h"

#include "shell/tray_labels.h"

#include <cairo.h>

#include <cmath>
#include <string>

namespace vortixa::linux_app {
namespace {

constexpr int kIconSize = 36;
constexpr const char* kIconName = "vortixa-tray";

}  // namespace

Result<void> write_tray_image(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return make_error("Could not create " + folder.string() + ": " + error.message());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The stroke: a loop drawn from the lower left that sweeps up and right.
    cairo_set_line_width(cr, 3.2);
    cairo_move_to(cr, 5, 27);
    cairo_curve_to(cr, 4, 14, 16, 6, 20, 14);
    cairo_curve_to(cr, 23, 20, 13, 22, 15, 15);
    cairo_curve_to(cr, 16, 11, 21, 10, 24, 12);
    cairo_stroke(cr);
    // The pointer arrow the stroke ends in.
    cairo_move_to(cr, 21, 15);
    cairo_line_to(cr, 33, 20);
    cairo_line_to(cr, 27.5, 22.5);
    cairo_line_to(cr, 31, 29);
    cairo_line_to(cr, 28.5, 30.5);
    cairo_line_to(cr, 25, 24);
    cairo_line_to(cr, 21, 28);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);

    const std::string path = (folder / (std::string(kIconName) + ".png")).string();
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return make_error("Could not write " + path + ": " + cairo_status_to_string(status));
    return {};
}

TrayIcon::TrayIcon(const std::filesystem::path& icon_folder, config::AppLanguage language, Handler on_item)
    : m_on_item(std::move(on_item)) {
    m_indicator = linux_backend::GObjectPtr<AppIndicator>::adopt(app_indicator_new_with_path(
        "main-tray", kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_folder.c_str()));
    app_indicator_set_title(m_indicator.get(), "Vortixa");

    m_menu = gtk_menu_new();
    g_object_ref_sink(m_menu);
    const auto items = shell::tray_menu_items(language, false);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const std::string label(items[index].label);
        GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
        g_object_set_data_full(G_OBJECT(item), "vortixa-item-id", g_strdup(std::string(items[index].id).c_str()),
                               g_free);
        g_signal_connect(item, "activate", G_CALLBACK(&TrayIcon::on_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), item);
        m_items[index] = item;
    }
    gtk_widget_show_all(m_menu);
    app_indicator_set_menu(m_indicator.get(), GTK_MENU(m_menu));
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
}

TrayIcon::~TrayIcon() {
    for (GtkWidget* item : m_items)
        g_signal_handlers_disconnect_by_data(item, this);
    if (m_indicator)
        app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    m_indicator = {};
    gtk_widget_destroy(m_menu);
    g_object_unref(m_menu);
}

void TrayIcon::on_activate(GtkMenuItem* item, gpointer data) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vortixa-item-id"));
    auto* self = static_cast<TrayIcon*>(data);
    if (id && self->m_on_item)
        self->m_on_item(id);
}

Result<void> TrayIcon::update(config::AppLanguage language, bool paused) {
    if (!m_indicator)
        return make_error(std::string(shell::kTrayUnavailableMessage));
    const auto items = shell::tray_menu_items(language, paused);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const std::string label(items[index].label);
        gtk_menu_item_set_label(GTK_MENU_ITEM(m_items[index]), label.c_str());
    }
    return {};
}

}  // namespace vortixa::linux_app
