#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vortixa::evdev {

/// What a device says about itself: its names and the event codes it can send (sorted code lists per type).
struct DeviceCapabilities {
    std::string name;
    std::string phys;
    std::string uniq;
    std::vector<std::uint16_t> keys;           ///< EV_KEY codes (keys and buttons)
    std::vector<std::uint16_t> relative_axes;  ///< EV_REL codes
    std::vector<std::uint16_t> absolute_axes;  ///< EV_ABS codes
    std::vector<std::uint16_t> properties;     ///< INPUT_PROP_* bits

    bool has_key(std::uint16_t code) const;
    bool has_relative(std::uint16_t code) const;
    bool has_absolute(std::uint16_t code) const;
    bool has_property(std::uint16_t code) const;
};

enum class DeviceRole : std::uint8_t {
    /// A mouse, trackball or pointing stick with a right or middle button: grabbed and passed through.
    Pointer,
    /// Read without a grab for the modifiers and Escape.
    Keyboard,
    /// Left alone: touchpads, tablets, touchscreens, joysticks, buttons-only devices, and our own virtual devices.
    Ignored,
};

DeviceRole classify_device(const DeviceCapabilities& device);

/// The `phys` every virtual device of ours carries; with the names below it is how a later scan (this process's
/// or another Vortixa's) knows never to grab or read it.
inline constexpr char kVirtualDevicePhys[] = "vortixa/virtual";

bool is_own_virtual_device(const DeviceCapabilities& device);

inline constexpr char kPassThroughPrefix[] = "Vortixa pass-through: ";

/// The name of the virtual mouse that passes a physical one through, as input settings and `libinput list-devices`
/// show it: "Vortixa pass-through: {physical name}", shortened on a character boundary to the kernel's 79 bytes.
std::string pass_through_name(std::string_view physical_name);

/// The name of the virtual keyboard that types shortcuts.
inline constexpr char kVirtualKeyboardName[] = "Vortixa shortcut keyboard";

}  // namespace vortixa::evdev
