/*
 * Reads physical input devices and creates the virtual ones that stand in for them or type keys. A
 * `PhysicalDevice` records its capabilities once when opened, can be grabbed, and hands out events
 * as whole frames, one for each non-empty report. `VirtualDevice::twin_of` copies those
 * capabilities into a uinput device, `keyboard` describes one from scratch, and both finish in
 * `create`. Frames carry no SYN_REPORT: `read` strips it and `write` adds it back. A virtual
 * device is registered for crash release while it is open.
 */
#include "linux/evdev/evdev_devices.h"

#include "common/system_error.h"
#include "linux/evdev/crash_release.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vortixa::evdev {

namespace {

// Codes are tried in rising order, so the list comes out sorted, which the binary search behind
// `DeviceCapabilities::has_key` and its siblings relies on.
std::vector<std::uint16_t> codes_of(const libevdev* device, unsigned type, unsigned max) {
    std::vector<std::uint16_t> codes;
    if (!libevdev_has_event_type(device, type))
        return codes;
    for (unsigned code = 0; code <= max; ++code)
        if (libevdev_has_event_code(device, type, code))
            codes.push_back(static_cast<std::uint16_t>(code));
    return codes;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// Two events become three: the extra last one is the SYN_REPORT that makes the kernel deliver them
// together. The vector starts zeroed, so timestamps and the report's value stay 0.
std::vector<input_event> raw_frame(const Frame& frame) {
    std::vector<input_event> raw(frame.size() + 1);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        raw[i].type = frame[i].type;
        raw[i].code = frame[i].code;
        raw[i].value = frame[i].value;
    }
    raw.back().type = EV_SYN;
    raw.back().code = SYN_REPORT;
    return raw;
}

std::string system_error_text(int error_number) { return system_error(error_number).message; }

}  // namespace

void LibevdevFree::operator()(libevdev* device) const { libevdev_free(device); }
void UinputDestroy::operator()(libevdev_uinput* device) const { libevdev_uinput_destroy(device); }

// `keys` is kept for `release_everything` and should match the key codes enabled in `description`.
// The description is needed just during this call, so callers may free it afterwards.
Result<VirtualDevice> VirtualDevice::create(libevdev* description, std::vector<std::uint16_t> keys) {
    auto uinput = open_uinput();
    if (!uinput)
        return uinput.release_error();
    // libevdev names the device but leaves its phys unset; the phys is what tells our devices apart.
    if (::ioctl(uinput->get(), UI_SET_PHYS, kVirtualDevicePhys) != 0)
        return make_error("/dev/uinput: " + system_error_text(errno));
    // Given a descriptor, libevdev uses it without taking it over, so the `VirtualDevice` has to
    // hold both it and the created device.
    libevdev_uinput* created = nullptr;
    const int rc = libevdev_uinput_create_from_device(description, uinput->get(), &created);
    // libevdev returns errors as negative errno values, hence the flipped sign.
    if (rc != 0)
        return make_error("/dev/uinput: " + system_error_text(-rc));
    return VirtualDevice(std::move(*uinput), std::unique_ptr<libevdev_uinput, UinputDestroy>(created), std::move(keys));
}

