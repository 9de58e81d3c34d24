#include "linux/evdev_backend.h"

#include "linux/compositor_focus/session_focus.h"
#include "linux/compositor_focus/shell_extension.h"
#include "linux/escape_hold.h"
#include "linux/evdev/crash_release.h"
#include "linux/evdev/device_monitor.h"
#include "linux/evdev/evdev_input_source.h"
#include "linux/evdev/input_access.h"
#include "linux/evdev/input_choice.h"
#include "linux/evdev/keyboard_shortcut_registrar.h"
#include "linux/evdev/uinput_key_sender.h"
#include "linux/gobject_ptr.h"
#include "linux/portal_shortcuts/portal_shortcut_registrar.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace vortixa::linux_backend {
namespace {

/// Whether the desktop's pointer readings run: from a stroke's first swallowed drag until its button comes up.
/// Shared by the listener thread's callback and the click replayer.
struct ReadingState {
    std::shared_ptr<PointerReadings> readings;  // null where the desktop gives none
    std::atomic<bool> started{false};
};

// The listener owns what `make_input_source` returns; the replayer and the shortcut keyboard share the source.
class SharedInputSource final : public input::MouseEventSource {
public:
    SharedInputSource(std::shared_ptr<evdev::EvdevInputSource> source, std::shared_ptr<ReadingState> reading)
        : m_source(std::move(source)), m_reading(std::move(reading)) {}
    Error listen(const input::MouseCallback& callback, std::stop_token stop) override {
        if (!m_reading->readings)
            return m_source->listen(callback, stop);
        // evdev gives only relative motion, which drifts from where the compositor puts the pointer when it
        // accelerates: while a stroke is drawn the desktop reports the pointer, and the stroke continues from there.
        const input::MouseCallback reading_callback = [this, &callback](const input::MouseEvent& event) {
            const bool swallowed = callback(event);
            using Kind = input::MouseEventKind;
            if ((event.kind == Kind::RightDragged || event.kind == Kind::MiddleDragged) && swallowed) {
                if (!m_reading->started.exchange(true))
                    m_reading->readings->start([source = m_source](Point at, std::uint32_t time) {
                        source->place_pointer({at.x, at.y}, time);
                    });
            } else if (event.kind == Kind::RightUp || event.kind == Kind::MiddleUp ||
                       event.kind == Kind::InputInterrupted) {
                if (m_reading->started.exchange(false))
                    m_reading->readings->stop({});
            }
            return swallowed;
        };
        auto error = m_source->listen(reading_callback, stop);
        if (m_reading->started.exchange(false))
            m_reading->readings->stop({});
        return error;
    }

private:
    std::shared_ptr<evdev::EvdevInputSource> m_source;
    std::shared_ptr<ReadingState> m_reading;
};

/// GNOME Shell's readings of the pointer, through the Vortixa extension: GNOME has no layer shell, and its XWayland
/// overlay gets no compositor positions (the extension lets the pointer through it).
class ShellPointerReadings final : public PointerReadings {
public:
    /// `focus`: the session's focus sources once they are made, else null (they are not made on the input path).
    explicit ShellPointerReadings(std::function<compositor_focus::SessionFocus*()> focus) : m_focus(std::move(focus)) {}
    void start(std::function<void(Point, std::uint32_t)> report) override {
        if (auto* focus = m_focus())
            focus->read_pointer(std::move(report));
    }
    // Nothing of Vortixa's takes the pointer for these readings: a click replayed at once reaches the window below.
    void stop(std::function<void()> then) override {
        if (auto* focus = m_focus())
            focus->stop_reading_pointer();
        if (then)
            then();
    }

private:
    std::function<compositor_focus::SessionFocus*()> m_focus;
};

class EvdevClickReplayer final : public input::ClickReplayer {
public:
    EvdevClickReplayer(std::shared_ptr<evdev::EvdevInputSource> source, std::shared_ptr<ReadingState> reading)
        : m_source(std::move(source)), m_reading(std::move(reading)) {}
    void replay_click(MouseButton button) override {
        // A stroke too small for a gesture is replayed as a click too; while the desktop's surface reads the
        // pointer the click would reach that surface, so it goes once the readings have ended.
        if (m_reading->readings && m_reading->started.exchange(false)) {
            m_reading->readings->stop([source = m_source, button] { source->replay_click(button); });
            return;
        }
        m_source->replay_click(button);
    }

private:
    std::shared_ptr<evdev::EvdevInputSource> m_source;
    std::shared_ptr<ReadingState> m_reading;
};

class EvdevShortcutKeys final : public ShortcutKeys {
public:
    explicit EvdevShortcutKeys(std::shared_ptr<const evdev::HeldModifiers> held)
        : m_sender({evdev::layout_names_from_environment(std::getenv), true, std::move(held), {}}) {}

    Result<void> send_shortcut(const actions::Shortcut& shortcut) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return make_error(ErrorCode::ShuttingDown, "Could not send shortcut: Vortixa is shutting down");
        }
        return m_sender.send_shortcut(shortcut);
    }
    void close() override {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }

