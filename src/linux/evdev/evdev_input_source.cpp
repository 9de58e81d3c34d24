#include "linux/evdev/evdev_input_source.h"

#include "common/unique_fd.h"
#include "linux/evdev/device_classification.h"
#include "linux/evdev/device_monitor.h"
#include "linux/evdev/evdev_devices.h"
#include "linux/evdev/input_access.h"
#include "linux/evdev/modifier_keys.h"
#include "linux/evdev/pass_through.h"

#include <linux/input.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace vortixa::evdev {

namespace {

void write_wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

void drain_wake(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
}

}  // namespace

/// One pass of the pass-through: its devices, its epoll set, its watchdog. Forwarding thread only, but for the
/// grab table the watchdog shares under its own lock.
class EvdevInputSource::Session {
public:
    Session(EvdevInputSource& owner, const input::MouseCallback& callback)
        : m_owner(owner),
          m_pass(callback),
          m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
          m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    ~Session() {
        m_watchdog = {};  // joined before the devices it looks at go
        for (auto& [id, device] : m_devices) {
            if (device->twin) {
                device->twin->write(m_pass.release_all(id));
                device->twin->release_everything();
            }
            device->physical.ungrab();
        }
        m_owner.m_held->publish({});
    }

    Error run(std::stop_token stop) {
        if (!m_epoll.valid() || !m_wake.valid())
            return make_error(ErrorCode::System, "cannot wait for input devices");
        auto monitor = DeviceMonitor::open();
        if (!monitor)
            return make_error(ErrorCode::Unavailable, monitor.error().message);
        m_monitor.emplace(std::move(monitor.value()));
        const auto access = check_input_access(m_monitor->present(), std::filesystem::exists(kUinputRulePath));
        if (!access.granted())
            return make_error(ErrorCode::Unavailable, access.message());

        watch(m_wake.get());
        watch(m_monitor->fd());
        for (const auto& node : m_monitor->present())
            add_device(node);
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_wake_fd = m_wake.get();
            m_owner.m_bounds_changed = true;  // a new pass starts from the bounds as they are
            // A click asked for between passes belongs to a press that pass has long let go.
            m_owner.m_replays.clear();
        }
        take_requests();
        std::stop_callback wake_on_stop(stop, [this] { write_wake(m_wake.get()); });
        m_watchdog = std::jthread([this](std::stop_token watchdog_stop) { watch_forwarding(watchdog_stop); });

        Error reason = make_error("stopped");
        epoll_event events[16];
        while (!stop.stop_requested()) {
            const int count = ::epoll_wait(m_epoll.get(), events, 16, reopen_timeout_ms());
            m_progress.fetch_add(1);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                reason = make_error(ErrorCode::System, "cannot wait for input devices");
                break;
            }
            if (m_released.load())
                take_back();
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_wake.get()) {
                    drain_wake(fd);
                    take_requests();
                } else if (fd == m_monitor->fd()) {
                    while (auto change = m_monitor->next()) {
                        m_reopen.erase(change->node);
                        if (change->kind == DeviceMonitor::Change::Kind::Added)
                            add_device(change->node);
                        else
                            remove_device(change->node);
                    }
                } else {
                    read_device(fd);
                }
            }
            handle_read_ahead();
            reopen_due();
            m_progress.fetch_add(1);
        }
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_wake_fd = -1;
        }
        return reason;
    }

