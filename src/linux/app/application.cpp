#include "linux/app/application.h"

#include "commands/action_commands.h"
#include "commands/all_commands.h"
#include "commands/desktop_tool_commands.h"
#include "commands/scratchpad_shortcut.h"
#include "commands/screen_corner_commands.h"
#include "config/config_folder_lock.h"
#include "config/config_storage.h"
#include "linux/action_services.h"
#include "linux/app/app_windows.h"
#include "linux/app/autostart_entry.h"
#include "linux/app/gio_desktop_entries.h"
#include "linux/app/glib_main_thread.h"
#include "linux/app/gtk_pickers.h"
#include "linux/app/login_notification.h"
#include "linux/app/page_command_runner.h"
#include "linux/app/page_commands.h"
#include "linux/app/scratchpad_window_gtk.h"
#include "linux/app/theme_icon_renderer.h"
#include "linux/app/tray_icon.h"
#include "linux/app/web_view_host.h"
#include "linux/gobject_ptr.h"
#include "overlay/overlay_controller.h"
#include "pipeline/gesture_pipeline.h"
#include "screen_corners/display_change_monitor.h"
#include "shell/app_state.h"
#include "shell/command_line.h"
#include "shell/config_files.h"
#include "shell/crash_logger.h"
#include "shell/launch_checks.h"
#include "shell/tray_labels.h"
#include "shell/window_geometry.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vortixa::linux_app {
namespace {

/// Runs the overlay's delayed hides through the main-thread queue.
class GlibDelayedJobs final : public overlay::DelayedJobs {
public:
    explicit GlibDelayedJobs(GlibMainThread& main_thread) : m_main_thread(main_thread) {}
    void post_after(std::chrono::milliseconds delay, std::function<void()> job) override {
        m_main_thread.post_after(static_cast<unsigned>(delay.count()), std::move(job));
    }

private:
    GlibMainThread& m_main_thread;
};

/// The tray as the portable commands see it: before the icon exists, the tray's own message.
class TrayHandle final : public shell::TrayMenu {
public:
    Result<void> update(config::AppLanguage language, bool paused) override {
        if (!icon)
            return make_error(ErrorCode::Unavailable, std::string(shell::kTrayUnavailableMessage));
        return icon->update(language, paused);
    }
    std::unique_ptr<TrayIcon> icon;
};

/// The overlay window as the controller sees it. The controller starts before the window is made, and the window
/// may fail to be made: until one is set, every operation does nothing.
class OverlayWindowSlot final : public overlay::OverlayWindow {
public:
    void set(std::unique_ptr<overlay::OverlayWindow> window) { m_window = std::move(window); }
    bool exists() const override { return m_window && m_window->exists(); }
    Rect cover(const overlay::OverlayPlacement& placement) override {
        return m_window ? m_window->cover(placement) : placement.area;
    }
    void show_front() override {
        if (m_window)
            m_window->show_front();
    }
    void hide() override {
        if (m_window)
            m_window->hide();
    }

private:
    std::unique_ptr<overlay::OverlayWindow> m_window;
};

/// How long a login launch's windows wait for the tray's menu to go out (it took 50-60 ms on a 2-core machine).
constexpr unsigned kLoginWindowsDelayMs = 150;

/// How long after start-up a missing tray host is told: a panel of the same login may come a little later.
constexpr unsigned kTrayHostGraceMs = 2000;
constexpr unsigned kTrayHostGraceLoginMs = 10000;

/// VORTIXA_PRINT_EVENTS=1 traces every page event on standard output.
bool print_events_requested() {
    const char* value = std::getenv("VORTIXA_PRINT_EVENTS");
    return value && std::string_view(value) == "1";
}

config::AppLanguage configured_language(shell::AppState& state) {
    return state.config.read_or(config::AppLanguage::En, [](const config::AppConfig& c) { return c.language; });
}

config::AppearancePreference configured_appearance(shell::AppState& state) {
    return state.config.read_or(config::AppearancePreference::Auto,
                                [](const config::AppConfig& c) { return c.appearance; });
}

/// Everything that lives from setup to the end of the main loop, in the order it is built. Members are destroyed
/// in reverse: the command pools stop before the windows, the windows before the web context, and the
/// main-thread queue goes last.
class Desktop {
public:
    Desktop(std::shared_ptr<shell::AppState> state, std::shared_ptr<GlibMainThread> main_thread, bool autostart_launch,
            linux_backend::DesktopBackend& backend)
        : m_state(std::move(state)),
          m_autostart_launch(autostart_launch),
          m_backend(backend),
          m_main_thread(std::move(main_thread)),
          m_actions(backend.make_shortcut_keys()) {
        // Read now, on a thread of its own, so that it is there when the settings window is made.
        if (auto file = shell::config_folder_file("settings-window.json"))
            m_settings_geometry = std::make_unique<shell::WindowGeometryFile>(std::move(*file), m_main_thread);
    }
    ~Desktop() { m_main_thread->close(); }