private:
    evdev::UinputKeySender m_sender;
    std::mutex m_mutex;
    bool m_closed = false;
};

evdev::InputAccess current_access() {
    std::vector<std::string> nodes;
    if (auto monitor = evdev::DeviceMonitor::open())
        nodes = monitor->present();
    return evdev::check_input_access(nodes, std::filesystem::exists(evdev::kUinputRulePath));
}

// The settings page's permission check and request. Access to input devices is given by the system (the input
// group, the package's udev rule), never asked for from a running program: the request says what to do.
class EvdevInputAccess final : public InputAccess {
public:
    bool granted() const override { return current_access().granted(); }
    void request() override {
        const auto access = current_access();
        if (!access.granted())
            std::fprintf(stderr, "%s\n", access.message().c_str());
    }
};

bool in_wayland_session() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

// The chord is matched on the forwarding thread; the registrar's caller wants its presses on the main thread.
std::function<void()> on_main_thread(std::function<void()> job) {
    auto shared = std::make_shared<const std::function<void()>>(std::move(job));
    return [shared] {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                (**static_cast<std::shared_ptr<const std::function<void()>>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<const std::function<void()>>(shared),
            +[](gpointer data) { delete static_cast<std::shared_ptr<const std::function<void()>>*>(data); });
    };
}

std::string joined(const std::vector<std::string>& sentences) {
    std::string text;
    for (const auto& sentence : sentences) {
        if (sentence.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += sentence;
    }
    return text;
}

std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

class EvdevInputBackend final : public DesktopBackend {
public:
    explicit EvdevInputBackend(std::unique_ptr<DesktopBackend> session)
        : m_session(std::move(session)), m_wayland(in_wayland_session()) {
        m_reading->readings = m_session->pointer_readings();
        if (!m_reading->readings && m_wayland &&
            compositor_focus::desktop_from_environment(std::getenv) == compositor_focus::Desktop::Gnome)
            m_reading->readings = std::make_shared<ShellPointerReadings>([this] { return m_focus_ready.load(); });
    }

    std::string no_display_message() const override { return m_session->no_display_message(); }
    void attach_to_display() override {
        m_session->attach_to_display();
        // After the crash logger, whose handler runs next.
        evdev::install_crash_release();
    }
    bool has_embedding_tray() const override { return m_session->has_embedding_tray(); }
    std::optional<std::string> session_note() const override {
        // The session's own note is about input that XWayland cannot see; the mice come from the kernel now.
        const auto access = current_access();
        if (!m_wayland)
            return access.granted() ? std::nullopt : std::optional<std::string>(access.message());
        // What this Wayland session supports and what it lacks, each part one sentence.
        std::vector<std::string> findings;
        findings.push_back(access.granted() ? "Gestures reach every window: Vortixa reads the mice below the "
                                              "compositor."
                                            : access.message());
        findings.push_back(capitalized(session_focus().finding()) + ".");
        findings.push_back(shortcut_finding());
        for (auto& finding : m_session->session_findings())
            findings.push_back(std::move(finding));
        return "This Wayland session: " + joined(findings);
    }
    std::vector<std::string> session_findings() const override { return m_session->session_findings(); }
    SessionSupport session_support() const override {
        if (!m_wayland)
            return m_session->session_support();
        SessionSupport support;
        support.application_focus = session_focus().available();
        support.offers_focus_extension = session_focus().offers_shell_extension();
        support.shortcuts_reach_focused_window = !portal_shortcuts();
        return support;
    }
    Result<void> enable_focus_extension() override {
        if (!m_wayland)
            return m_session->enable_focus_extension();
        auto enabled = compositor_focus::enable_shell_extension();
        // The settings page asks again what the session supports once this returns, and the extension's first
        // report comes a moment after the shell has enabled it: without waiting the page went on saying that
        // exclusions are unavailable.
        constexpr auto kFirstReportLimit = std::chrono::milliseconds(3000);
        if (enabled)
            session_focus().wait_until_available(kFirstReportLimit);
        return enabled;
    }

    std::unique_ptr<input::MouseEventSource> make_input_source(
        std::function<std::shared_ptr<const input::InputSnapshot>()>) override {
        follow_desktop_bounds();
        // A display that comes, goes or moves changes where the pointer can go.
        m_display_signals.clear();
        if (GdkScreen* screen = gdk_screen_get_default())
            m_display_signals.emplace_back(screen, "monitors-changed", G_CALLBACK(+[](GdkScreen*, gpointer data) {
                                               static_cast<EvdevInputBackend*>(data)->follow_desktop_bounds();
                                           }),
                                           this);
        if (GdkDisplay* display = gdk_display_get_default()) {
            for (const char* signal : {"monitor-added", "monitor-removed"})
                m_display_signals.emplace_back(display, signal,
                                               G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer data) {
                                                   static_cast<EvdevInputBackend*>(data)->follow_desktop_bounds();
                                               }),
                                               this);
        }
        if (auto pointer = m_session->displays().pointer_location())
            m_source->place_pointer({pointer->x, pointer->y});
        return std::make_unique<SharedInputSource>(m_source, m_reading);
    }
    std::shared_ptr<input::ClickReplayer> click_replayer() override {
        return std::make_shared<EvdevClickReplayer>(m_source, m_reading);
    }
    std::unique_ptr<ShortcutKeys> make_shortcut_keys() override {
        return std::make_unique<EvdevShortcutKeys>(m_source->held_modifiers());
    }

    std::shared_ptr<const platform::ApplicationFocus> application_focus() override {
        // XWayland sees only its own windows' focus; in a Wayland session the compositor tells.
        if (m_wayland)
            return session_focus().focus();
        return m_session->application_focus();
    }
    std::unique_ptr<tool_shortcuts::ShortcutRegistrar> make_shortcut_registrar(
        std::function<void()> on_press, std::function<void(std::string)> on_refused) override {
        if (!m_wayland)
            return m_session->make_shortcut_registrar(std::move(on_press), std::move(on_refused));
        if (portal_shortcuts())
            return std::make_unique<portal_shortcuts::PortalShortcutRegistrar>(std::move(on_press),
                                                                               std::move(on_refused));
        return std::make_unique<evdev::KeyboardShortcutRegistrar>(
            m_source->shortcut_chords(), on_main_thread(std::move(on_press)),
            evdev::KeyboardShortcutRegistrar::Options{evdev::layout_names_from_environment(std::getenv), true});
    }
    DisplayQuery& displays() override { return m_session->displays(); }
    std::shared_ptr<CornerWindows> make_corner_windows() override { return m_session->make_corner_windows(); }
    WindowServices& windows() override { return m_session->windows(); }
    InputAccess& input_access() override { return m_access; }
    // The readings are this layer's now.
    std::shared_ptr<PointerReadings> pointer_readings() override { return nullptr; }
    // The keyboards are read, never grabbed: Escape leaves screen drawing and still reaches the focused window.
    DrawingModeEscape* drawing_mode_escape() override { return m_escape_hold.get(); }
    // Which window a click lands on is the session's to tell, not the input devices'.
    WindowPicker* window_picker() override { return m_session->window_picker(); }

