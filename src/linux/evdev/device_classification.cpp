#include "linux/evdev/device_classification.h"

#include <linux/input.h>

#include <algorithm>
#include <array>

namespace vortixa::evdev {

namespace {

bool contains(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
    return std::binary_search(codes.begin(), codes.end(), code);
}

// Codes that only touch and pen devices send; a device with any of them reports absolute contact, and passing it
// through a relative virtual mouse would break it.
constexpr std::array<std::uint16_t, 6> kContactTools{BTN_TOUCH,          BTN_TOOL_FINGER, BTN_TOOL_PEN,
                                                     BTN_TOOL_DOUBLETAP, BTN_STYLUS,      BTN_TOOL_RUBBER};

bool is_keyboard(const DeviceCapabilities& device) {
    // Power buttons, lid switches and media remotes send keys too; a keyboard has letters or at least Escape and
    // the modifiers the gesture triggers read.
    const bool letters = device.has_key(KEY_A) && device.has_key(KEY_Z) && device.has_key(KEY_ESC);
    const bool modifiers = device.has_key(KEY_ESC) && device.has_key(KEY_LEFTSHIFT) && device.has_key(KEY_LEFTCTRL);
    return letters || modifiers;
}

}  // namespace

bool DeviceCapabilities::has_key(std::uint16_t code) const { return contains(keys, code); }
bool DeviceCapabilities::has_relative(std::uint16_t code) const { return contains(relative_axes, code); }
bool DeviceCapabilities::has_absolute(std::uint16_t code) const { return contains(absolute_axes, code); }
bool DeviceCapabilities::has_property(std::uint16_t code) const { return contains(properties, code); }

bool is_own_virtual_device(const DeviceCapabilities& device) {
    // The name too: a twin of a twin would follow every new twin, one device after another without end.
    return device.phys == kVirtualDevicePhys || device.name.starts_with(kPassThroughPrefix) ||
           device.name == kVirtualKeyboardName;
}

DeviceRole classify_device(const DeviceCapabilities& device) {
    if (is_own_virtual_device(device))
        return DeviceRole::Ignored;
    const bool contact = std::any_of(kContactTools.begin(), kContactTools.end(),
                                     [&](std::uint16_t code) { return device.has_key(code); }) ||
                         device.has_property(INPUT_PROP_DIRECT) || device.has_absolute(ABS_MT_POSITION_X);
    const bool relative_pointer = device.has_relative(REL_X) && device.has_relative(REL_Y);
    const bool trigger_button = device.has_key(BTN_RIGHT) || device.has_key(BTN_MIDDLE);
    if (relative_pointer && trigger_button && !contact)
        return DeviceRole::Pointer;
    if (!contact && is_keyboard(device))
        return DeviceRole::Keyboard;
    return DeviceRole::Ignored;
}

std::string pass_through_name(std::string_view physical_name) {
    constexpr std::size_t kMaxName = 79;  // UINPUT_MAX_NAME_SIZE less its terminating zero
    std::string name = kPassThroughPrefix;
    std::size_t room = kMaxName - name.size();
    if (physical_name.size() > room) {
        // Back up to the start of a UTF-8 sequence, so the name stays valid text.
        while (room > 0 && (static_cast<unsigned char>(physical_name[room]) & 0xc0) == 0x80)
            --room;
        physical_name = physical_name.substr(0, room);
    }
    name += physical_name;
    return name;
}

}  // namespace vortixa::evdev
