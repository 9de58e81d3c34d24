/*
 * Types a shortcut as key events on a virtual keyboard, with one mutex held from the layout lookup
 * to the last event. Each call first takes over a changed compositor keymap, then creates whatever
 * layout or keyboard is still lacking. Only then does it locate the key, wait for the user's own
 * modifiers and write the transitions. A compositor keymap replaces the layout that the
 * constructor built from names.
 */
#include "linux/evdev/uinput_key_sender.h"

#include "actions/keystroke_plan.h"

#include <linux/input.h>

namespace vortixa::evdev {

namespace {

Error send_failure(std::string_view reason) { return make_error("Could not send shortcut: " + std::string(reason)); }

std::uint16_t code_of(actions::ModifierKey key) {
    switch (key) {
    case actions::ModifierKey::Super: return KEY_LEFTMETA;
    case actions::ModifierKey::Control: return KEY_LEFTCTRL;
    case actions::ModifierKey::Alt: return KEY_LEFTALT;
    case actions::ModifierKey::Shift: return KEY_LEFTSHIFT;
    }
    // Reached only by a value outside the four enumerators.
    return KEY_LEFTSHIFT;
}

// Either hand's key of each modifier the shortcut presses may stay down: the shortcut wants it anyway.
std::vector<std::uint16_t> both_hands(const std::vector<actions::ModifierKey>& modifiers) {
    // Control and Shift together give four codes here, while code_of gives just the two left-hand
    // ones to press.
    std::vector<std::uint16_t> codes;
    for (const auto key : modifiers) {
        switch (key) {
        case actions::ModifierKey::Super: codes.insert(codes.end(), {KEY_LEFTMETA, KEY_RIGHTMETA}); break;
        case actions::ModifierKey::Control: codes.insert(codes.end(), {KEY_LEFTCTRL, KEY_RIGHTCTRL}); break;
        case actions::ModifierKey::Alt: codes.insert(codes.end(), {KEY_LEFTALT, KEY_RIGHTALT}); break;
        case actions::ModifierKey::Shift: codes.insert(codes.end(), {KEY_LEFTSHIFT, KEY_RIGHTSHIFT}); break;
        }
    }
    return codes;
}

}  // namespace

UinputKeySender::UinputKeySender(Options options) : m_options(std::move(options)) {
    std::lock_guard lock(m_mutex);
    static_cast<void>(prepare_locked());
}

void UinputKeySender::follow_compositor_locked() {
    if (!m_options.ask_compositor)
        return;
    // Asked at the first shortcut, when the seat has a keyboard (ours at least) to announce a keymap for.
    if (!m_compositor) {
        // A failed connection leaves m_compositor empty, so the next shortcut tries again and this
        // one uses the layout already there.
        auto connected = CompositorKeymap::connect();
        if (!connected)
            return;
        m_compositor.emplace(std::move(connected.value()));
    }
    const auto keymap = m_compositor->current();
    if (!keymap || keymap->serial == m_keymap_serial)
        return;
    auto layout = KeyboardLayout::from_keymap_text(keymap->text);
    // The serial is stored only after a successful parse: a keymap that fails leaves the old
    // layout in use and is tried again at the next shortcut.
    if (!layout)
        return;
    m_layout.emplace(std::move(layout.value()));
    m_keymap_serial = keymap->serial;
}

Result<void> UinputKeySender::prepare_locked() {
    // Layout and keyboard are kept separately once made, so after a keyboard failure the next call
    // retries only the keyboard.
    if (!m_layout) {
        auto layout = KeyboardLayout::from_names(m_options.layout);
        if (!layout)
            return layout.release_error();
        m_layout.emplace(std::move(layout.value()));
    }
    if (!m_keyboard) {
        auto keyboard = VirtualDevice::keyboard();
        if (!keyboard)
            return keyboard.release_error();
        m_keyboard.emplace(std::move(keyboard.value()));
    }
    return {};
}

Result<void> UinputKeySender::send_shortcut(const actions::Shortcut& shortcut) {
    std::lock_guard lock(m_mutex);
    follow_compositor_locked();
    if (auto ready = prepare_locked(); !ready)
        return send_failure(ready.error().message);
    const auto location = m_layout->locate(shortcut.key);
    if (!location)
        return send_failure("no key of the keyboard layout types it");
    const auto modifiers = actions::modifier_keys_for(shortcut.modifiers, location->shift);
    // The result is dropped, so the shortcut is typed even if the wait ends with keys still down.
    // Other senders queue on the mutex meanwhile.
    if (m_options.held)
        static_cast<void>(m_options.held->wait_for_release(both_hands(modifiers), m_options.release_wait));

    actions::KeystrokeKeys keys;
    for (const auto key : modifiers)
        keys.modifiers.push_back(code_of(key));
    keys.key = location->code;
    for (const auto& transition : actions::keystroke_transitions(keys)) {
        // Each press or release gets a frame of its own, in the order the plan gives.
        const Frame frame{{EV_KEY, static_cast<std::uint16_t>(transition.code), transition.press ? 1 : 0}};
        if (!m_keyboard->write(frame))
            return send_failure("the virtual keyboard refused the key");
    }
    return {};
}

}  // namespace vortixa::evdev