Result<UniqueFd> open_uinput() {
    UniqueFd fd(::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return make_error("/dev/uinput: " + system_error_text(errno));
    return fd;
}

PhysicalDevice::PhysicalDevice(std::string path, UniqueFd fd, std::unique_ptr<libevdev, LibevdevFree> device)
    : m_path(std::move(path)), m_fd(std::move(fd)), m_device(std::move(device)) {
    // Reads through the member because the parameter `device` has been moved from by now.
    const libevdev* handle = m_device.get();
    m_capabilities.name = text_or_empty(libevdev_get_name(handle));
    m_capabilities.phys = text_or_empty(libevdev_get_phys(handle));
    m_capabilities.uniq = text_or_empty(libevdev_get_uniq(handle));
    m_capabilities.keys = codes_of(handle, EV_KEY, KEY_MAX);
    m_capabilities.relative_axes = codes_of(handle, EV_REL, REL_MAX);
    m_capabilities.absolute_axes = codes_of(handle, EV_ABS, ABS_MAX);
    for (unsigned prop = 0; prop <= INPUT_PROP_MAX; ++prop)
        if (libevdev_has_property(handle, prop))
            m_capabilities.properties.push_back(static_cast<std::uint16_t>(prop));
}

Result<PhysicalDevice> PhysicalDevice::open(const std::string& path) {
    // A device may be unplugged between being listed and being opened. Those errors become
    // `NotFound`, so a caller can tell a vanished device from a real failure such as missing
    // permission, which becomes `System`.
    const auto failure = [&path](int error_number) {
        const bool gone = error_number == ENOENT || error_number == ENODEV || error_number == ENXIO;
        return make_error(gone ? ErrorCode::NotFound : ErrorCode::System,
                          path + ": " + system_error_text(error_number));
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return failure(errno);
    libevdev* device = nullptr;
    const int rc = libevdev_new_from_fd(fd.get(), &device);
    if (rc != 0)
        return failure(-rc);
    return PhysicalDevice(path, std::move(fd), std::unique_ptr<libevdev, LibevdevFree>(device));
}

WheelResolution PhysicalDevice::wheel() const {
    return {m_capabilities.has_relative(REL_WHEEL_HI_RES), m_capabilities.has_relative(REL_HWHEEL_HI_RES)};
}

Result<void> PhysicalDevice::grab() {
    // The kernel answers EBUSY to a second grab even from the holder, so without this flag a
    // repeated call would blame another program.
    if (m_grabbed)
        return {};
    if (::ioctl(m_fd.get(), EVIOCGRAB, 1) != 0)
        return make_error(errno == EBUSY ? "another program holds it" : system_error_text(errno));
    m_grabbed = true;
    return {};
}

void PhysicalDevice::ungrab() {
    if (m_grabbed)
        ::ioctl(m_fd.get(), EVIOCGRAB, 0);
    m_grabbed = false;
}

// Asks libevdev's record of the key state, which moves on as `read` consumes events. Events still
// waiting in the kernel do not count yet, so drain the device first for a current answer.
bool PhysicalDevice::any_key_down() const {
    for (const auto code : m_capabilities.keys)
        if (libevdev_get_event_value(m_device.get(), EV_KEY, code) != 0)
            return true;
    return false;
}

// Runs until nothing waits, calling `frame` once per report: REL_X 3, REL_Y -1, SYN_REPORT gives
// one call with two events. A report cut off by the end of the data stays in `m_pending` for the
// next call. The reference passed to `frame` is good for that call alone, as the list is cleared
// right after it.
PhysicalDevice::ReadStatus PhysicalDevice::read(const std::function<void(const Frame&)>& frame) {
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;) {
        input_event event{};
        const int rc = libevdev_next_event(m_device.get(), flags, &event);
        // In sync mode this means the missed changes have been replayed, not that the device is
        // empty, so reading resumes in normal mode before `Drained` can be returned.
        if (rc == -EAGAIN) {
            if (flags == LIBEVDEV_READ_FLAG_SYNC) {  // the catch-up after a drop is complete
                flags = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            }
            return ReadStatus::Drained;
        }
        if (rc < 0)
            return ReadStatus::Gone;
        // The first sync status reports the drop and switches modes. Later ones carry the replayed
        // differences and fall through, so they are collected into frames like ordinary events and
        // a release lost in the drop still reaches the caller.
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            if (flags == LIBEVDEV_READ_FLAG_NORMAL) {  // SYN_DROPPED: what was collected is incomplete
                m_pending.clear();
                flags = LIBEVDEV_READ_FLAG_SYNC;
                continue;
            }
        }
        if (event.type == EV_SYN) {
            if (event.code == SYN_REPORT) {
                // Stored before the callback runs, so the time already belongs to the frame being
                // handed out. An empty report updates it too.
                m_frame_time = std::chrono::seconds(event.time.tv_sec) + std::chrono::microseconds(event.time.tv_usec);
                if (!m_pending.empty())
                    frame(m_pending);
                m_pending.clear();
            }
            continue;
        }
        m_pending.push_back({event.type, event.code, event.value});
    }
}

