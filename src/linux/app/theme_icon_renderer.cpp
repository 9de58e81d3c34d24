/*
 * Looks up an icon in a private GTK icon theme, fits it onto a square and returns it as a base64
 * PNG data URL. png_data_url runs the steps in order: load_icon, on_square, png_data_url_of, and a
 * failure in one of them ends in an empty result instead of an error message. The theme is shared
 * state, so lookup and theme change take the same mutex, while scaling and encoding run after it
 * is released.
 */
#include "linux/app/theme_icon_renderer.h"

#include <algorithm>
#include <memory>

namespace vortixa::linux_app {
namespace {

linux_backend::GObjectPtr<GdkPixbuf> load_icon(GtkIconTheme* theme, GIcon* icon) {
    auto info = linux_backend::GObjectPtr<GtkIconInfo>::adopt(
        gtk_icon_theme_lookup_by_gicon(theme, icon, ThemeIconRenderer::kIconSize, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (!info)
        return {};
    GError* raw_error = nullptr;
    auto pixbuf = linux_backend::GObjectPtr<GdkPixbuf>::adopt(gtk_icon_info_load_icon(info.get(), &raw_error));
    // Takes over the error so that it is freed on return. Its text is dropped, and the caller sees
    // a failed load as a null pixbuf.
    std::unique_ptr<GError, linux_backend::GErrorDeleter> error(raw_error);
    return pixbuf;
}

// Icons whose sides differ (or a file icon that ignores the requested size) keep their proportions and are centred.
linux_backend::GObjectPtr<GdkPixbuf> on_square(linux_backend::GObjectPtr<GdkPixbuf> pixbuf) {
    constexpr int size = ThemeIconRenderer::kIconSize;
    const int width = gdk_pixbuf_get_width(pixbuf.get());
    const int height = gdk_pixbuf_get_height(pixbuf.get());
    if (width == size && height == size)
        return pixbuf;
    // The smaller ratio makes the longer side fill the square: a 48 × 24 image has ratios 2 and 4,
    // is scaled by 2 to 96 × 48 and placed at x 0, y 24. Images smaller than the square are
    // enlarged too.
    const double scale = std::min(double(size) / width, double(size) / height);
    // Adding 0.5 rounds to the nearest pixel, and the minimum of 1 keeps a very thin image from
    // vanishing.
    const int scaled_width = std::max(1, int(width * scale + 0.5));
    const int scaled_height = std::max(1, int(height * scale + 0.5));
    auto square = linux_backend::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
    if (!square)
        return {};
    // A new pixbuf's memory is not initialized, so the margins have to be cleared to transparent
    // before the icon is drawn.
    gdk_pixbuf_fill(square.get(), 0);
    const int x = (size - scaled_width) / 2;
    const int y = (size - scaled_height) / 2;
    // x and y appear twice: first as the corner of the area to paint, then as the offset of the
    // scaled image, which would otherwise start at the square's origin.
    gdk_pixbuf_composite(pixbuf.get(), square.get(), x, y, scaled_width, scaled_height, x, y, scale, scale,
                         GDK_INTERP_BILINEAR, 255);
    return square;
}

std::optional<std::string> png_data_url_of(GdkPixbuf* pixbuf) {
    gchar* raw_buffer = nullptr;
    gsize length = 0;
    GError* raw_error = nullptr;
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &raw_buffer, &length, "png", &raw_error, nullptr);
    // Both results are owned before the check below, so the early return leaks neither.
    std::unique_ptr<gchar, linux_backend::GFreeDeleter> buffer(raw_buffer);
    std::unique_ptr<GError, linux_backend::GErrorDeleter> error(raw_error);
    if (!saved || length == 0)
        return std::nullopt;
    std::unique_ptr<gchar, linux_backend::GFreeDeleter> encoded(
        g_base64_encode(reinterpret_cast<const guchar*>(buffer.get()), length));
    return std::string("data:image/png;base64,") + encoded.get();
}

}  // namespace

ThemeIconRenderer::ThemeIconRenderer(const std::string& theme_name)
    : m_theme(linux_backend::GObjectPtr<GtkIconTheme>::adopt(gtk_icon_theme_new())) {
    set_theme_name(theme_name);
}

void ThemeIconRenderer::set_theme_name(const std::string& theme_name) {
    std::lock_guard lock(m_mutex);
    // Null takes back an earlier custom name, and the theme follows GTK's setting again.
    gtk_icon_theme_set_custom_theme(m_theme.get(), theme_name.empty() ? nullptr : theme_name.c_str());
}

std::optional<std::string> ThemeIconRenderer::png_data_url(GIcon* icon) {
    if (!icon)
        return std::nullopt;
    linux_backend::GObjectPtr<GdkPixbuf> pixbuf;
    {
        // A lookup that finds the theme changed on disk reloads it here, under the lock, and queues the theme's
        // "changed" signal on the main loop, which only emits it and clears the flag of the queued emission.
        std::lock_guard lock(m_mutex);
        // The lock covers the lookup and the load only, so a slow PNG encoding does not hold up
        // another thread's lookup.
        pixbuf = load_icon(m_theme.get(), icon);
    }
    if (!pixbuf)
        return std::nullopt;
    auto square = on_square(std::move(pixbuf));
    if (!square)
        return std::nullopt;
    return png_data_url_of(square.get());
}

std::string ThemeIconRenderer::current_theme_name() {
    GtkSettings* settings = gtk_settings_get_default();
    // There are no settings without a default screen, and the name is then empty, which
    // set_theme_name accepts.
    if (!settings)
        return {};
    gchar* raw_name = nullptr;
    // g_object_get returns a newly allocated copy of the string, which has to be freed here.
    g_object_get(settings, "gtk-icon-theme-name", &raw_name, nullptr);
    std::unique_ptr<gchar, linux_backend::GFreeDeleter> name(raw_name);
    return name ? std::string(name.get()) : std::string();
}

}  // namespace vortixa::linux_app
