/*
 * Tracks held modifier keys as pairs of device and key code, and derives both the flag mask and
 * the list of codes from that one set. Keeping the device in the pair lets two keyboards hold the
 * same key independently.
 */
#include "linux/evdev/modifier_keys.h"

#include "input/mouse_event.h"

#include <linux/input.h>

namespace vortixa::evdev {

namespace {

std::uint32_t flag_of(std::uint16_t code) {
    switch (code) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT: return input::kModifierShift;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL: return input::kModifierControl;
    case KEY_LEFTALT:
    case KEY_RIGHTALT: return input::kModifierAlt;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA: return input::kModifierSuper;
    default: return 0;
    }
}

}  // namespace

bool ModifierKeys::is_modifier(std::uint16_t code) { return flag_of(code) != 0; }

void ModifierKeys::key(DeviceId device, std::uint16_t code, std::int32_t value) {
    if (!is_modifier(code))
        return;
    // Auto-repeat (value 2) changes nothing, as the key is already in the set.
    if (value == 1)
        m_down.insert({device, code});
    else if (value == 0)
        m_down.erase({device, code});
}

void ModifierKeys::remove_device(DeviceId device) {
    std::erase_if(m_down, [device](const auto& entry) { return entry.first == device; });
}

std::uint32_t ModifierKeys::flags() const {
    // Left and right keys share a flag, so releasing one Shift while the other is down keeps
    // kModifierShift.
    std::uint32_t flags = 0;
    for (const auto& [device, code] : m_down)
        flags |= flag_of(code);
    return flags;
}

std::vector<std::uint16_t> ModifierKeys::held() const {
    // The set merges keyboards and sorts: left Shift (42) held on two keyboards and left Ctrl (29)
    // on one give 29, 42.
    std::set<std::uint16_t> codes;
    for (const auto& [device, code] : m_down)
        codes.insert(code);
    return {codes.begin(), codes.end()};
}

}  // namespace vortixa::evdev
