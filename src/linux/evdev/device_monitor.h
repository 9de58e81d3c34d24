#pragma once

#include "common/result.h"
#include "linux/evdev/device_classification.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace vortixa::evdev {

/// The input device nodes (/dev/input/event*) present now and those that come and go later, through libudev:
/// its monitor reports a node once udev has set its permissions, which inotify on /dev/input would not wait for.
class DeviceMonitor {
public:
    static Result<DeviceMonitor> open();

    /// The event nodes present now.
    std::vector<std::string> present() const;
    /// Readable when a change waits.
    int fd() const;

    struct Change {
        enum class Kind { Added, Removed } kind;
        std::string node;
    };
    /// The next waiting change of an event node; none when nothing (more) waits.
    std::optional<Change> next();

    /// What the device of an event node says about itself without opening it: its name (as input settings show
    /// it) and phys, empty where udev does not know them. The code lists stay empty.
    DeviceCapabilities identity_of(const std::string& node) const;

private:
    struct UdevFree {
        void operator()(udev* handle) const;
    };
    struct MonitorFree {
        void operator()(udev_monitor* monitor) const;
    };
    DeviceMonitor(std::unique_ptr<udev, UdevFree> handle, std::unique_ptr<udev_monitor, MonitorFree> monitor);

    std::unique_ptr<udev, UdevFree> m_udev;
    std::unique_ptr<udev_monitor, MonitorFree> m_monitor;
};

}  // namespace vortixa::evdev