private:
    struct TimedFrame {
        std::chrono::microseconds time;
        Frame frame;
    };
    struct Device {
        PhysicalDevice physical;
        DeviceRole role;
        std::optional<VirtualDevice> twin;
        /// Another program holds it: closed once nothing is reading it any more.
        bool abandoned = false;
        /// A keyboard's frames read to catch up for a mouse's press that came after the press: handled next.
        std::deque<TimedFrame> read_ahead{};
    };

    void report(const std::string& line) {
        if (m_owner.m_options.report)
            m_owner.m_options.report(line);
        else
            std::fprintf(stderr, "Vortixa: %s\n", line.c_str());
    }

    void watch(int fd) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd, &event);
    }

    void add_device(const std::string& node) {
        for (const auto& [id, device] : m_devices)
            if (device->physical.path() == node)
                return;
        auto physical = PhysicalDevice::open(node);
        if (!physical) {
            // Gone already is nothing to tell, and neither are our own virtual devices (the system's rules may
            // keep them from their maker); another device the system refuses would silently lose what it sends.
            if (physical.error().code != ErrorCode::NotFound && !m_unreadable.contains(node)) {
                const auto identity = m_monitor->identity_of(node);
                if (!is_own_virtual_device(identity)) {
                    m_unreadable.insert(node);
                    report(unreadable_device_problem(identity.name, physical.error().message));
                }
            }
            return;
        }
        const DeviceRole role = classify_device(physical->capabilities());
        if (role == DeviceRole::Ignored)
            return;
        auto device = std::make_unique<Device>(Device{std::move(physical.value()), role, std::nullopt});
        if (role == DeviceRole::Pointer) {
            auto twin = VirtualDevice::twin_of(device->physical);
            if (!twin) {
                report("cannot pass " + device->physical.capabilities().name + " through: " + twin.error().message);
                return;
            }
            device->twin.emplace(std::move(twin.value()));
        }
        const int id = device->physical.fd();
        watch(id);
        Device& added = *device;
        m_devices.emplace(id, std::move(device));
        if (role == DeviceRole::Pointer && !added.physical.any_key_down())
            take(id, added);
        sweep();
    }

    // Grabs a mouse and starts passing it through; a mouse another program holds is left alone for good (closed
    // by `sweep`, since the caller may be reading it or walking the devices).
    void take(int id, Device& device) {
        auto grabbed = device.physical.grab();
        if (!grabbed) {
            report("leaves " + device.physical.capabilities().name + " (" + device.physical.path() +
                   ") alone: " + grabbed.error().message + "; gestures do not start from it");
            device.abandoned = true;
            return;
        }
        m_pass.add_device(id, device.physical.wheel());
        std::lock_guard lock(m_grab_mutex);
        m_grabbed[id] = &*device.twin;
    }

    void sweep() {
        std::vector<int> abandoned;
        for (const auto& [id, device] : m_devices)
            if (device->abandoned)
                abandoned.push_back(id);
        for (const int id : abandoned)
            forget(id);
    }

    void forget(int id) {
        ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, id, nullptr);
        {
            std::lock_guard lock(m_grab_mutex);
            m_grabbed.erase(id);
        }
        m_devices.erase(id);
    }

    void remove_device(const std::string& node) {
        for (const auto& [id, device] : m_devices) {
            if (device->physical.path() == node) {
                remove(id);
                return;
            }
        }
    }

    void remove(int id) {
        const auto found = m_devices.find(id);
        if (found == m_devices.end())
            return;
        Device& device = *found->second;
        if (device.role == DeviceRole::Keyboard) {
            m_modifiers.remove_device(id);
            m_owner.m_held->publish(m_modifiers.held());
        } else if (device.twin) {
            device.twin->write(m_pass.remove_device(id));
        }
        forget(id);
    }

    void read_device(int id) {
        const auto found = m_devices.find(id);
        if (found == m_devices.end())
            return;
        Device& device = *found->second;
        handle_read_ahead(id, device, std::chrono::microseconds::max());
        const auto status = device.physical.read([&](const Frame& frame) {
            if (!device.abandoned)
                handle_frame(id, device, frame);
        });
        if (status == PhysicalDevice::ReadStatus::Gone) {
            const std::string node = device.physical.path();
            remove(id);
            reopen_later(node);
        } else {
            sweep();
        }
    }

    // A read error on a node that is still there is no unplug: its descriptor was revoked, or its driver reset
    // across a resume. Its grab is gone with it, so the mouse would reach the compositor untouched until it was
    // plugged in again; it is opened and taken again instead, at once the first time and then at most once a
    // second while the errors go on. A node that went away comes back, if ever, through the monitor.
    void reopen_later(const std::string& node) {
        if (!std::filesystem::exists(node))
            return;
        const auto now = Clock::now();
        const auto last = m_reopened_at.find(node);
        const bool recent = last != m_reopened_at.end() && now - last->second < kReopenInterval;
        m_reopen[node] = recent ? last->second + kReopenInterval : now;
    }

    int reopen_timeout_ms() const {
        if (m_reopen.empty())
            return -1;
        auto due = Clock::time_point::max();
        for (const auto& [node, at] : m_reopen)
            due = std::min(due, at);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, kReopenInterval.count()));
    }

    void reopen_due() {
        const auto now = Clock::now();
        std::vector<std::string> due;
        for (const auto& [node, at] : m_reopen)
            if (at <= now)
                due.push_back(node);
        for (const auto& node : due) {
            m_reopen.erase(node);
            if (!std::filesystem::exists(node))
                continue;
            m_reopened_at[node] = now;
            report("opens " + node + " again after a read error");
            add_device(node);
        }
    }

    void handle_frame(int id, Device& device, const Frame& frame) {
        bool keys_changed = false;
        bool escape = false;
        for (const auto& event : frame) {
            if (event.type != EV_KEY)
                continue;
            if (ModifierKeys::is_modifier(event.code)) {
                m_modifiers.key(id, event.code, event.value);
                keys_changed = true;
            }
            escape = escape || (event.code == KEY_ESC && event.value == 1);
            if (event.value == 1 && device.role == DeviceRole::Keyboard)
                m_owner.m_chords->press(event.code, m_modifiers.flags());
        }
        if (keys_changed)
            m_owner.m_held->publish(m_modifiers.held());
        if (escape && m_pass.capturing())
            m_pass.escape(m_modifiers.flags());
        else if (escape && m_owner.m_options.escape_outside_stroke)
            m_owner.m_options.escape_outside_stroke();
        if (device.role != DeviceRole::Pointer)
            return;
        if (!device.physical.grabbed()) {
            // Not ours yet: the compositor has these events; take the mouse once it has nothing down.
            if (!m_released.load() && !device.physical.any_key_down())
                take(id, device);
            return;
        }
        if (has_press(frame))
            catch_up_keyboards(device.physical.frame_time());
        device.twin->write(m_pass.forward(id, frame, m_modifiers.flags()));
        take_requests();
    }

    static bool has_press(const Frame& frame) {
        return std::any_of(frame.begin(), frame.end(),
                           [](const InputEvent& event) { return event.type == EV_KEY && event.value == 1; });
    }

    // A press is read with the modifiers the keyboards had at its moment. This thread reads each ready device to
    // its end, so after a stall, or while a mouse keeps sending, it reaches a press before the Shift the keyboard
    // sent ahead of it: the keyboards are read up to the press's time first. What they sent after it waits in
    // `read_ahead` for its turn, after the press (a Shift let go just after the button would otherwise unmake it).
    void catch_up_keyboards(std::chrono::microseconds press_time) {
        for (auto& [id, device] : m_devices) {
            if (device->role != DeviceRole::Keyboard)
                continue;
            Device& keyboard = *device;
            // A keyboard that fails here is read again through epoll, which reports its error, and removed then.
            keyboard.physical.read([&keyboard](const Frame& frame) {
                keyboard.read_ahead.push_back({keyboard.physical.frame_time(), frame});
            });
            handle_read_ahead(id, keyboard, press_time);
        }
    }

    void handle_read_ahead(int id, Device& device, std::chrono::microseconds until) {
        while (!device.read_ahead.empty() && device.read_ahead.front().time <= until) {
            const Frame frame = std::move(device.read_ahead.front().frame);
            device.read_ahead.pop_front();
            handle_frame(id, device, frame);
        }
    }

    // After the frames read in one round: epoll does not wake for what was read already.
    void handle_read_ahead() {
        for (auto& [id, device] : m_devices)
            handle_read_ahead(id, *device, std::chrono::microseconds::max());
    }

    void take_requests() {
        std::vector<std::uint16_t> replays;
        std::optional<std::pair<gesture::GesturePoint, std::optional<std::uint32_t>>> placed;
        std::optional<std::optional<RelativePointer::Bounds>> bounds;
        {
            std::lock_guard lock(m_owner.m_mutex);
            replays.swap(m_owner.m_replays);
            placed = std::exchange(m_owner.m_placed, std::nullopt);
            if (std::exchange(m_owner.m_bounds_changed, false))
                bounds = m_owner.m_bounds;
        }
        if (bounds)
            m_pass.pointer().set_bounds(*bounds);
        if (placed && placed->second)
            m_pass.pointer().place_at(placed->first, *placed->second);
        else if (placed)
            m_pass.pointer().place(placed->first);
        for (const auto button : replays) {
            for (const auto& emission : m_pass.replay(button)) {
                const auto found = m_devices.find(emission.device);
                if (found != m_devices.end() && found->second->twin)
                    found->second->twin->write(emission.frame);
            }
        }
    }

    // Back from a stall the watchdog ended: what came in meanwhile reached the compositor directly, so it is
    // dropped; the gesture, if any, is over; the mice are taken again once they have nothing down.
    void take_back() {
        for (auto& [id, device] : m_devices) {
            if (device->role != DeviceRole::Pointer)
                continue;
            device->physical.ungrab();
            device->physical.read([](const Frame&) {});
        }
        m_pass.interrupt(kInterruptionWatchdog);
        {
            std::lock_guard lock(m_grab_mutex);
            m_grabbed.clear();
        }
        m_released.store(false);
        for (auto& [id, device] : m_devices)
            if (device->role == DeviceRole::Pointer && !device->physical.any_key_down())
                take(id, *device);
        sweep();
        report("input forwarding is back; the mice are passed through again");
    }

    // The watchdog's thread: input waiting on a grabbed mouse while the forwarding thread has not come round for
    // the limit means the pointer is frozen; letting the grabs go gives the mice back to the compositor.
    void watch_forwarding(std::stop_token stop) {
        const auto limit = m_owner.m_options.watchdog_limit;
        const auto tick = std::max(limit / 4, std::chrono::milliseconds(1));
        std::mutex sleep_mutex;
        std::condition_variable_any sleeper;
        // When input was first seen waiting without progress; none (max) while nothing waits.
        constexpr auto kNotWaiting = std::chrono::steady_clock::time_point::max();
        auto waiting_since = kNotWaiting;
        std::uint64_t seen_progress = m_progress.load();
        while (!stop.stop_requested()) {
            {
                std::unique_lock lock(sleep_mutex);
                sleeper.wait_for(lock, stop, tick, [] { return false; });
            }
            const std::uint64_t progress = m_progress.load();
            if (progress != seen_progress || m_released.load()) {
                seen_progress = progress;
                waiting_since = kNotWaiting;
                continue;
            }
            std::unique_lock lock(m_grab_mutex, std::try_to_lock);
            if (!lock.owns_lock())
                continue;
            bool input_waiting = false;
            for (const auto& [fd, twin] : m_grabbed) {
                pollfd check{fd, POLLIN, 0};
                input_waiting = input_waiting || (::poll(&check, 1, 0) == 1 && (check.revents & POLLIN));
            }
            if (!input_waiting) {
                waiting_since = kNotWaiting;
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            if (waiting_since == kNotWaiting)
                waiting_since = now;
            if (now - waiting_since < limit)
                continue;
            for (const auto& [fd, twin] : m_grabbed) {
                ::ioctl(fd, EVIOCGRAB, 0);
                twin->release_everything();
            }
            m_released.store(true);
            waiting_since = kNotWaiting;
            lock.unlock();
            report("input forwarding stalled; the mice were let go until it recovers");
        }
    }

    EvdevInputSource& m_owner;
    PassThrough m_pass;
    ModifierKeys m_modifiers;
    UniqueFd m_epoll;
    UniqueFd m_wake;
    std::optional<DeviceMonitor> m_monitor;
    std::map<int, std::unique_ptr<Device>> m_devices;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kReopenInterval{1000};
    std::map<std::string, Clock::time_point> m_reopen;       // nodes to open again after a read error, and when
    std::map<std::string, Clock::time_point> m_reopened_at;  // when each was last opened again
    std::set<std::string> m_unreadable;                      // nodes reported as refused, each told once

    std::atomic<std::uint64_t> m_progress{0};
    std::atomic<bool> m_released{false};
    std::mutex m_grab_mutex;
    std::map<int, VirtualDevice*> m_grabbed;  // physical fd -> its twin, for the watchdog
    std::jthread m_watchdog;
};