VirtualDevice::VirtualDevice(UniqueFd uinput, std::unique_ptr<libevdev_uinput, UinputDestroy> device,
                             std::vector<std::uint16_t> keys)
    : m_uinput(std::move(uinput)), m_device(std::move(device)), m_keys(std::move(keys)) {
    // Uses the member, as the parameter has been moved from. The registry stores the descriptor
    // number, not this object, so moving the device needs no new registration.
    register_for_crash_release(m_uinput.get());
}

VirtualDevice::~VirtualDevice() {
    // Runs before the members close the descriptor; a slot left behind could otherwise name an
    // unrelated file that later gets the same number.
    if (m_uinput.valid())
        unregister_from_crash_release(m_uinput.get());
}

Result<VirtualDevice> VirtualDevice::twin_of(const PhysicalDevice& physical) {
    const libevdev* source = physical.handle();
    std::unique_ptr<libevdev, LibevdevFree> description(libevdev_new());
    libevdev* twin = description.get();
    const std::string name = pass_through_name(physical.capabilities().name);
    libevdev_set_name(twin, name.c_str());
    libevdev_set_phys(twin, kVirtualDevicePhys);
    // The same ids keep the hardware database's entries for the mouse (its resolution) applying to the twin.
    libevdev_set_id_bustype(twin, libevdev_get_id_bustype(source));
    libevdev_set_id_vendor(twin, libevdev_get_id_vendor(source));
    libevdev_set_id_product(twin, libevdev_get_id_product(source));
    libevdev_set_id_version(twin, libevdev_get_id_version(source));
    const auto& caps = physical.capabilities();
    for (const auto code : caps.keys)
        libevdev_enable_event_code(twin, EV_KEY, code, nullptr);
    for (const auto code : caps.relative_axes)
        libevdev_enable_event_code(twin, EV_REL, code, nullptr);
    // Absolute axes need their range and resolution besides the code, so these are taken from the
    // physical device.
    for (const auto code : caps.absolute_axes)
        libevdev_enable_event_code(twin, EV_ABS, code, libevdev_get_abs_info(source, code));
    for (const auto prop : caps.properties)
        libevdev_enable_property(twin, prop);
    // Scan codes are not among the recorded capabilities, so the source is asked directly. Without
    // this the kernel would drop the MSC_SCAN events passed on to the twin.
    if (libevdev_has_event_code(source, EV_MSC, MSC_SCAN))
        libevdev_enable_event_code(twin, EV_MSC, MSC_SCAN, nullptr);
    return create(twin, caps.keys);
}

Result<VirtualDevice> VirtualDevice::keyboard() {
    std::unique_ptr<libevdev, LibevdevFree> description(libevdev_new());
    libevdev* keyboard = description.get();
    libevdev_set_name(keyboard, kVirtualKeyboardName);
    libevdev_set_phys(keyboard, kVirtualDevicePhys);
    libevdev_set_id_bustype(keyboard, BUS_VIRTUAL);
    std::vector<std::uint16_t> keys;
    // Runs from 1 to 248, below the first button code at 256, so the device has keys but no mouse
    // buttons.
    for (std::uint16_t code = KEY_ESC; code <= KEY_MICMUTE; ++code) {
        libevdev_enable_event_code(keyboard, EV_KEY, code, nullptr);
        keys.push_back(code);
    }
    return create(keyboard, std::move(keys));
}

bool VirtualDevice::write(const Frame& frame) {
    // An empty frame counts as written and sends no lone SYN_REPORT.
    if (frame.empty())
        return true;
    const auto raw = raw_frame(frame);
    const auto size = static_cast<ssize_t>(raw.size() * sizeof(input_event));
    // The frame goes out in a single call, and a short write counts as failure just as an error
    // does. Two events make three records, 72 bytes where `input_event` takes 24.
    return ::write(fd(), raw.data(), static_cast<std::size_t>(size)) == size;
}

// Sends a release for each key the device was created with, without tracking which are down, since
// the kernel ignores releases of keys that are not held. They form one frame, so they take effect
// together.
void VirtualDevice::release_everything() {
    Frame releases;
    releases.reserve(m_keys.size());
    for (const auto code : m_keys)
        releases.push_back({EV_KEY, code, 0});
    write(releases);
}

}  // namespace vortixa::evdev