    /// Setup, once, on the main thread, in the fixed order of the start-up sequence.
    void setup(GtkApplication* application);
    /// Queues `reveal_main_window` (a second launch, the page's reveal request); before the window exists, it is
    /// revealed once made.
    void schedule_reveal() {
        m_main_thread->post([this] {
            if (m_main_window)
                m_main_window->reveal();
            else
                m_reveal_once_made = true;
        });
    }
    /// What a second launch asked for: "--quit" ends this instance, anything else shows its settings window.
    void answer_second_launch(shell::InstanceRequest request) {
        if (request == shell::InstanceRequest::Quit)
            m_main_thread->post([this] { quit(); });
        else
            schedule_reveal();
    }
    /// Stops what runs on other threads before the main loop's objects go away.
    void shut_down() {
        m_stopping = true;
        // Handed to the async thread, which the runner's end below waits for.
        if (m_main_window)
            m_main_window->remember_at_quit();
        g_cancellable_cancel(m_tray_query.get());
        m_main_thread->close();
        for (auto& [request, answer] : std::exchange(m_commands_before_start, {}))
            answer(make_error(ErrorCode::ShuttingDown, "Vortixa is shutting down"));
        if (m_pickers)
            m_pickers->close();  // answers the commands still waiting for a dialog
        if (auto* picker = m_backend.window_picker())
            picker->close();  // and the one waiting for a click on a window
        m_display_monitor.reset();
        m_pipeline.reset();
        if (m_settings_geometry)
            m_settings_geometry->write_with({});
        m_runner.reset();
        m_actions.stop_shortcuts();
        // The commands hold the scratchpad window, which must go before the web context; the shortcut grabs and
        // the corner windows are released while GDK is still up.
        m_registry = commands::CommandRegistry();
        if (auto shortcuts = m_state->tool_shortcuts.lock())
            **shortcuts = std::nullopt;
        if (auto corners = m_state->screen_corners.lock())
            **corners = std::nullopt;
    }

private:
    /// The overlay controller with an empty window slot, for the pipeline to show progress and cards through.
    Result<overlay::OverlayPlacement> start_overlay_controller();
    /// The input source with its capture path, recognition worker and action threads.
    void start_pipeline();
    /// The tray menu and icon in the configured language.
    void start_tray();
    /// The overlay and settings windows: the web views, after the grab and the tray.
    void create_windows(const Result<overlay::OverlayPlacement>& placement);
    /// Runs what was asked of the windows before they existed: tray choices, then a reveal.
    void catch_up_with_the_windows();
    /// The commands, the appearance, the login entry, the tool shortcuts and the screen corners.
    void start_services();
    void register_commands(const std::shared_ptr<platform::ApplicationCatalog>& catalog,
                           const Result<AutostartEntry>& autostart);
    void install_tool_shortcuts();
    void start_screen_corners();
    /// Runs a page's command; one sent before the commands are registered waits for them.
    void run_command(CommandRequest request, std::function<void(commands::CommandAnswer)> answer) {
        if (m_runner)
            m_runner->run(std::move(request), std::move(answer));
        else if (!m_stopping)
            m_commands_before_start.emplace_back(std::move(request), std::move(answer));
        else
            answer(make_error(ErrorCode::ShuttingDown, "Vortixa is shutting down"));
    }
    void on_tray_item(std::string_view id);
    void quit() { g_application_quit(G_APPLICATION(m_application)); }
    /// Pauses or resumes gestures, from the tray or the settings page: the tray's label follows, a pause ends
    /// screen drawing, and the pages hear "paused-changed".
    void set_paused(bool paused);
    /// Looks for a tray host once start-up has settled; without one the user is told (standard error, and the
    /// settings page through `take_tray_missing_notice`), since the tray's Quit and Pause are then out of reach.
    void check_for_a_tray_host();
    void tray_host_found(bool found);
    void open_scratchpad_from_shortcut();

