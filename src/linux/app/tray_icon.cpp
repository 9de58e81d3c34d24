#include "linux/app/tray_icon.h"

#include "shell/tray_labels.h"

#include <cairo.h>

#include <memory>
#include <string>

namespace vortixa::linux_app {
namespace {

// The drawing functions below use fixed coordinates made for this size, the furthest reaching x
// 34, so a change here does not scale the pictures.
constexpr int kIconSize = 36;
// Symbolic names: panels draw such an icon in their own foreground colour, so it follows a light or dark panel.
constexpr const char* kActiveIconName = "vortixa-tray-symbolic";
constexpr const char* kPausedIconName = "vortixa-tray-paused-symbolic";

/// Whether GTK draws on an X11 display, the only kind with XEmbed trays for GTK's status icon.
bool gtk_draws_on_x11() {
    const GType x11_display = g_type_from_name("GdkX11Display");
    GdkDisplay* display = gdk_display_get_default();
    return x11_display != 0 && display && G_TYPE_CHECK_INSTANCE_TYPE(display, x11_display);
}

/// Without a status-notifier host the indicator falls back to GTK's status icon, which only an XEmbed tray can
/// hold. Under GDK's Wayland backend that icon shows nothing and asks its missing tray widget for its scale (a GTK
/// critical at start-up and at quit), so there the indicator only waits for a host.
void keep_the_status_icon_fallback_to_x11() {
    if (gtk_draws_on_x11())
        return;
    auto* indicator_class = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
    indicator_class->fallback = nullptr;
    g_type_class_unref(indicator_class);
}

struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoSurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The names do double duty: write_icon adds \".png\" to make the file name, and the indicator
// looks the bare name up in its folder.
const char* icon_name(bool paused) { return paused ? kPausedIconName : kActiveIconName; }

// The drawn stroke both icons share: a loop from the lower left that sweeps up and right.
void draw_stroke(cairo_t* cr) {
    // Three curves joined end to end, from (5, 27) through (20, 14) and (15, 15) to (24, 12).
    // Stroking clears the path, so the mark drawn afterwards starts with an empty one.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 3.2);
    cairo_move_to(cr, 5, 27);
    cairo_curve_to(cr, 4, 14, 16, 6, 20, 14);
    cairo_curve_to(cr, 23, 20, 13, 22, 15, 15);
    cairo_curve_to(cr, 16, 11, 21, 10, 24, 12);
    cairo_stroke(cr);
}

// Active: the stroke ends in a pointer arrow.
void draw_pointer_arrow(cairo_t* cr) {
    cairo_move_to(cr, 21, 15);
    cairo_line_to(cr, 33, 20);
    cairo_line_to(cr, 27.5, 22.5);
    cairo_line_to(cr, 31, 29);
    cairo_line_to(cr, 28.5, 30.5);
    cairo_line_to(cr, 25, 24);
    cairo_line_to(cr, 21, 28);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Paused: the two bars of a pause sign where the arrow was.
void draw_pause_bars(cairo_t* cr) {
    // The bars span x 24 to 27.5 and 30.5 to 34, leaving a gap of 3, and one fill paints both.
    cairo_rectangle(cr, 24, 18, 3.5, 13);
    cairo_rectangle(cr, 30.5, 18, 3.5, 13);
    cairo_fill(cr);
}

// Paints the shared stroke and then the given mark, so the two icons differ only in draw_mark.
Result<void> write_icon(const std::filesystem::path& folder, const char* name, void (*draw_mark)(cairo_t*)) {
    std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize));
    {
        // The inner block ends the drawing context before the surface is written out.
        std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        draw_stroke(cr.get());
        draw_mark(cr.get());
    }
    const std::string path = (folder / (std::string(name) + ".png")).string();
    // cairo reports a failed surface through its status instead of a null pointer, so this check
    // also catches a surface that could not be created.
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return make_error("Could not write " + path + ": " + cairo_status_to_string(status));
    return {};
}

}  // namespace

Result<void> write_tray_images(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is not an error, so the images can be written again at a later
    // start.
    std::filesystem::create_directories(folder, error);
    if (error)
        return make_error("Could not create " + folder.string() + ": " + error.message());
    VORTIXA_TRY(write_icon(folder, kActiveIconName, &draw_pointer_arrow));
    return write_icon(folder, kPausedIconName, &draw_pause_bars);
}

TrayIcon::TrayIcon(const std::filesystem::path& icon_folder, config::AppLanguage language, Handler on_item)
    : m_on_item(std::move(on_item)) {
    keep_the_status_icon_fallback_to_x11();
    m_indicator = linux_backend::GObjectPtr<AppIndicator>::adopt(app_indicator_new_with_path(
        "main-tray", icon_name(false), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_folder.c_str()));
    app_indicator_set_title(m_indicator.get(), "Vortixa");
    show_state(language, false);

    m_menu = OwnedWidget(gtk_menu_new());
    const auto items = shell::tray_menu_items(language, false);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const std::string label(items[index].label);
        GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
        g_object_set_data_full(G_OBJECT(item), "vortixa-item-id", g_strdup(std::string(items[index].id).c_str()),
                               g_free);
        m_item_signals.emplace_back(item, "activate", G_CALLBACK(&TrayIcon::on_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu.get()), item);
        m_items[index] = item;
    }
    gtk_widget_show_all(m_menu.get());
    app_indicator_set_menu(m_indicator.get(), GTK_MENU(m_menu.get()));
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
}

TrayIcon::~TrayIcon() {
    m_item_signals.clear();
    if (m_indicator)
        app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    m_indicator = {};
}

void TrayIcon::on_activate(GtkMenuItem* item, gpointer data) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "vortixa-item-id"));
    auto* self = static_cast<TrayIcon*>(data);
    if (id && self->m_on_item)
        self->m_on_item(id);
}

void TrayIcon::show_state(config::AppLanguage language, bool paused) {
    const std::string description(shell::tray_icon_description(language, paused));
    app_indicator_set_icon_full(m_indicator.get(), icon_name(paused), description.c_str());
}

Result<void> TrayIcon::update(config::AppLanguage language, bool paused) {
    if (!m_indicator)
        return make_error(ErrorCode::Unavailable, std::string(shell::kTrayUnavailableMessage));
    show_state(language, paused);
    const auto items = shell::tray_menu_items(language, paused);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const std::string label(items[index].label);
        gtk_menu_item_set_label(GTK_MENU_ITEM(m_items[index]), label.c_str());
    }
    return {};
}

}  // namespace vortixa::linux_app
