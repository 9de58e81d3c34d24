/*
 * Lists input event nodes and follows their arrival and removal through one udev context. `open`
 * starts the monitor before it returns, so a device plugged in around a later `present` call is
 * not missed, though it may show up both in that list and as an `Added` change. Callers poll `fd`
 * and then call `next` until it returns none. `identity_of` looks a node up in udev by its name,
 * so it needs no permission to open the device.
 */
#include "linux/evdev/device_monitor.h"

#include <libudev.h>

#include <cstring>

namespace vortixa::evdev {

namespace {

// The 16 is the length of the prefix: "/dev/input/event3" passes, "/dev/input/mouse0" does not.
// Null is expected, since the input subsystem also holds devices without a node.
bool is_event_node(const char* node) { return node && std::strncmp(node, "/dev/input/event", 16) == 0; }

}  // namespace

void DeviceMonitor::UdevFree::operator()(udev* handle) const { udev_unref(handle); }
void DeviceMonitor::MonitorFree::operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }

DeviceMonitor::DeviceMonitor(std::unique_ptr<udev, UdevFree> handle, std::unique_ptr<udev_monitor, MonitorFree> monitor)
    : m_udev(std::move(handle)), m_monitor(std::move(monitor)) {}

Result<DeviceMonitor> DeviceMonitor::open() {
    std::unique_ptr<udev, UdevFree> handle(udev_new());
    if (!handle)
        return make_error("libudev is not available");
    std::unique_ptr<udev_monitor, MonitorFree> monitor(udev_monitor_new_from_netlink(handle.get(), "udev"));
    // The filter is set before receiving starts, so events of other subsystems do not get queued.
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0)
        return make_error("cannot watch for input devices through udev");
    return DeviceMonitor(std::move(handle), std::move(monitor));
}

std::vector<std::string> DeviceMonitor::present() const {
    std::vector<std::string> nodes;
    udev_enumerate* enumerate = udev_enumerate_new(m_udev.get());
    if (!enumerate)
        return nodes;
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(m_udev.get(), udev_list_entry_get_name(entry));
        if (!device)
            continue;
        // `node` points into `device`; the vector gets its own string before the device is
        // released.
        if (const char* node = udev_device_get_devnode(device); is_event_node(node))
            nodes.emplace_back(node);
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

int DeviceMonitor::fd() const { return udev_monitor_get_fd(m_monitor.get()); }

std::optional<DeviceMonitor::Change> DeviceMonitor::next() {
    for (;;) {
        // Null means the queue is empty, as the monitor's socket does not block.
        udev_device* device = udev_monitor_receive_device(m_monitor.get());
        if (!device)
            return std::nullopt;
        const char* node = udev_device_get_devnode(device);
        const char* action = udev_device_get_action(device);
        std::optional<Change> change;
        // Other nodes and other actions, such as "change", leave `change` empty, and the loop goes
        // on to the next event instead of reporting that nothing waits.
        if (is_event_node(node) && action) {
            if (std::strcmp(action, "add") == 0)
                change = Change{Change::Kind::Added, node};
            else if (std::strcmp(action, "remove") == 0)
                change = Change{Change::Kind::Removed, node};
        }
        udev_device_unref(device);
        if (change)
            return change;
    }
}

DeviceCapabilities DeviceMonitor::identity_of(const std::string& node) const {
    DeviceCapabilities identity;
    const auto slash = node.rfind('/');
    // udev knows the device by its last path part: "/dev/input/event5" gives "event5", and a name
    // without a slash is used whole.
    udev_device* device = udev_device_new_from_subsystem_sysname(
        m_udev.get(), "input", node.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    if (!device)
        return identity;
    // The event node's parent is the input device, which holds the names.
    if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr)) {
        // The parent is borrowed from `device` and goes with it, so the texts are copied out
        // before the unref below.
        const auto text = [parent](const char* attribute) {
            const char* value = udev_device_get_sysattr_value(parent, attribute);
            return std::string(value ? value : "");
        };
        identity.name = text("name");
        identity.phys = text("phys");
    }
    udev_device_unref(device);
    return identity;
}

}  // namespace vortixa::evdev