    std::shared_ptr<shell::AppState> m_state;
    bool m_autostart_launch;
    linux_backend::DesktopBackend& m_backend;
    GtkApplication* m_application = nullptr;

    std::shared_ptr<GlibMainThread> m_main_thread;
    GlibDelayedJobs m_delayed_jobs{*m_main_thread};
    commands::CommandRegistry m_registry;
    std::unique_ptr<WebViewHost> m_host;
    std::shared_ptr<WebViewEventBus> m_events;
    /// settings-window.json; none without a configuration folder (the window then keeps its geometry only while
    /// Vortixa runs).
    std::unique_ptr<shell::WindowGeometryFile> m_settings_geometry;
    std::unique_ptr<MainWindow> m_main_window;
    std::atomic<const MainWindow*> m_settings_window{nullptr};  // m_main_window, for the capture path's threads
    std::unique_ptr<ToolbarWindow> m_toolbar;
    OverlayWindowSlot m_overlay_window;
    OverlayWindowGtk* m_overlay_gtk = nullptr;  // the window in m_overlay_window when the overlay could be created
    std::unique_ptr<overlay::OverlayController> m_overlay;
    std::shared_ptr<TrayHandle> m_tray = std::make_shared<TrayHandle>();
    std::shared_ptr<DesktopWindowsGtk> m_windows;
    linux_backend::LinuxActionServices m_actions;
    std::unique_ptr<input::MouseEventSource> m_input_source;
    std::unique_ptr<pipeline::GesturePipeline> m_pipeline;
    std::unique_ptr<CatalogWatch> m_catalog_watch;
    std::shared_ptr<GtkPickers> m_pickers;
    std::shared_ptr<ScratchpadWindowGtk> m_scratchpad;
    std::shared_ptr<linux_backend::CornerWindows> m_corner_windows;
    std::shared_ptr<screen_corners::DisplayChangeMonitor> m_display_monitor;
    std::unique_ptr<PageCommandRunner> m_runner;
    std::vector<std::pair<CommandRequest, std::function<void(commands::CommandAnswer)>>> m_commands_before_start;
    std::vector<std::string> m_tray_items_before_windows;
    bool m_reveal_once_made = false;
    bool m_stopping = false;
    linux_backend::GObjectPtr<GCancellable> m_tray_query =
        linux_backend::GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    bool m_tray_missing_notice = false;  // no tray host was found and the settings page has not been told yet
};

void Desktop::setup(GtkApplication* application) {
    m_application = application;
    // The windows show the application's icon from the icon theme, where an installation puts it beside the
    // desktop entry; from a build tree the theme has no such icon and the windows have none.
    gtk_window_set_default_icon_name(VORTIXA_APP_ID);

    // The web host makes no web context until its first view, so what the pipeline needs here is cheap.
    m_host = std::make_unique<WebViewHost>(
        *m_main_thread, [this](CommandRequest request, std::function<void(commands::CommandAnswer)> answer) {
            run_command(std::move(request), std::move(answer));
        });
    m_events = std::make_shared<WebViewEventBus>(*m_main_thread, *m_host, print_events_requested());
    m_toolbar = std::make_unique<ToolbarWindow>(
        *m_host, m_backend.windows(), [this] { return configured_appearance(*m_state); },
        m_backend.drawing_mode_escape(), [this] { m_overlay->stop_screen_drawing(); });

    // The input source comes first: from its grab on, strokes work, and the grab need not wait for the web
    // context and the pages, which take most of start-up. Until the overlay window is made, a step later, the
    // controller's window slot ignores what it is asked to show.
    auto placement = start_overlay_controller();
    start_pipeline();
    start_tray();

    // The rest runs in steps, each its own main-loop job, so that the tray answers the panel between them rather
    // than after all of start-up. A login launch shows no window, so its windows wait a moment: the tray's menu
    // goes out on the bus over a few main-loop passes, and making the overlay's web view would hold the main loop,
    // and the panel's first look at the tray, for a few hundred milliseconds.
    auto make_windows = [this, placement] { create_windows(placement); };
    if (m_autostart_launch)
        m_main_thread->post_after(kLoginWindowsDelayMs, std::move(make_windows));
    else
        m_main_thread->post(std::move(make_windows));
}

Result<overlay::OverlayPlacement> Desktop::start_overlay_controller() {
    auto placement = overlay::initial_overlay_placement(m_backend.displays());
    m_overlay = std::make_unique<overlay::OverlayController>(overlay::OverlayController::Services{
        *m_main_thread, m_delayed_jobs, *m_events, m_backend.displays(), m_overlay_window, *m_toolbar});
    if (placement)
        m_overlay->origin().set({placement->area.x, placement->area.y});
    return placement;
}

void Desktop::start_tray() {
    const auto icon_folder = std::filesystem::path(g_get_user_runtime_dir()) / "vortixa";
    if (auto written = write_tray_images(icon_folder); !written)
        std::fprintf(stderr, "Vortixa could not write the tray images: %s\n", written.error().message.c_str());
    m_tray->icon = std::make_unique<TrayIcon>(icon_folder, configured_language(*m_state),
                                              [this](std::string_view id) { on_tray_item(id); });
}

void Desktop::create_windows(const Result<overlay::OverlayPlacement>& placement) {
    // The overlay window, over the desktop at first (the area the controller's origin was set from); its web view
    // is created once, here.
    if (placement) {
        auto window =
            std::make_unique<OverlayWindowGtk>(*m_host, m_backend.windows(), *m_events, *placement, *m_toolbar);
        m_overlay_gtk = window.get();
        m_overlay_window.set(std::move(window));
    } else {
        std::fprintf(stderr, "Vortixa could not create gesture overlay: %s\n", placement.error().message.c_str());
    }

    // The settings window, created hidden. A login launch may never show it: its page waits for the first reveal.
    m_main_window = std::make_unique<MainWindow>(
        *m_host, m_backend.windows(), m_autostart_launch ? PageLoading::OnDemand : PageLoading::AtCreation,
        WindowMemory{m_settings_geometry.get(), &m_backend.displays(), m_backend.windows().places_windows()});
    m_settings_window.store(m_main_window.get());
    gtk_application_add_window(m_application, m_main_window->window());
    m_windows = std::make_shared<DesktopWindowsGtk>(*m_main_window, m_overlay_gtk, *m_toolbar);
    m_main_thread->post([this] { start_services(); });
    catch_up_with_the_windows();
}

void Desktop::catch_up_with_the_windows() {
    for (auto& item : std::exchange(m_tray_items_before_windows, {}))
        m_main_thread->post([this, item = std::move(item)] { on_tray_item(item); });
    if (std::exchange(m_reveal_once_made, false))
        m_main_thread->post([this] { m_main_window->reveal(); });
}

void Desktop::start_services() {
    // The application catalogue, kept current from GIO's application monitor, and the picker dialogs.
    auto icons = std::make_shared<ThemeIconRenderer>(ThemeIconRenderer::current_theme_name());
    auto catalog = std::make_shared<platform::ApplicationCatalog>(std::make_shared<GioDesktopEntries>(icons));
    m_catalog_watch = std::make_unique<CatalogWatch>(catalog, icons);
    m_pickers =
        std::make_shared<GtkPickers>(m_main_thread, [window = m_main_window.get()] { return window->window(); });

    auto autostart = AutostartEntry::for_current_user(VORTIXA_APP_ID);
    register_commands(catalog, autostart);

    m_windows->apply_appearance(configured_appearance(*m_state));

    // An enabled login entry is rewritten for the current executable; it touches the disk, so off the main thread.
    if (autostart)
        m_runner->run_in_background([entry = autostart.value()] { entry.normalize(); });

    install_tool_shortcuts();

    // A normal launch reveals the settings window once its page asks; an autostart launch stays in the tray.
    if (!m_autostart_launch)
        m_state->window_reveal_requested = true;

    start_screen_corners();
    // Start-up leaves freed memory in the heap (the configuration's text, the pages' first answers) that a
    // program idling in the tray would keep for good.
    // A panel started by the same login may register its tray a few seconds after Vortixa.
    m_main_thread->post_after(m_autostart_launch ? kTrayHostGraceLoginMs : kTrayHostGraceMs,
                              [this] { check_for_a_tray_host(); });
    constexpr unsigned kTrimAfterStartMs = 5000;
    m_main_thread->post_after(kTrimAfterStartMs, [] { malloc_trim(0); });
}

void Desktop::register_commands(const std::shared_ptr<platform::ApplicationCatalog>& catalog,
                                const Result<AutostartEntry>& autostart) {
    // The portable bodies and the desktop's own, run on their thread classes.
    m_scratchpad = std::make_shared<ScratchpadWindowGtk>(*m_host, *m_events, m_backend.displays(), m_backend.windows());
    m_windows->set_scratchpad(m_scratchpad.get());
    commands::register_desktop_tool_commands(
        m_registry, commands::DesktopToolServices{m_state, m_events, m_scratchpad, std::make_shared<GtkTextClipboard>(),
                                                  m_main_thread, [overlay = m_overlay.get()](std::string title) {
                                                      overlay->show_success_hud(std::move(title));
                                                  }});
    register_page_commands(
        m_registry, PageCommandServices{commands::CommandServices{m_state, m_events, m_main_thread, m_tray, m_windows},
                                        *m_overlay, m_overlay_gtk, autostart, m_actions.services(), catalog, m_pickers,
                                        m_backend.input_access(),
                                        DesktopControls{[this] { m_main_thread->post([this] { quit(); }); },
                                                        [this](bool paused) { set_paused(paused); },
                                                        [this] { return std::exchange(m_tray_missing_notice, false); },
                                                        [this] { return m_backend.session_support(); },
                                                        [this] { return m_backend.enable_focus_extension(); }},
                                        m_backend.window_picker()});
    m_runner = std::make_unique<PageCommandRunner>(m_registry);
    if (m_settings_geometry)
        m_settings_geometry->write_with(
            [runner = m_runner.get()](std::function<void()> job) { runner->run_in_order(std::move(job)); });
    for (auto& [request, answer] : std::exchange(m_commands_before_start, {}))
        m_runner->run(std::move(request), std::move(answer));
}

void Desktop::install_tool_shortcuts() {
    // The scratchpad shortcut; a refused grab is reported and start-up goes on. A desktop that asks the user first
    // may refuse later: the settings page shows it, at once when it is open.
    auto on_refused = [state = m_state, events = m_events](std::string message) {
        commands::report_refused_shortcut(*state, message);
        events->emit("shortcut-refused", nullptr);
    };
    commands::start_tool_shortcut_registry(
        m_state, m_main_thread,
        m_backend.make_shortcut_registrar([this] { open_scratchpad_from_shortcut(); }, std::move(on_refused)),
        [runner = m_runner.get()](std::function<void()> job) { runner->run_in_order(std::move(job)); });
}

void Desktop::start_screen_corners() {
    // The corners follow display changes, one rebuild per burst of changes once they have settled.
    m_corner_windows = m_backend.make_corner_windows();
    if (auto corners = m_state->screen_corners.lock())
        **corners = screen_corners::ScreenCornersService(m_main_thread, m_corner_windows, m_backend.displays());
    m_display_monitor = std::make_shared<screen_corners::DisplayChangeMonitor>(
        [state = m_state] { commands::rebuild_screen_corners(*state); });
    m_corner_windows->watch_display_changes(
        [monitor = std::weak_ptr<screen_corners::DisplayChangeMonitor>(m_display_monitor)] {
            if (auto alive = monitor.lock())
                alive->notify();
        });
    // The configured corners, restored off the main thread: the service waits for the main thread's work.
    m_runner->run_in_background([state = m_state] { commands::restore_screen_corners(*state); });
}

void Desktop::start_pipeline() {
    // It reads the settings window's state through an atomic, so the capture path never waits for the main thread.
    m_input_source = m_backend.make_input_source([state = m_state] { return state->input_snapshot(); });
    try {
        m_pipeline = std::make_unique<pipeline::GesturePipeline>(pipeline::GesturePipelineSetup{
            m_state,
            *m_events,
            *m_overlay,
            m_actions.services(),
            *m_input_source,
            m_backend.click_replayer(),
            m_backend.application_focus(),
            [this](const std::optional<std::string>&, bool gesture_editing) {
                const MainWindow* window = m_settings_window.load();
                return gesture_editing && window && window->is_visible_and_active();
            },
        });
    } catch (const std::runtime_error& error) {
        // Without the pipeline no gesture can work, but the settings stay usable: say why, where the user looks.
        std::fprintf(stderr, "Vortixa: %s\n", error.what());
        m_state->add_startup_warning(std::string("Gestures are unavailable: ") + error.what());
    }
}

void Desktop::open_scratchpad_from_shortcut() {
    if (auto opened = scratchpad_window::open_from_app(*m_state, *m_scratchpad, *m_events); !opened)
        std::fprintf(stderr, "Vortixa could not open scratchpad: %s\n", opened.error().message.c_str());
}

void Desktop::set_paused(bool paused) {
    if (m_state->paused.exchange(paused) == paused)
        return;
    (void)m_tray->update(configured_language(*m_state), paused);
    if (paused)
        m_overlay->stop_screen_drawing();  // the highlighter must not outlive the pause
    m_events->emit("paused-changed", json::Json(paused));
}

void Desktop::check_for_a_tray_host() {
    // A tray of the windowing system's own, which the indicator falls back to.
    if (m_backend.has_embedding_tray()) {
        tray_host_found(true);
        return;
    }
    // A status-notifier host says so through the watcher on the session bus; no watcher is no host.
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_application));
    if (!bus) {
        tray_host_found(false);
        return;
    }
    g_dbus_connection_call(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, m_tray_query.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            linux_backend::GErrorSlot error;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
            if (!reply && g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;  // shutting down: the desktop may be gone
            bool found = false;
            if (reply) {
                GVariant* value = nullptr;
                g_variant_get(reply, "(v)", &value);
                found = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
                if (value)
                    g_variant_unref(value);
                g_variant_unref(reply);
            }
            static_cast<Desktop*>(data)->tray_host_found(found);
        },
        this);
}

