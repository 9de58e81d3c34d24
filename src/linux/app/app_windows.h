#pragma once

#include "config/app_config.h"
#include "linux/app/web_window.h"
#include "overlay/drawing_toolbar.h"
#include "overlay/overlay_services.h"
#include "scratchpad_window/scratchpad.h"
#include "shell/desktop_windows.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vortixa::linux_app {

/// The GTK side of an appearance: "dark" asks GTK for the dark theme variant, "light" for the light one, "auto"
/// restores what the system had when Vortixa started. WebKit derives the pages' prefers-color-scheme from it.
void apply_window_theme(GtkWindow* window, config::AppearancePreference appearance);

/// The settings window "main": 920 × 620 and never smaller, created hidden; a close request only hides it.
class MainWindow {
public:
    explicit MainWindow(WebViewHost& host);

    /// Un-minimizes, shows and focuses the window.
    void reveal();
    void hide() { gtk_widget_hide(GTK_WIDGET(m_window.window())); }
    bool is_visible() const { return m_window.is_visible(); }
    GtkWindow* window() const { return m_window.window(); }

    /// Whether the window is shown and holds the focus; kept current from GTK's signals so that the pointer
    /// listener can read it from its own thread without waiting.
    bool is_visible_and_active() const { return m_visible_and_active.load(); }

private:
    static void on_state_changed(GtkWidget* widget, gpointer data);

    WebWindow m_window;
    std::atomic<bool> m_visible_and_active{false};
};

/// The screen-drawing toolbar "screen-drawing-toolbar": created on first use, then shown and hidden.
class ToolbarWindow final : public overlay::DrawingToolbar {
public:
    ToolbarWindow(WebViewHost& host, std::function<config::AppearancePreference()> appearance)
        : m_host(host), m_appearance(std::move(appearance)) {}

    Result<void> show(const std::optional<overlay::OverlayRect>& display) override;
    void hide() override;

    /// Raises the toolbar above the overlay if it is shown.
    void raise();
    WebWindow* window() const { return m_window.get(); }

private:
    WebViewHost& m_host;
    std::function<config::AppearancePreference()> m_appearance;
    std::unique_ptr<WebWindow> m_window;
};

/// The overlay "gesture-overlay": one transparent, click-through window above every other, created once.
class OverlayWindowGtk final : public overlay::OverlayWindow {
public:
    OverlayWindowGtk(WebViewHost& host, const overlay::OverlayRect& frame, ToolbarWindow& toolbar);

    bool exists() const override { return true; }
    void place(const overlay::OverlayRect& frame) override;
    void show_front() override;
    void hide() override;
    WebWindow& window() { return m_window; }

private:
    WebWindow m_window;
    ToolbarWindow& m_toolbar;
};

/// The window operations the portable commands need, over the windows above.
class DesktopWindowsGtk final : public shell::DesktopWindows {
public:
    DesktopWindowsGtk(MainWindow& main, OverlayWindowGtk* overlay, ToolbarWindow& toolbar)
        : m_main(main), m_overlay(overlay), m_toolbar(toolbar) {}
    void set_overlay(OverlayWindowGtk* overlay) { m_overlay = overlay; }
    void set_scratchpad(scratchpad_window::ScratchpadHost* scratchpad) { m_scratchpad = scratchpad; }

    void reveal_main_window() override { m_main.reveal(); }
    void apply_appearance(config::AppearancePreference appearance) override;
    void apply_scratchpad_title(config::AppLanguage language) override;

private:
    MainWindow& m_main;
    OverlayWindowGtk* m_overlay;
    ToolbarWindow& m_toolbar;
    scratchpad_window::ScratchpadHost* m_scratchpad = nullptr;
};

}  // namespace vortixa::linux_app
