#include "linux/wayland/wayland_backend.h"

#include "linux/wayland/layer_shell_corners.h"
#include "linux/wayland/layer_shell_windows.h"
#include "linux/wayland/wayland_displays.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>

namespace vortixa::linux_backend {
namespace {

constexpr char kShortcutsUnavailable[] = "Global shortcuts are not available on this Wayland desktop";

/// The tool shortcuts' registrar where the desktop offers no way to register a global shortcut: every
/// registration is refused with the reason, which the settings page shows.
class UnavailableShortcutRegistrar final : public tool_shortcuts::ShortcutRegistrar {
public:
    Result<void> register_shortcut(const std::string&) override {
        return make_error(ErrorCode::Unavailable, kShortcutsUnavailable);
    }
    Result<void> unregister_shortcut(const std::string&) override { return {}; }
};

/// The input layer decides about the mice; without it (the backend alone) nothing reaches the pipeline.
class NoInputSource final : public input::MouseEventSource {
public:
    Error listen(const input::MouseCallback&, std::stop_token) override {
        return make_error(ErrorCode::Unavailable, "the Wayland backend reads no input of its own");
    }
};

class NoClickReplayer final : public input::ClickReplayer {
public:
    void replay_click(MouseButton) override {}
};

class NoShortcutKeys final : public ShortcutKeys {
public:
    Result<void> send_shortcut(const actions::Shortcut&) override {
        return make_error(ErrorCode::Unavailable, "Could not send shortcut: no keyboard to type it");
    }
    void close() override {}
};

class GrantedAccess final : public InputAccess {
public:
    bool granted() const override { return true; }
    void request() override {}
};

/// Hands the overlay's readings from the listener thread to the main thread and back. Shared with the jobs it
/// posts, so a job that runs after the backend went finds nothing to do.
class OverlayPointerReadings final : public PointerReadings,
                                     public std::enable_shared_from_this<OverlayPointerReadings> {
public:
    explicit OverlayPointerReadings(LayerShellWindows& windows) : m_windows(&windows) {}

    void start(std::function<void(Point, std::uint32_t)> report) override {
        post([report = std::move(report)](LayerShellWindows& windows) mutable {
            windows.read_pointer(std::move(report));
        });
    }
    void stop(std::function<void()> then) override {
        post([then = std::move(then)](LayerShellWindows& windows) mutable {
            windows.stop_reading_pointer(std::move(then));
        });
    }
    /// Main thread, when the backend goes.
    void detach() {
        std::lock_guard lock(m_mutex);
        m_windows = nullptr;
    }

private:
    void post(std::function<void(LayerShellWindows&)> run) {
        struct Job {
            std::shared_ptr<OverlayPointerReadings> self;
            std::function<void(LayerShellWindows&)> run;
        };
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                auto* job = static_cast<Job*>(data);
                LayerShellWindows* windows = nullptr;
                {
                    std::lock_guard lock(job->self->m_mutex);
                    windows = job->self->m_windows;
                }
                if (windows)
                    job->run(*windows);
                return G_SOURCE_REMOVE;
            },
            new Job{shared_from_this(), std::move(run)}, +[](gpointer data) { delete static_cast<Job*>(data); });
    }

    std::mutex m_mutex;
    LayerShellWindows* m_windows;  // main thread's; under m_mutex
};

class WaylandBackend final : public DesktopBackend {
public:
    WaylandBackend() {
        // Before GTK opens its display: its windows go on the compositor itself, where layer shell makes them.
        gdk_set_allowed_backends("wayland");
    }
    ~WaylandBackend() override { m_readings->detach(); }

    std::string no_display_message() const override {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        return std::string("Vortixa could not open the Wayland display ") +
               (display && *display ? display : "(WAYLAND_DISPLAY is not set)");
    }
    // GDK ends the program itself when the compositor's connection is lost.
    void attach_to_display() override {}
    // Only ever under the evdev input layer, whose note says what input, focus and shortcuts this session has.
    std::optional<std::string> session_note() const override { return std::nullopt; }
    std::vector<std::string> session_findings() const override {
        return {
            "The trail, the card and the screen corners are drawn on the compositor's overlay layer, over every "
            "window and panel."};
    }
    // No XEmbed tray on Wayland: a status-notifier host or nothing.
    bool has_embedding_tray() const override { return false; }

    std::unique_ptr<input::MouseEventSource> make_input_source(
        std::function<std::shared_ptr<const input::InputSnapshot>()>) override {
        return std::make_unique<NoInputSource>();
    }
    std::shared_ptr<input::ClickReplayer> click_replayer() override { return std::make_shared<NoClickReplayer>(); }
    std::unique_ptr<ShortcutKeys> make_shortcut_keys() override { return std::make_unique<NoShortcutKeys>(); }
    std::shared_ptr<const platform::ApplicationFocus> application_focus() override { return m_focus; }
    std::unique_ptr<tool_shortcuts::ShortcutRegistrar> make_shortcut_registrar(
        std::function<void()>, std::function<void(std::string)>) override {
        return std::make_unique<UnavailableShortcutRegistrar>();
    }
    DisplayQuery& displays() override { return m_displays; }
    std::shared_ptr<CornerWindows> make_corner_windows() override { return std::make_shared<LayerShellCorners>(); }
    WindowServices& windows() override { return m_windows; }
    InputAccess& input_access() override { return m_access; }
    std::shared_ptr<PointerReadings> pointer_readings() override { return m_readings; }

private:
    LayerShellWindows m_windows;
    WaylandDisplays m_displays{m_windows};
    std::shared_ptr<OverlayPointerReadings> m_readings = std::make_shared<OverlayPointerReadings>(m_windows);
    std::shared_ptr<const platform::ApplicationFocus> m_focus = std::make_shared<platform::UnknownApplicationFocus>();
    GrantedAccess m_access;
};

}  // namespace

std::unique_ptr<DesktopBackend> make_wayland_backend() { return std::make_unique<WaylandBackend>(); }

}  // namespace vortixa::linux_backend