void Desktop::tray_host_found(bool found) {
    if (found || m_stopping)
        return;
    std::fprintf(stderr,
                 "Vortixa found no system tray on this desktop: its icon cannot be shown. The settings window offers "
                 "Quit and Pause; \"vortixa --show\" opens it and \"vortixa --quit\" ends Vortixa.\n");
    m_tray_missing_notice = true;
    m_events->emit("tray-missing", nullptr);
}

void Desktop::on_tray_item(std::string_view id) {
    if (!m_windows) {
        // A choice made before start-up has made the windows: it runs once they are made.
        m_tray_items_before_windows.emplace_back(id);
        return;
    }
    if (id == "open") {
        m_main_window->reveal();
    } else if (id == "toggle_pause") {
        set_paused(!m_state->paused.load());  // the main thread is the only one that changes it
    } else if (id == "show_settings") {
        m_state->settings_requested = true;
        m_events->emit("open-settings", nullptr);
        m_main_window->reveal();
    } else if (id == "quit") {
        quit();
    }
}

struct RunContext {
    Desktop* desktop = nullptr;
    bool started = false;
};

/// The crash logger, first of all, writing beside the configuration when its folder is known.
void install_crash_logger_beside(const Result<std::filesystem::path>& config_path) {
    std::optional<std::filesystem::path> panic_log;
    if (config_path)
        panic_log = config_path->parent_path() / "panic.log";
    shell::install_crash_logger(panic_log);
}

