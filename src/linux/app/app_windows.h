#pragma once

#include "config/app_config.h"
#include "linux/app/painted_region.h"
#include "linux/app/web_window.h"
#include "linux/desktop_backend.h"
#include "linux/gobject_ptr.h"
#include "overlay/drawing_toolbar.h"
#include "overlay/overlay_services.h"
#include "scratchpad_window/scratchpad.h"
#include "shell/desktop_windows.h"
#include "shell/window_geometry.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vortixa::linux_app {

/// The GTK side of an appearance: "dark" asks GTK for the dark theme variant, "light" for the light one, "auto"
/// restores what the system had when Vortixa started. WebKit derives the pages' prefers-color-scheme from it.
void apply_window_theme(GtkWindow* window, config::AppearancePreference appearance);

/// What the settings window keeps of its geometry: across runs in `file` (none: only across hiding and revealing),
/// fitted to the `displays` there are then; its position only where the desktop `places_windows`.
struct WindowMemory {
    shell::WindowGeometryFile* file = nullptr;
    DisplayQuery* displays = nullptr;
    bool places_windows = true;
};

/// The settings window "main": 920 × 620 and never smaller, created hidden; a close request only hides it. It
/// opens where and as large as the user left it (`WindowMemory`), else centred.
/// Its page is loaded at creation or with the first reveal (`loading`), and released once the window has stayed
/// hidden for a while: everything the page shows comes from the configuration, so loading it again is cheap, and
/// a hidden page would hold tens of megabytes for nothing. A reveal that has to load the page shows the window once
/// the page has loaded, so it never shows blank.
class MainWindow {
public:
    MainWindow(WebViewHost& host, linux_backend::WindowServices& windows, PageLoading loading,
               WindowMemory memory = {});
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Un-minimizes, shows and focuses the window (once its page has loaded, when it had none).
    void reveal();
    void hide();
    /// Keeps where the shown window is, at quitting: before the slow-work thread that writes it stops.
    void remember_at_quit();
    bool is_visible() const { return m_window.is_visible(); }
    GtkWindow* window() const { return m_window.window(); }

    /// Whether the window is shown and holds the focus; kept current from GTK's signals so that the pointer
    /// listener can read it from its own thread without waiting.
    bool is_visible_and_active() const { return m_visible_and_active.load(); }

private:
    static void on_state_changed(GtkWidget* widget, gpointer data);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    void load_page();
    void present();
    void schedule_release();
    /// Takes the shown window's size and position as the ones to come back to, and keeps them in the file.
    void remember_geometry();
    /// Gives the hidden window the remembered geometry, fitted to the displays there are now.
    void restore_geometry(bool first_time);

    linux_backend::WindowServices& m_windows;
    WindowMemory m_memory;
    std::optional<shell::WindowGeometry> m_geometry;
    WebWindow m_window;
    /// Declared after the window they watch, so they are disconnected before it goes.
    std::vector<linux_backend::SignalConnection> m_signals;
    linux_backend::SignalConnection m_load_changed;
    std::atomic<bool> m_visible_and_active{false};
    bool m_page_loaded = false;
    /// A reveal is waiting for the page to load (or for its time limit).
    bool m_reveal_waiting = false;
    linux_backend::SourceId m_reveal_timer;
    linux_backend::SourceId m_release_timer;
};

/// The screen-drawing toolbar "screen-drawing-toolbar": created on first use, then shown and hidden. Its page
/// paints a card with rounded corners: with a compositing manager the corners are transparent, without one the
/// window is shaped to the card. While it shows, drawing mode is on: Escape is taken (`escape`, none where the
/// desktop cannot give it) and a press of it calls `on_escape` on the input thread.
class ToolbarWindow final : public overlay::DrawingToolbar {
public:
    ToolbarWindow(WebViewHost& host, linux_backend::WindowServices& windows,
                  std::function<config::AppearancePreference()> appearance, linux_backend::DrawingModeEscape* escape,
                  std::function<void()> on_escape)
        : m_host(host),
          m_windows(windows),
          m_appearance(std::move(appearance)),
          m_escape(escape),
          m_on_escape(std::move(on_escape)) {}
    ~ToolbarWindow() override {
        if (m_escape)
            m_escape->release();
    }
    ToolbarWindow(const ToolbarWindow&) = delete;
    ToolbarWindow& operator=(const ToolbarWindow&) = delete;

    Result<void> show(const std::optional<Rect>& display) override;
    void hide() override;

    /// Raises the toolbar above the overlay if it is shown.
    void raise();
    WebWindow* window() const { return m_window.get(); }

private:
    static void on_composited_changed(GdkScreen* screen, gpointer data);
    void apply_shape();

    WebViewHost& m_host;
    linux_backend::WindowServices& m_windows;
    std::function<config::AppearancePreference()> m_appearance;
    linux_backend::DrawingModeEscape* m_escape;
    std::function<void()> m_on_escape;
    std::unique_ptr<WebWindow> m_window;
    linux_backend::SignalConnection m_composited_changed;
};

