#pragma once

#include "common/result.h"
#include "common/unique_fd.h"
#include "linux/evdev/device_classification.h"
#include "linux/evdev/input_frame.h"
#include "linux/evdev/wheel_consistency.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libevdev;
struct libevdev_uinput;

namespace vortixa::evdev {

struct LibevdevFree {
    void operator()(libevdev* device) const;
};
struct UinputDestroy {
    void operator()(libevdev_uinput* device) const;
};

/// An input device node opened for reading (non-blocking): what it can send, its exclusive grab, and its events
/// as frames.
class PhysicalDevice {
public:
    /// Fails with the system's reason ("Permission denied" and the like), prefixed with the path: `NotFound` when
    /// the node or its device is gone, `System` when the system refuses it (permissions, no descriptors left).
    static Result<PhysicalDevice> open(const std::string& path);

    const std::string& path() const { return m_path; }
    const DeviceCapabilities& capabilities() const { return m_capabilities; }
    WheelResolution wheel() const;
    int fd() const { return m_fd.get(); }

    /// Takes the device from everyone else (EVIOCGRAB). Fails when another program holds it.
    Result<void> grab();
    void ungrab();
    bool grabbed() const { return m_grabbed; }
    /// Whether a key or button is down now, by the kernel's state of the device.
    bool any_key_down() const;

    enum class ReadStatus { Drained, Gone };
    /// Reads what is waiting and hands each complete frame to `frame` (after a dropped stretch: the frame that
    /// brings the state up to date). Gone: the device was unplugged or failed.
    ReadStatus read(const std::function<void(const Frame&)>& frame);
    /// The kernel's time of the frame `read` hands out now (its SYN_REPORT's), on the clock every device node
    /// opened here shares, so frames of different devices compare.
    std::chrono::microseconds frame_time() const { return m_frame_time; }

    libevdev* handle() const { return m_device.get(); }

private:
    PhysicalDevice(std::string path, UniqueFd fd, std::unique_ptr<libevdev, LibevdevFree> device);

    std::string m_path;
    UniqueFd m_fd;
    std::unique_ptr<libevdev, LibevdevFree> m_device;
    DeviceCapabilities m_capabilities;
    Frame m_pending;
    std::chrono::microseconds m_frame_time{0};
    bool m_grabbed = false;
};

/// A uinput device of ours. Frames go out with one write each, so a reader never sees half a frame.
class VirtualDevice {
public:
    /// The twin of a mouse: its buttons, keys, axes and properties, our name and `kVirtualDevicePhys`. Fails with
    /// the system's reason for /dev/uinput.
    static Result<VirtualDevice> twin_of(const PhysicalDevice& physical);
    /// A keyboard that can press every key a keyboard has.
    static Result<VirtualDevice> keyboard();

    ~VirtualDevice();
    VirtualDevice(VirtualDevice&&) noexcept = default;
    VirtualDevice& operator=(VirtualDevice&&) = delete;

    /// Writes `frame` and its SYN_REPORT (nothing for an empty frame).
    bool write(const Frame& frame);
    /// Releases every key and button the device can press, in one frame; the kernel passes on only those that
    /// were down.
    void release_everything();
    int fd() const { return m_uinput.get(); }
    const std::vector<std::uint16_t>& keys() const { return m_keys; }

private:
    static Result<VirtualDevice> create(libevdev* description, std::vector<std::uint16_t> keys);
    VirtualDevice(UniqueFd uinput, std::unique_ptr<libevdev_uinput, UinputDestroy> device,
                  std::vector<std::uint16_t> keys);

    // libevdev leaves a descriptor it was given to its owner; declared first, so it closes after the device.
    UniqueFd m_uinput;
    std::unique_ptr<libevdev_uinput, UinputDestroy> m_device;
    std::vector<std::uint16_t> m_keys;
};

/// Opens /dev/uinput for writing the way the virtual devices do; the system's reason when it cannot.
Result<UniqueFd> open_uinput();

}  // namespace vortixa::evdev