/// Single instance: true when another instance runs, in which case running `application` with this launch's
/// command line hands it to that instance (it ends on "--quit", otherwise reveals its settings window) and this
/// launch ends with the status it answers, before it could load (and rewrite) the configuration the first instance
/// owns.
bool hand_over_to_the_first_instance(GtkApplication* application) {
    linux_backend::GErrorSlot register_error;
    if (!g_application_register(G_APPLICATION(application), nullptr, register_error.out())) {
        std::fprintf(stderr, "Vortixa could not register with the session bus: %s\n", register_error.message());
        return false;
    }
    return g_application_get_is_remote(G_APPLICATION(application));
}

/// The configuration (never fails: defaults and a warning at worst) and the application state over it; its saves
/// must never run on `main_thread`.
std::shared_ptr<shell::AppState> load_application_state(const Result<std::filesystem::path>& config_path,
                                                        GtkApplication* application, bool autostart_launch,
                                                        const std::shared_ptr<GlibMainThread>& main_thread) {
    auto startup = config::load_config_at(config_path, std::cerr);
    // A login launch keeps its windows hidden, so a configuration that was not loaded as written is told at once.
    if (autostart_launch && startup.warning && g_application_get_is_registered(G_APPLICATION(application)))
        notify_login_warning(G_APPLICATION(application), *startup.warning);
    shell::ConfigSaver save = [config_path, main_thread](const config::AppConfig& config) -> Result<void> {
        assert(!main_thread->is_current() && "a configuration save ran on the main thread");
        if (!config_path)
            return config_path.error();
        return config::save_config_to_path(config, *config_path);
    };
    return std::make_shared<shell::AppState>(std::move(startup.config), std::move(startup.warning), save);
}

}  // namespace