EvdevInputSource::EvdevInputSource() : EvdevInputSource(Options{}) {}
EvdevInputSource::EvdevInputSource(Options options) : m_options(std::move(options)) {}
EvdevInputSource::~EvdevInputSource() = default;

Error EvdevInputSource::listen(const input::MouseCallback& callback, std::stop_token stop) {
    Session session(*this, callback);
    return session.run(stop);
}

void EvdevInputSource::replay_click(MouseButton button) {
    std::lock_guard lock(m_mutex);
    m_replays.push_back(button == MouseButton::Middle    ? BTN_MIDDLE
                        : button == MouseButton::Left    ? BTN_LEFT
                        : button == MouseButton::Back    ? BTN_SIDE
                        : button == MouseButton::Forward ? BTN_EXTRA
                                                         : BTN_RIGHT);
    if (m_wake_fd >= 0)
        write_wake(m_wake_fd);
}

void EvdevInputSource::place_pointer(gesture::GesturePoint at, std::optional<std::uint32_t> time) {
    std::lock_guard lock(m_mutex);
    m_placed = std::pair(at, time);
    if (m_wake_fd >= 0)
        write_wake(m_wake_fd);
}

void EvdevInputSource::set_desktop_bounds(std::optional<RelativePointer::Bounds> bounds) {
    std::lock_guard lock(m_mutex);
    m_bounds = bounds;
    m_bounds_changed = true;
    if (m_wake_fd >= 0)
        write_wake(m_wake_fd);
}

}  // namespace vortixa::evdev