private:
    // Made at its first use (the start-up note, the pipeline's start).
    compositor_focus::SessionFocus& session_focus() const {
        std::call_once(m_focus_made, [this] {
            m_focus = std::make_unique<compositor_focus::SessionFocus>(
                compositor_focus::desktop_from_environment(std::getenv));
            m_focus_ready.store(m_focus.get());
        });
        return *m_focus;
    }
    // Asked once (the start-up note comes first); the portal is started by the bus if it is installed.
    bool portal_shortcuts() const {
        std::call_once(m_portal_asked, [this] {
            m_portal = portal_shortcuts::portal_offers_global_shortcuts(nullptr, std::chrono::milliseconds(2000));
        });
        return m_portal;
    }
    std::string shortcut_finding() const {
        if (portal_shortcuts())
            return "The scratchpad shortcut goes through the desktop's global shortcuts, which may ask you to "
                   "confirm it.";
        return "The scratchpad shortcut is read from the keyboards, so its keys also reach the focused "
               "application.";
    }

    /// The followed pointer stays inside the displays there are now. Main thread.
    void follow_desktop_bounds() {
        if (auto displays = m_session->displays().displays()) {
            if (const auto desktop = desktop_bounds(*displays))
                m_source->set_desktop_bounds(evdev::RelativePointer::Bounds{
                    desktop->x, desktop->y, desktop->x + desktop->width, desktop->y + desktop->height});
        }
    }

    std::unique_ptr<DesktopBackend> m_session;
    const bool m_wayland;
    mutable std::once_flag m_portal_asked;
    mutable bool m_portal = false;
    mutable std::once_flag m_focus_made;
    mutable std::unique_ptr<compositor_focus::SessionFocus> m_focus;
    /// `m_focus` once made, for the input path, which never makes it.
    mutable std::atomic<compositor_focus::SessionFocus*> m_focus_ready{nullptr};
    std::shared_ptr<ReadingState> m_reading = std::make_shared<ReadingState>();
    std::shared_ptr<EscapeHold> m_escape_hold = std::make_shared<EscapeHold>();
    std::shared_ptr<evdev::EvdevInputSource> m_source = std::make_shared<evdev::EvdevInputSource>(source_options());

    evdev::EvdevInputSource::Options source_options() const {
        evdev::EvdevInputSource::Options options;
        options.escape_outside_stroke = [hold = m_escape_hold] { hold->pressed(); };
        return options;
    }
    EvdevInputAccess m_access;
    std::vector<SignalConnection> m_display_signals;
};

}  // namespace

std::unique_ptr<DesktopBackend> with_evdev_input(std::unique_ptr<DesktopBackend> session) {
    return std::make_unique<EvdevInputBackend>(std::move(session));
}

bool session_uses_evdev_input() {
    const auto choice = evdev::choose_input(std::getenv);
    if (choice.warning)
        std::fprintf(stderr, "%s\n", choice.warning->c_str());
    return choice.evdev;
}

}  // namespace vortixa::linux_backend
