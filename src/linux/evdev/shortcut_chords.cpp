/*
 * Turns shortcuts into key code and modifier pairs, and checks key presses against the registered
 * ones. chord_for builds a pair from a keyboard layout. ShortcutChords keeps the pairs and the
 * listener under one mutex, which press holds only while it searches and copies.
 */
#include "linux/evdev/shortcut_chords.h"

#include "input/mouse_event.h"
#include "linux/evdev/modifier_keys.h"

#include <algorithm>
#include <string>

namespace vortixa::evdev {

Result<KeyChord> chord_for(const actions::Shortcut& shortcut, const KeyboardLayout& layout) {
    const auto location = layout.locate(shortcut.key);
    if (!location) {
        // Only ASCII characters are named in the error, since a larger code point does not fit the
        // single char.
        std::string name = "that key";
        if (const auto* character = std::get_if<char32_t>(&shortcut.key); character && *character < 0x80)
            name = std::string(1, static_cast<char>(*character));
        return make_error(ErrorCode::Unavailable, "no key of the keyboard layout types " + name);
    }
    KeyChord chord{location->code, 0};
    const auto& modifiers = shortcut.modifiers;
    if (modifiers.command)
        chord.modifiers |= input::kModifierSuper;
    if (modifiers.control)
        chord.modifiers |= input::kModifierControl;
    if (modifiers.option)
        chord.modifiers |= input::kModifierAlt;
    if (modifiers.shift || location->shift)
        chord.modifiers |= input::kModifierShift;
    return chord;
}

void ShortcutChords::add(KeyChord chord) {
    std::lock_guard lock(m_mutex);
    // A chord added twice is stored once, so a single remove drops it for every caller that added
    // it.
    if (std::find(m_chords.begin(), m_chords.end(), chord) == m_chords.end())
        m_chords.push_back(chord);
}

void ShortcutChords::remove(KeyChord chord) {
    std::lock_guard lock(m_mutex);
    std::erase(m_chords, chord);
}

void ShortcutChords::set_listener(std::function<void()> on_press) {
    auto listener = std::make_shared<const std::function<void()>>(std::move(on_press));
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

bool ShortcutChords::press(std::uint16_t code, std::uint32_t modifiers) const {
    if (ModifierKeys::is_modifier(code))
        return false;
    std::shared_ptr<const std::function<void()>> listener;
    {
        std::lock_guard lock(m_mutex);
        // Modifiers must be equal, not merely included: a chord with Control does not match
        // Control and Shift.
        if (std::find(m_chords.begin(), m_chords.end(), KeyChord{code, modifiers}) == m_chords.end())
            return false;
        // The copy keeps the listener alive if set_listener replaces it meanwhile, and calling it
        // unlocked lets it use this object without deadlock.
        listener = m_listener;
    }
    if (listener && *listener)
        (*listener)();
    return true;
}

}  // namespace vortixa::evdev