/// The overlay "gesture-overlay": transparent, click-through surfaces above every other window, over the whole
/// desktop. Where one window can span the displays it is one window; where a surface belongs to one output (layer
/// shell) it is one per output: the first made at once, one more for each further display ("gesture-overlay-1",
/// ...), made and taken away as displays come and go. Each shows the same page fed the same events; a further one's
/// page knows which surface it is (`__VORTIXA_OVERLAY_SURFACE__`) and shows the part of the overlay from its
/// origin (the `origins` of the surface state), so a trail crosses from one display onto the next and the card
/// shows once, on its display.
///
/// The windows stay mapped for the whole run, so that the pages keep running and have always painted their current
/// state before anything of them shows; where a mapped overlay would hold the pointer whatever its input region
/// (`WindowServices::overlay_holds_pointer_while_mapped`), a window is unmapped while hidden once its page has
/// painted the clean frame, and mapped again when it shows. Hiding starts a new surface serial and tells the pages
/// ("overlay-surface"), which then clear everything they show and acknowledge the clean frame once painted
/// (`overlay_painted`).
/// - With a compositing manager (always, on a Wayland compositor) the backend's `show_painting` decides (on X11 the
///   window's _NET_WM_WINDOW_OPACITY): nothing while hidden, everything once shown and the window's page has
///   acknowledged the current serial.
/// - Without one, where every transparent pixel would be black, its bounding shape decides: empty while hidden;
///   shown, only the shapes the page reports it paints opaquely (`set_overlay_region`). Parts that go away leave
///   the shape at once, before the page repaints; parts that arrive join it once the page has acknowledged their
///   frame as painted.
/// WebKit's software rendering, which every page uses, lays each update of a transparent page over the frame
/// before it, so a pixel the page makes transparent keeps what it showed. Only a new frame buffer, which WebKit
/// makes when the view changes size, starts clear; a window makes one by changing the view's height by a pixel
/// (a margin the window clears) whenever it hides and whenever its page says it took something off a composited
/// window. The pages are told (`erases` false) so that they do without fades and particles.
/// Compositing managers that start or stop while Vortixa runs are followed (the screen's _NET_WM_CM_S<n>
/// selection, as GDK watches it). Main thread only.
class OverlayWindowGtk final : public overlay::OverlayWindow {
public:
    OverlayWindowGtk(WebViewHost& host, linux_backend::WindowServices& windows, EventBus& events,
                     const overlay::OverlayPlacement& placement, ToolbarWindow& toolbar);

    bool exists() const override { return true; }
    /// Over every display (`placement.area`): one window, or one surface per display.
    Rect cover(const overlay::OverlayPlacement& placement) override;
    void show_front() override;
    void hide() override;
    /// The first surface's window, "gesture-overlay", there for the whole run.
    WebWindow& window() { return *m_surfaces.front().window; }
    std::size_t surface_count() const { return m_surfaces.size(); }

    /// What the pages must know to paint for their windows: the current serial, whether a compositing manager
    /// blends the windows, whether a transparent pixel erases what was painted before, and each surface's origin
    /// in the overlay's coordinates (`{serial, composited, erases, origins: [{x, y}, ...]}`).
    json::Json surface_state() const;
    /// The shapes the page of `surface` reports for frame `sequence` of `serial`, sent before that frame is
    /// painted. Stale serials, unknown surfaces and reports while composited are ignored.
    void set_painted_shapes(std::size_t surface, std::uint64_t serial, std::uint64_t sequence,
                            const PaintedShapes& shapes);
    /// The page of `surface` has painted frame `sequence` of `serial` (0: nothing reported yet, only the clean
    /// frame) in a viewport of `width` × `height`; `erased`: the frame took something off that was painted before.
    void frame_painted(std::size_t surface, std::uint64_t serial, std::uint64_t sequence, int width, int height,
                       bool erased);

private:
    /// One window of the overlay and what is known of what its page painted.
    struct Surface {
        std::unique_ptr<WebWindow> window;
        /// Its top-left corner in the overlay's coordinates.
        Point origin;
        int width = 1;
        int height = 1;
        /// The page has painted the state of the current serial at least once, in a fresh frame buffer.
        bool clean = false;
        /// The margin below the web view (0 or 1 pixel) that the last fresh frame set.
        int fresh_margin = 0;
        /// Shaped mode: the latest reported shapes, the shapes of frames not yet known to be painted, and the
        /// region on screen while shown.
        CairoRegion latest = empty_region();
        std::deque<std::pair<std::uint64_t, CairoRegion>> unpainted;
        CairoRegion visible = empty_region();
    };

    static void on_composited_changed(GdkScreen* screen, gpointer data);
    /// The displays changed: as many surfaces as the backend needs now.
    void follow_displays();
    Surface make_surface(std::size_t index, const Rect& frame);
    void emit_surface_state();
    void apply_visibility(Surface& surface);
    void start_fresh_frame(Surface& surface);
    void put_away_when_idle(Surface& surface);

    WebViewHost& m_host;
    linux_backend::WindowServices& m_windows;
    EventBus& m_events;
    ToolbarWindow& m_toolbar;
    /// Never empty: the first surface is made with the overlay.
    std::vector<Surface> m_surfaces;
    /// What the surfaces last covered, covered again when the displays change.
    overlay::OverlayPlacement m_placement;
    linux_backend::SignalConnection m_composited_changed;
    std::vector<linux_backend::SignalConnection> m_display_signals;
    std::uint64_t m_serial = 1;
    bool m_composited = false;
    bool m_shown = false;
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
