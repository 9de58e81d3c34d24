#include "linux/evdev_backend.h"

#include "linux/evdev/crash_release.h"
#include "linux/evdev/device_monitor.h"
#include "linux/evdev/evdev_input_source.h"
#include "linux/evdev/input_access.h"
#include "linux/evdev/input_choice.h"
#include "linux/evdev/uinput_key_sender.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace vortixa::linux_backend {
namespace {

// The listener owns what `make_input_source` returns; the replayer and the shortcut keyboard share the source.
class SharedInputSource final : public input::MouseEventSource {
public:
    explicit SharedInputSource(std::shared_ptr<evdev::EvdevInputSource> source) : m_source(std::move(source)) {}
    Error listen(const input::MouseCallback& callback, std::stop_token stop) override {
        return m_source->listen(callback, stop);
    }

private:
    std::shared_ptr<evdev::EvdevInputSource> m_source;
};

class EvdevClickReplayer final : public input::ClickReplayer {
public:
    explicit EvdevClickReplayer(std::shared_ptr<evdev::EvdevInputSource> source) : m_source(std::move(source)) {}
    void replay_click(MouseButton button) override { m_source->replay_click(button); }

private:
    std::shared_ptr<evdev::EvdevInputSource> m_source;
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

class EvdevInputBackend final : public DesktopBackend {
public:
    explicit EvdevInputBackend(std::unique_ptr<DesktopBackend> session) : m_session(std::move(session)) {}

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
        if (!access.granted())
            return access.message();
        return std::nullopt;
    }

    std::unique_ptr<input::MouseEventSource> make_input_source(
        std::function<std::shared_ptr<const input::InputSnapshot>()>) override {
        if (auto displays = m_session->displays().displays()) {
            if (const auto desktop = desktop_bounds(*displays))
                m_source->set_desktop_bounds(evdev::RelativePointer::Bounds{
                    desktop->x, desktop->y, desktop->x + desktop->width, desktop->y + desktop->height});
        }
        if (auto pointer = m_session->displays().pointer_location())
            m_source->place_pointer({pointer->x, pointer->y});
        return std::make_unique<SharedInputSource>(m_source);
    }
    std::shared_ptr<input::ClickReplayer> click_replayer() override {
        return std::make_shared<EvdevClickReplayer>(m_source);
    }
    std::unique_ptr<ShortcutKeys> make_shortcut_keys() override {
        return std::make_unique<EvdevShortcutKeys>(m_source->held_modifiers());
    }

    std::shared_ptr<const platform::ApplicationFocus> application_focus() override {
        return m_session->application_focus();
    }
    std::unique_ptr<tool_shortcuts::ShortcutRegistrar> make_shortcut_registrar(
        std::function<void()> on_press) override {
        return m_session->make_shortcut_registrar(std::move(on_press));
    }
    DisplayQuery& displays() override { return m_session->displays(); }
    std::shared_ptr<CornerWindows> make_corner_windows() override { return m_session->make_corner_windows(); }
    WindowServices& windows() override { return m_session->windows(); }
    InputAccess& input_access() override { return m_access; }

private:
    std::unique_ptr<DesktopBackend> m_session;
    std::shared_ptr<evdev::EvdevInputSource> m_source = std::make_shared<evdev::EvdevInputSource>();
    EvdevInputAccess m_access;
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