int run(int argc, char** argv, linux_backend::DesktopBackend& backend) {
    const auto config_path = config::config_path();
    install_crash_logger_beside(config_path);
    // Before the configuration is touched.
    shell::enforce_bundle_path_guard();
    const bool autostart_launch = shell::is_autostart_launch();

    // Without a display there is nothing to show and no pointer to listen to; GTK would end the process with
    // a bare warning on its first window, so say it plainly here.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n", backend.no_display_message().c_str());
        return 1;
    }
    backend.attach_to_display();

    auto owned_application = linux_backend::GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(VORTIXA_APP_ID, G_APPLICATION_HANDLES_COMMAND_LINE));
    GtkApplication* application = owned_application.get();
    char* program_only[] = {argv[0], nullptr};
    if (hand_over_to_the_first_instance(application))
        return g_application_run(G_APPLICATION(application), argc, argv);
    if (shell::instance_request(std::vector<std::string>(argv + 1, argv + argc)) == shell::InstanceRequest::Quit) {
        std::fprintf(stderr, "Vortixa is not running\n");
        return 1;
    }

    // Held for the whole run: vortixa-cli refuses to write a configuration this instance would save over. Without
    // it (a folder that cannot be made) Vortixa still runs, as it does when it cannot save.
    UniqueFd config_folder_hold;
    if (config_path) {
        auto held = config::hold_config_folder(*config_path);
        if (held)
            config_folder_hold = std::move(*held);
        else
            std::fprintf(stderr, "Vortixa could not lock its configuration folder: %s\n", held.error().message.c_str());
    }

    // Made here, on the main thread, so that the saver can tell it: saves hold the configuration lock across the
    // disk write and must never stall the main loop.
    auto main_thread = std::make_shared<GlibMainThread>();
    auto state = load_application_state(config_path, application, autostart_launch, main_thread);
    // The settings page says it once, beside any configuration warning.
    if (auto note = backend.session_note())
        state->add_startup_warning(std::move(*note));

    int status = 0;
    // Attached until the very end, so that a second signal during shut-down changes nothing.
    std::vector<linux_backend::SourceId> quit_signals;
    {
        Desktop desktop(state, main_thread, autostart_launch, backend);
        RunContext context{&desktop};
        // The first command line is this launch's own; every later one comes from a second launch.
        const linux_backend::SignalConnection command_line(
            application, "command-line",
            G_CALLBACK(+[](GApplication* app, GApplicationCommandLine* line, gpointer data) -> int {
                auto* run_context = static_cast<RunContext*>(data);
                if (!std::exchange(run_context->started, true)) {
                    g_application_hold(app);
                    run_context->desktop->setup(GTK_APPLICATION(app));
                    return 0;
                }
                int count = 0;
                gchar** argv_of_line = g_application_command_line_get_arguments(line, &count);
                const std::vector<std::string> second(argv_of_line + std::min(count, 1), argv_of_line + count);
                g_strfreev(argv_of_line);
                run_context->desktop->answer_second_launch(shell::instance_request(second));
                return 0;
            }),
            &context);
        for (int signal_number : {SIGINT, SIGTERM}) {
            quit_signals.emplace_back(g_unix_signal_add(
                signal_number,
                +[](gpointer app) -> gboolean {
                    g_application_quit(G_APPLICATION(app));
                    return G_SOURCE_CONTINUE;
                },
                application));
        }
        status = g_application_run(G_APPLICATION(application), 1, program_only);
        desktop.shut_down();
    }
    return status;
}

}  // namespace vortixa::linux_app
