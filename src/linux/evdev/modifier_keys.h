#pragma once

#include "linux/evdev/input_frame.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace vortixa::evdev {

/// Which modifier keys are down on the keyboards, read without a grab. A key counts as down while any keyboard
/// holds it; a keyboard that goes away takes its keys with it, so an unplugged keyboard leaves no modifier stuck.
class ModifierKeys {
public:
    /// Feeds one key event of `device` (EV_KEY codes; others are ignored).
    void key(DeviceId device, std::uint16_t code, std::int32_t value);
    void remove_device(DeviceId device);

    /// The modifiers as listener flags (input::kModifierShift, kModifierControl, kModifierAlt, kModifierSuper).
    std::uint32_t flags() const;
    /// The modifier key codes held now (each once, in code order).
    std::vector<std::uint16_t> held() const;

    static bool is_modifier(std::uint16_t code);

private:
    std::set<std::pair<DeviceId, std::uint16_t>> m_down;
};

}  // namespace vortixa::evdev
